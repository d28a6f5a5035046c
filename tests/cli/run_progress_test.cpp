#include "cli/run_progress.h"

#include "support/test_support.h"

using namespace Qt::StringLiterals;
using namespace korvel;
using cli::RunProgress;

namespace {

const RunProgress::Clock::time_point t0{};

ProgressMessage announce(int count) {
    RunAnnouncement run{count, {}, {}};
    for (int i = 1; i <= count; ++i)
        run.names[i] = u"clip%1.mp4"_s.arg(i);
    return run;
}

ProgressMessage file(int index, int percent) {
    return FileProgress{index, percent, QString()};
}

TEST(RunProgress, BarsFollowTheFilesAndEstimateTheTimeLeft) {
    RunProgress progress(true);
    EXPECT_EQ(progress.handle(announce(2), t0), QString());
    progress.handle(file(1, 50), t0);
    EXPECT_EQ(progress.tally().total_percent(), 25);
    const QString block = progress.block(t0 + std::chrono::seconds(30));
    // 25 % after 30 s: 90 s to go; one bar for the file under way.
    EXPECT_EQ(block, u"总进度 [#######.......................]  25%  已用 00:30  剩余约 01:30\n"
                     "  [##########..........]  50% [1/2] clip1.mp4\n"_s);
    EXPECT_EQ(progress.handle(FileDone{1}, t0), u"完成 [1/2] clip1.mp4\n"_s);
    EXPECT_EQ(progress.tally().total_percent(), 50);
    EXPECT_EQ(progress.block(t0).count(u'\n'), 1); // the finished file's bar is gone
}

// A short file done is little of a run whose other file is long: 2 s of 62 s in 4 s leaves 2 min.
TEST(RunProgress, TheEstimateWeighsTheFilesByTheirLengths) {
    RunProgress progress(true);
    progress.handle(announce(2), t0);
    progress.handle(FileDuration{1, 60}, t0);
    progress.handle(FileDuration{2, 2}, t0);
    progress.handle(file(2, 100), t0);
    progress.handle(FileDone{2}, t0);
    EXPECT_EQ(progress.block(t0 + std::chrono::seconds(4)),
              u"总进度 [..............................]   3%  已用 00:04  剩余约 02:00\n"_s);
}

// A failed file gets a line and loses its bar; once the run has ended with failures there is no
// estimate.
TEST(RunProgress, AFailedFileLosesItsBarAndTheRunItsEstimate) {
    RunProgress progress(true);
    progress.handle(announce(2), t0);
    progress.handle(file(1, 50), t0);
    progress.handle(file(2, 50), t0);
    EXPECT_EQ(progress.handle(FileFailed{2, u"x"_s}, t0), u"失败 [2/2] clip2.mp4\n"_s);
    progress.handle(RunFailed{}, t0);
    EXPECT_EQ(progress.block(t0 + std::chrono::seconds(30)),
              u"总进度 [###############...............]  50%  已用 00:30\n"
              "  [##########..........]  50% [1/2] clip1.mp4\n"_s);
}

TEST(RunProgress, WithoutATerminalOnlyFinishedFilesArePrinted) {
    RunProgress progress(false);
    progress.handle(announce(3), t0);
    progress.handle(file(2, 40), t0);
    EXPECT_EQ(progress.block(t0), QString());
    EXPECT_EQ(progress.handle(FileDone{2}, t0), u"完成 [2/3] clip2.mp4\n"_s);
}

TEST(RunProgress, ClockAndBarTexts) {
    EXPECT_EQ(cli::clock_text(0), u"00:00"_s);
    EXPECT_EQ(cli::clock_text(3599), u"59:59"_s);
    EXPECT_EQ(cli::clock_text(3600 * 26 + 61), u"26:01:01"_s);
    EXPECT_EQ(cli::clock_text(-5), u"00:00"_s);
    EXPECT_EQ(cli::progress_bar(0, 4), u"[....]"_s);
    EXPECT_EQ(cli::progress_bar(100, 4), u"[####]"_s);
    EXPECT_EQ(cli::progress_bar(150, 4), u"[####]"_s);
}

} // namespace
