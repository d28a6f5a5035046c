#include "gui/run/run_bridge.h"

#include "scripted_dialogs.h"

#include "support/test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <numeric>
#include <thread>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// Records the warnings and where they were shown.
class WarningDialogs : public test::ScriptedDialogs {
public:
    void warning(QWidget*, const QString& title, const QString& text) override {
        on_interface_thread = QThread::currentThread() == qApp->thread();
        worker_waited = !worker_went_on.load();
        shown_warnings << title + u'|' + text;
    }

    QStringList shown_warnings;
    bool on_interface_thread = false;
    bool worker_waited = false;
    std::atomic<bool> worker_went_on{false};
};

class RunBridge : public testing::Test {
protected:
    QObject context; // on the interface thread, like the main window
    InterfaceThread interface_thread{&context};
    Flag stop;
    QString start = u"2024-05-13 08:00:00"_s;
    int reads = 0;

    WindowSettingsSource source() {
        return WindowSettingsSource(
            interface_thread,
            [this] {
                EXPECT_EQ(QThread::currentThread(), qApp->thread());
                ++reads;
                JobSettings settings;
                settings.var_start = start;
                return settings;
            },
            [] { return FontChoices(); }, &stop);
    }
};

// A change made in the window between two files reaches the second one.
TEST_F(RunBridge, AWorkerReadsTheSettingsOnTheInterfaceThread) {
    WindowSettingsSource settings = source();
    std::atomic<int> step{0};
    QString first;
    QString second;
    std::thread worker([&] {
        first = settings.job_settings().var_start;
        step = 1;
        while (step != 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        second = settings.job_settings().var_start;
        step = 3;
    });
    ASSERT_TRUE(test::wait_for([&] { return step == 1; }, 5000));
    start = u"2025-01-01 00:00:00"_s; // the user edits the start between two files
    step = 2;
    ASSERT_TRUE(test::wait_for([&] { return step == 3; }, 5000));
    worker.join();
    EXPECT_EQ(first, u"2024-05-13 08:00:00"_s);
    EXPECT_EQ(second, u"2025-01-01 00:00:00"_s);
    EXPECT_EQ(reads, 2);
}

TEST_F(RunBridge, TheInterfaceThreadReadsDirectly) {
    WindowSettingsSource settings = source();
    EXPECT_EQ(settings.job_settings().var_start, start);
    EXPECT_EQ(reads, 1);
}

// The window waits for a stopped run without running its event loop: the worker must not wait
// for it, gets the last settings read, and its read is dropped.
TEST_F(RunBridge, AStoppedRunWaitsNoLongerForTheWindow) {
    WindowSettingsSource settings = source();
    settings.job_settings(); // read once on the interface thread
    QString got;
    std::thread worker([&] { got = settings.job_settings().var_start; });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop.set();
    worker.join(); // would hang if the worker waited for the event loop
    EXPECT_EQ(got, start);
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 1); // the dropped read never ran
}

// Workers post and go on; the messages reach the interface thread in the order they were posted,
// once its event loop runs.
TEST_F(RunBridge, MessagesReachTheInterfaceThreadInOrderWithoutAWait) {
    std::vector<int> taken;
    bool on_interface_thread = true;
    InterfaceMessages messages(&context, [&](const ProgressMessage& message) {
        on_interface_thread = on_interface_thread && QThread::currentThread() == qApp->thread();
        taken.push_back(std::get<FileDone>(message).index);
    });
    std::thread worker([&] {
        for (int index = 1; index <= 100; ++index)
            messages.post(FileDone{index});
    });
    worker.join(); // would hang if a post waited for the interface thread
    EXPECT_TRUE(taken.empty());
    ASSERT_TRUE(test::wait_for([&] { return taken.size() == 100; }, 5000));
    std::vector<int> expected(100);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(taken, expected);
    EXPECT_TRUE(on_interface_thread);
}

// A box shown for one message runs an event loop of its own: the messages that come meanwhile
// wait until it is closed, then follow in order.
TEST_F(RunBridge, MessagesWaitWhileABoxIsUp) {
    std::vector<int> taken;
    bool box_up = false;
    bool overlapped = false;
    InterfaceMessages* sink = nullptr;
    InterfaceMessages messages(&context, [&](const ProgressMessage& message) {
        overlapped = overlapped || box_up;
        const int index = std::get<FileDone>(message).index;
        taken.push_back(index);
        if (index != 1)
            return;
        box_up = true;
        sink->post(FileDone{2});
        for (int i = 0; i < 20; ++i) { // the box's own event loop
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        box_up = false;
    });
    sink = &messages;
    messages.post(FileDone{1});
    ASSERT_TRUE(test::wait_for([&] { return taken.size() == 2; }, 5000));
    EXPECT_EQ(taken, (std::vector<int>{1, 2}));
    EXPECT_FALSE(overlapped);
}

} // namespace
