#include "gui/run/run_bridge.h"

namespace korvel {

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
