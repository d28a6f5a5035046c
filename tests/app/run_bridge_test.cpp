#include "gui/run/run_bridge.h"

#include "scripted_dialogs.h"

#include "support/test_support.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <numeric>
#include <thread>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

class RunBridge : public testing::Test {
protected:
    QObject context; // on the interface thread, like the main window
    Flag stop;
};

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
