/*
 * Rearms one single-shot timer on each call; the timer's callback captures `this`, and it fires
 * only while the owning thread runs an event loop.
 */
#include "base/debouncer.h"

namespace korvel {

Debouncer::Debouncer(int delay_ms, std::function<void()> fn)
    : delay_ms_(delay_ms), fn_(std::move(fn)) {
    job_.setSingleShot(true);
    job_.setTimerType(Qt::PreciseTimer);
    job_.setInterval(delay_ms_);
    QObject::connect(&job_, &QTimer::timeout, [this] { fn_(); });
}

void Debouncer::call() {
    job_.start();
} // restarting cancels the pending run

} // namespace korvel
