#include "gui/place_spins.h"

#include "base/settings.h"
#include "gui/text_spin_box.h"

#include <QScopedValueRollback>

namespace korvel {

PlaceSpins::PlaceSpins(TextSpinBox* x, TextSpinBox* y, SettingVar& x_var, SettingVar& y_var,
                       QObject* parent)
    : QObject(parent), x_(x), y_(y), x_var_(x_var), y_var_(y_var) {
    for (TextSpinBox* spin : {x, y}) {
        connect(spin, &TextSpinBox::text_typed, this, &PlaceSpins::write);
        connect(spin, &TextSpinBox::stepped, this, &PlaceSpins::write);
        // Focus leaving the box and the Return key.
        connect(spin, &QAbstractSpinBox::editingFinished, this, &PlaceSpins::write);
    }
    // A write by the program (a preset, a reset) shows, unless a derived place stands in for it.
    for (SettingVar* var : {&x_var, &y_var})
        var->add_listener([self = QPointer<PlaceSpins>(this)] {
            if (self)
                self->show();
        });
    show();
}

void PlaceSpins::show_derived(std::optional<QPoint> place) {
    derived_ = place;
    show();
}

void PlaceSpins::show() {
    if (!x_ || !y_ || writing_)
        return;
    x_->set_text_value(derived_ ? QString::number(derived_->x()) : x_var_.text());
    y_->set_text_value(derived_ ? QString::number(derived_->y()) : y_var_.text());
}

void PlaceSpins::write() {
    if (!x_ || !y_)
        return;
    // Both numbers as shown: the one typed and the other as the user sees it. What the
    // listeners make of the writes shows once the place is custom, not over the typing.
    const QString x = x_->text_value();
    const QString y = y_->text_value();
    {
        const QScopedValueRollback<bool> writing(writing_, true);
        derived_.reset();
        if (x_var_.text() != x)
            x_var_.set(x);
        if (y_var_.text() != y)
            y_var_.set(y);
        emit edited();
    }
    show();
}

} // namespace korvel
