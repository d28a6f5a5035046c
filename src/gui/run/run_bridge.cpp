#include "gui/run/run_bridge.h"

namespace korvel {

WindowSettingsSource::WindowSettingsSource(InterfaceThread& interface_thread,
                                           std::function<JobSettings()> read,
                                           std::function<FontChoices()> fonts, const Flag* stop)
    : interface_thread_(interface_thread), read_(std::move(read)), fonts_(std::move(fonts)),
      stop_(stop) {}

JobSettings WindowSettingsSource::job_settings() {
    std::optional<JobSettings> read = interface_thread_.call(read_, stop_);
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
    return last_fonts_.value_or(FontChoices());
}

InterfaceMessages::InterfaceMessages(QObject* context,
                                     std::function<void(const ProgressMessage&)> take)
    : context_(context), take_(std::move(take)) {}

void InterfaceMessages::post(ProgressMessage message) {
    waiting_.post(std::move(message));
    // One call at a time is enough: it takes every message waiting when it runs.
    if (!scheduled_.exchange(true) && context_)
        QMetaObject::invokeMethod(
            context_.data(), [this] { deliver(); }, Qt::QueuedConnection);
}

void InterfaceMessages::deliver() {
    scheduled_.store(false);
    if (delivering_)
        return; // the call at work takes them when its box is closed
    delivering_ = true;
    while (std::optional<ProgressMessage> message = waiting_.try_take())
        take_(*message);
    delivering_ = false;
}

} // namespace korvel
