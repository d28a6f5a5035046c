/*
 * Carries a run's messages from the threads that post them to the front end that takes them, first
 * in, first out, under one mutex.
 */
#include "batch/progress.h"

#include <chrono>

namespace korvel {

bool ends_run(const ProgressMessage& message) {
    return std::holds_alternative<RunDone>(message) || std::holds_alternative<RunFailed>(message) ||
           std::holds_alternative<RunCanceled>(message) ||
           std::holds_alternative<RunError>(message);
}

void MessageQueue::post(ProgressMessage message) {
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
    }
    // Notified after the lock is released, so the woken thread need not wait for the mutex.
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
    // Still empty after a timeout, or at once when timeout_ms is 0 or less.
    if (messages_.empty())
        return std::nullopt;
    ProgressMessage message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

} // namespace korvel
