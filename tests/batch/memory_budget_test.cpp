/*
 * Checks the estimate of the memory one file needs, the limits set against it, and the
 * MemoryBudget that makes files wait for their part. The estimates are held between measured
 * figures and a margin above them, then compared with the limits of sample machines. The Budget
 * tests run take on other threads and use the number of waiting callers to fix the order of
 * events, so that no step relies on a sleep. What a successful take was granted stays held until
 * give_back returns it.
 */
#include "batch/memory_budget.h"

#include "support/test_support.h"

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace korvel {
namespace {

constexpr qint64 MB = 1024 * 1024;

ProbeInfo picture(int width, int height, const QString& codec = u"h264"_s,
                  const QString& pixel_format = u"yuv420p"_s) {
    ProbeInfo info;
    info.width = width;
    info.height = height;
    info.codec = codec;
    info.pixel_format = pixel_format;
    return info;
}

// What the files took, measured on a 15-core machine (maximum resident set): the estimate must
// cover each, without asking for much more.
struct Measured {
    const char* what;
    ProbeInfo info;
    bool burning;
    // Both a floor and, with 30 percent added, a ceiling for the estimate.
    qint64 measured_bytes;
};

TEST(FileMemory, CoversWhatFilesWereMeasuredToTake) {
    // The figures are in KiB. The LL keeps the product in 64 bits: 3397720 * 1024 is about 3.48
    // billion, more than a 32-bit int holds.
    const Measured cases[] = {
        {"x264 1280x720", picture(1280, 720), true, 492948 * 1024LL},
        {"x264 1920x1080", picture(1920, 1080), true, 1006792 * 1024LL},
        {"x264 3840x2160", picture(3840, 2160), true, 3397720 * 1024LL},
        {"x264 5760x3240", picture(5760, 3240), true, 7419932 * 1024LL},
        {"x264 1920x1080 10-bit", picture(1920, 1080, u"h264"_s, u"yuv420p10le"_s), true,
         1590908 * 1024LL},
        {"x265 1920x1080", picture(1920, 1080, u"hevc"_s), true, 652924 * 1024LL},
        {"x265 3840x2160", picture(3840, 2160, u"hevc"_s), true, 2142068 * 1024LL},
        {"x265 8000x8000", picture(8000, 8000, u"hevc"_s), true, 15171768 * 1024LL},
        {"x265 3840x2160 10-bit", picture(3840, 2160, u"hevc"_s, u"yuv420p10le"_s), true,
         3342904 * 1024LL},
        {"soft 1920x1080", picture(1920, 1080), false, 67372 * 1024LL},
        {"soft 5760x3240", picture(5760, 3240), false, 127984 * 1024LL},
        {"soft 8000x8000", picture(8000, 8000), false, 273456 * 1024LL},
    };
    for (const Measured& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 estimate = file_memory_bytes(c.info, c.burning, 15);
        EXPECT_GE(estimate, c.measured_bytes);
        // Multiplying before dividing keeps the margin in whole numbers: 67372 KiB measured allows
        // an estimate of up to about 87583 KiB.
        EXPECT_LE(estimate, c.measured_bytes * 13 / 10);
    }
}

TEST(FileMemory, GrowsWithTheEncodersThreadsAndCountsAnUnknownPictureAsFullHd) {
    const ProbeInfo full_hd = picture(1920, 1080);
    // x264 at 6 and 12 threads (4 and 8 cores) took 669 and 811 MB.
    EXPECT_NEAR(static_cast<double>(file_memory_bytes(full_hd, true, 4)), 669440.0 * 1024,
                60.0 * MB);
    EXPECT_NEAR(static_cast<double>(file_memory_bytes(full_hd, true, 8)), 811044.0 * 1024,
                60.0 * MB);
    // Width, height, codec and pixel format are all left as ProbeInfo sets them by default.
    ProbeInfo unknown;
    EXPECT_EQ(file_memory_bytes(unknown, true, 8), file_memory_bytes(full_hd, true, 8));
}

// The file of the report: two pictures of 16000x16000 took ffmpeg to 12.9 GB burning in.
TEST(FileMemory, AHugePictureNeedsMoreThanAQuarterOfALargeMachine) {
    const MachineResources machine{64LL * 1024 * MB, 16};
    const ProbeInfo huge = picture(16000, 16000);
    // A quarter of 64 GB is 16 GB, so this is a stricter bound than the 12 GB checked next.
    EXPECT_GT(file_memory_bytes(huge, true, machine.cores), memory_share_bytes(machine, 25));
    EXPECT_GT(file_memory_bytes(huge, true, machine.cores), 12LL * 1024 * MB);
    EXPECT_LT(file_memory_bytes(picture(1920, 1080), true, 4),
              memory_share_bytes({8LL * 1024 * MB, 4}, 25));
    // A machine whose memory is given as 0 gets the largest qint64, a limit that no estimate can
    // exceed.
    EXPECT_EQ(memory_share_bytes({0, 4}, 25), std::numeric_limits<qint64>::max());
}

// One file may take its share; the files under way together three quarters of the machine, so
// that four 4K burn-ins still run side by side on a machine where each fits its share.
TEST(FileMemory, FilesTogetherTakeThreeQuartersOrTheShareWhereThatIsMore) {
    const MachineResources machine{8000LL * MB, 4};
    // With a share of 25 percent the three quarters win, 6000 of 8000 MB; with 90 percent the
    // share itself is more, 7200 MB.
    EXPECT_EQ(memory_together_bytes(machine, 25), 6000LL * MB);
    EXPECT_EQ(memory_together_bytes(machine, 90), 7200LL * MB);
    EXPECT_EQ(memory_together_bytes({0, 4}, 25), std::numeric_limits<qint64>::max());
    const MachineResources large{64LL * 1024 * MB, 16};
    const qint64 uhd = file_memory_bytes(picture(3840, 2160), true, large.cores);
    EXPECT_LE(uhd, memory_share_bytes(large, 25));
    // Three quarters of 64 GB is 48 GB, so each of the four may need at most 12 GB, less than the
    // 16 GB of its own share.
    EXPECT_LE(4 * uhd, memory_together_bytes(large, 25));
}

TEST(FileMemory, TheRefusalNamesTheFileItsPictureAndTheSetting) {
    // The 112 GB are passed in, not estimated here, so this text does not change when the estimate
    // is tuned.
    EXPECT_EQ(memory_refusal(u"航拍"_s, picture(16000, 16000), 112LL * 1024 * MB,
                             {24LL * 1024 * MB, 16}, 25),
              u"文件 航拍 的画面为 16000×16000，处理时估计需要约 112.0 GB 内存，超过本机内存（24.0 "
              "GB）的 25%，未处理。设置 memory_share_percent 可提高这一比例（最高 90）。"_s);
    EXPECT_EQ(memory_text(640 * MB), u"640 MB"_s);
}

// Each step waits until the budget has answered: the checks count who holds memory, not time.
class Budget : public ::testing::Test {
protected:
    MemoryBudget budget{100};
    Flag stop;
    // Counts the calls of take that have returned, whether with true or false. It is raised after
    // the result is stored, so a test that has seen the count may read the result.
    std::atomic<int> granted{0};

    // The thread writes to got by reference, so the caller's flag must outlive it and the thread
    // must be joined before the flag goes.
    std::thread taker(qint64 bytes, std::atomic<bool>& got) {
        return std::thread([this, bytes, &got] {
            got = budget.take(bytes, stop);
            ++granted;
        });
    }
};

TEST_F(Budget, FilesTakeTheirShareInTheOrderTheyAsk) {
    // Leaves 40 of 100 free: too little for the next 60, enough for the 10 after it.
    ASSERT_TRUE(budget.take(60, stop));
    std::atomic<bool> big{false};
    std::thread first = taker(60, big);
    ASSERT_TRUE(test::wait_for([&] { return budget.waiting() == 1; }));
    // The small one would fit, but the big one asked first.
    std::atomic<bool> small{false};
    std::thread second = taker(10, small);
    ASSERT_TRUE(test::wait_for([&] { return budget.waiting() == 2; }));
    EXPECT_EQ(granted, 0);
    // Now 60 and 10 fit together, 70 of 100, so both waits end without another give_back.
    budget.give_back(60);
    EXPECT_TRUE(test::wait_for([&] { return granted == 2; }));
    first.join();
    second.join();
    EXPECT_TRUE(big);
    EXPECT_TRUE(small);
}

TEST_F(Budget, AFileLargerThanTheShareRunsAloneAndAStopEndsTheWait) {
    std::atomic<bool> huge{false};
    ASSERT_TRUE(budget.take(10, stop));
    // 500 can never fit into 100, so it is let in only once nothing else is held; the 10 still out
    // keep it waiting.
    std::thread waiting = taker(500, huge);
    ASSERT_TRUE(test::wait_for([&] { return budget.waiting() == 1; }));
    EXPECT_EQ(granted, 0);
    budget.give_back(10);
    ASSERT_TRUE(test::wait_for([&] { return granted == 1; }));
    waiting.join();
    EXPECT_TRUE(huge);

    // Starts as true, so that a false at the end can only come from take.
    std::atomic<bool> late{true};
    // The 500 are still held, so even a single byte has to wait.
    std::thread stopped = taker(1, late);
    ASSERT_TRUE(test::wait_for([&] { return budget.waiting() == 1; }));
    stop.set();
    ASSERT_TRUE(test::wait_for([&] { return granted == 2; }));
    stopped.join();
    EXPECT_FALSE(late);
}

} // namespace
} // namespace korvel
