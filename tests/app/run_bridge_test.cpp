#include "gui/run/run_bridge.h"

#include "scripted_dialogs.h"

#include "support/test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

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

TEST_F(RunBridge, AWarningIsShownOnTheInterfaceThreadWhileTheWorkerWaits) {
    WarningDialogs dialogs;
    const WarnFn warn = warn_on_interface_thread(interface_thread, dialogs, nullptr, &stop);
    std::thread worker([&] {
        warn(u"警告"_s, u"文件 a 已改为硬字幕输出。"_s);
        dialogs.worker_went_on = true;
    });
    ASSERT_TRUE(test::wait_for([&] { return dialogs.worker_went_on.load(); }, 5000));
    worker.join();
    EXPECT_EQ(dialogs.shown_warnings, QStringList{u"警告|文件 a 已改为硬字幕输出。"_s});
    EXPECT_TRUE(dialogs.on_interface_thread);
    EXPECT_TRUE(dialogs.worker_waited);
}

} // namespace
