#pragma once

#include "batch/pipeline.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>

namespace korvel {

// A run's messages on their way to the interface thread: posted from any thread, they are handed
// to `take` there in the order they were posted, by a call queued in the event loop of `context`.
// The poster never waits, and nothing runs while the run says nothing. A message that comes while
// `take` is still at work (showing a box) waits until it returns.
class InterfaceMessages : public MessageSink {
public:
    InterfaceMessages(QObject* context, std::function<void(const ProgressMessage&)> take);

    void post(ProgressMessage message) override;

private:
    void deliver();

    QPointer<QObject> context_;
    std::function<void(const ProgressMessage&)> take_;
    MessageQueue waiting_;
    std::atomic<bool> scheduled_{false};
    bool delivering_ = false; // on the interface thread only
};

} // namespace korvel
