#pragma once

#include "batch/progress.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace korvel {

// Runs a piece of work on the interface thread for a worker thread and waits for its result:
// the way a run reads the window's settings. The wait ends
// without a result when the run is stopped meanwhile (the window may be waiting for the run
// then, and would never get to the work), and the work is then dropped if it has not started.
class InterfaceThread {
public:
    // `context` lives on the interface thread; the work runs in its event loop.
    explicit InterfaceThread(QObject* context) : context_(context) {}

    template <typename Work>
    auto call(Work work, const Flag* stop = nullptr) -> std::optional<decltype(work())> {
        using Result = decltype(work());
        if (!context_)
            return std::nullopt;
        if (QThread::currentThread() == context_->thread())
            return work();
        struct Shared {
            std::promise<Result> result;
            std::atomic<bool> dropped{false};
        };
        auto shared = std::make_shared<Shared>();
        std::future<Result> future = shared->result.get_future();
        const bool posted = QMetaObject::invokeMethod(
            context_.data(),
            [shared, work = std::move(work)]() mutable {
                if (shared->dropped.load())
                    return;
                try {
                    shared->result.set_value(work());
                } catch (...) {
                    shared->result.set_exception(std::current_exception());
                }
            },
            Qt::QueuedConnection);
        if (!posted)
            return std::nullopt;
        while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            if (stop && stop->is_set()) {
                shared->dropped.store(true);
                // The work may have started just before: then its result is worth waiting for
                // only as long as it is ready at once.
                if (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
                    return std::nullopt;
                break;
            }
        }
        return future.get();
    }

private:
    QPointer<QObject> context_;
};

} // namespace korvel
