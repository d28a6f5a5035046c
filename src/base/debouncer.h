#pragma once

#include <QTimer>

#include <functional>

namespace korvel {

// A delayed call that every new request postpones: a burst of calls runs the function once,
// delay_ms after the last call. Runs on the thread that owns it (the interface thread).
class Debouncer {
public:
    Debouncer(int delay_ms, std::function<void()> fn);

    void call();
    bool pending() const { return job_.isActive(); }
    int delay_ms() const { return delay_ms_; }

private:
    int delay_ms_;
    std::function<void()> fn_;
    QTimer job_;
};

} // namespace korvel
