#include "batch/progress.h"

#include <chrono>

using namespace Qt::StringLiterals;

namespace korvel {

QString message_kind_name(MessageKind kind) {
    switch (kind) {
    case MessageKind::InitTotal:
        return u"init_total"_s;
    case MessageKind::Total:
        return u"total"_s;
    case MessageKind::File:
        return u"file"_s;
    case MessageKind::Done:
        return u"done"_s;
    case MessageKind::Error:
        return u"error"_s;
    case MessageKind::Canceled:
        return u"canceled"_s;
    case MessageKind::FileDone:
        return u"file_done"_s;
    case MessageKind::FileFailed:
        return u"file_failed"_s;
    case MessageKind::NotStarted:
        return u"not_started"_s;
    }
    return {};
}

void MessageQueue::post(ProgressMessage message) {
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
    }
    ready_.notify_one();
}

std::optional<ProgressMessage> MessageQueue::try_take() {
    return take_for(0);
}

std::optional<ProgressMessage> MessageQueue::take_for(int timeout_ms) {
    std::unique_lock lock(mutex_);
    if (timeout_ms > 0)
        ready_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                        [this] { return !messages_.empty(); });
    if (messages_.empty())
        return std::nullopt;
    ProgressMessage message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

} // namespace korvel
