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
};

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
