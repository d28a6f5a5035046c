/*
 * Ties widgets to settings: one shared refresh asks the condition and applies the answer to each
 * control that still exists.
 */
#include "gui/enabled_state.h"

#include "base/settings.h"

#include <QPointer>
#include <QWidget>

namespace korvel {

bool setting_is_on(const SettingVar& var) {
    return var.get_bool();
}

void enable_while(const QList<QWidget*>& controls, const QList<SettingVar*>& vars,
                  const std::function<bool()>& counts) {
    // Listeners live as long as the settings; the controls may go first.
    QList<QPointer<QWidget>> guarded;
    for (QWidget* control : controls)
        guarded << control;
    const auto refresh = [guarded, counts] {
        const bool on = counts();
        for (const QPointer<QWidget>& control : guarded)
            if (control)
                control->setEnabled(on);
    };
    for (SettingVar* var : vars)
        var->add_listener(refresh);
    // Sets the first state at once, since the listeners are there for writes still to come.
    refresh();
}

} // namespace korvel
