#include "base/debouncer.h"

#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

namespace {

using korvel::Debouncer;

// Runs the event loop until `done` holds or the time is up.
void spin_until(const std::function<bool()>& done, int limit_ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit_ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

void spin_for(int ms) {
    spin_until([] { return false; }, ms);
}

TEST(Debouncer, ABurstRunsOnceAfterTheLastCall) {
    int runs = 0;
    Debouncer debouncer(40, [&] { ++runs; });
    QElapsedTimer clock;
    clock.start();
    qint64 last_call = 0;
    for (int i = 0; i < 5; ++i) {
        debouncer.call();
        last_call = clock.elapsed();
        if (i < 4)
            spin_for(10); // each call comes before the previous one is due
    }
    spin_until([&] { return runs > 0; }, 2000);
    EXPECT_EQ(runs, 1);
    EXPECT_GE(clock.elapsed() - last_call, 30); // no earlier than its delay after the last call
    EXPECT_FALSE(debouncer.pending());
    spin_for(100);
    EXPECT_EQ(runs, 1);
}

TEST(Debouncer, TwoDebouncersAreIndependent) {
    int slow = 0;
    int fast = 0;
    Debouncer slow_one(150, [&] { ++slow; });
    Debouncer fast_one(10, [&] { ++fast; });
    slow_one.call();
    fast_one.call();
    spin_until([&] { return fast > 0; }, 2000);
    EXPECT_EQ(fast, 1);
    EXPECT_TRUE(slow_one.pending()); // the fast run neither ran nor cancelled the slow one
    spin_until([&] { return slow > 0; }, 2000);
    EXPECT_EQ(slow, 1);
}

TEST(Debouncer, CallAfterARunSchedulesAgain) {
    int runs = 0;
    Debouncer debouncer(5, [&] { ++runs; });
    debouncer.call();
    spin_until([&] { return runs == 1; }, 2000);
    debouncer.call();
    spin_until([&] { return runs == 2; }, 2000);
    EXPECT_EQ(runs, 2);
}

} // namespace
