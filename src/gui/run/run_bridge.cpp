/*
 * Lets a run's worker threads use the window: reading settings and fonts, and showing warnings,
 * are handed to the interface thread together with the run's stop flag. A read that brings no
 * value is answered from the last one kept here.
 */
#include "gui/run/run_bridge.h"

#include "gui/dialogs.h"

namespace korvel {

WindowSettingsSource::WindowSettingsSource(InterfaceThread& interface_thread,
                                           std::function<JobSettings()> read,
                                           std::function<FontChoices()> fonts, const Flag* stop)
    : interface_thread_(interface_thread), read_(std::move(read)), fonts_(std::move(fonts)),
      stop_(stop) {}

JobSettings WindowSettingsSource::job_settings() {
    std::optional<JobSettings> read = interface_thread_.call(read_, stop_);
    // Taken only after the call returns, so no worker holds the lock while it waits for the
    // interface thread.
    std::lock_guard lock(last_lock_);
    if (read)
        last_ = std::move(*read);
    return last_;
}

FontChoices WindowSettingsSource::font_choices_all() {
    std::optional<FontChoices> fonts = interface_thread_.call(fonts_, stop_);
    std::lock_guard lock(last_lock_);
    if (fonts)
        last_fonts_ = std::move(*fonts);
    // Default choices stand in until a first read has succeeded.
    return last_fonts_.value_or(FontChoices());
}

WarnFn warn_on_interface_thread(InterfaceThread& interface_thread, Dialogs& dialogs,
                                QWidget* parent, const Flag* stop) {
    // The pointer turns null if the window is destroyed before the box is shown.
    QPointer<QWidget> owner(parent);
    return [&interface_thread, &dialogs, owner, stop](const QString& title, const QString& text) {
        interface_thread.call(
            [&dialogs, owner, title, text] {
                dialogs.warning(owner.data(), title, text);
                return true;
            },
            stop);
    };
}

} // namespace korvel
