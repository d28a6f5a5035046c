/*
 * Checks how ffmpeg's progress output becomes percentages, messages and an error tail, using a
 * small helper program in ffmpeg's place. Each test passes the helper its steps as arguments,
 * which say what to print, how long to sleep and how to exit, and run_ffmpeg_progress() reads it
 * as it would read ffmpeg. Percentages arrive in a MessageQueue that the tests drain afterwards,
 * while success and the kept messages come back in the result. The stop flag is set from another
 * thread only in the test for stopping.
 */
#include "batch/encoder_runner.h"

#include "media/process.h"
#include "support/test_support.h"

#include <chrono>
#include <future>
#include <thread>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// Comes from a macro the build defines. It is the first element of each command, and the steps
// after it are carried out in order.
const QString child = QStringLiteral(KORVEL_TEST_HELPER_PATH);

// A child step that writes these lines (each ends with LF).
QString lines(const QStringList& text) {
    // Hex keeps spaces, line ends and other special characters intact within a single argument:
    // the line "a" becomes "out:610a".
    QByteArray bytes;
    for (const QString& line : text)
        bytes += line.toUtf8() + '\n';
    return u"out:"_s + QString::fromLatin1(bytes.toHex());
}

// Only file progress is expected in these queues. Another kind is recorded as a failure, and
// std::get then throws.
std::vector<FileProgress> drain_files(MessageQueue& queue) {
    std::vector<FileProgress> files;
    while (auto message = queue.try_take()) {
        EXPECT_TRUE(std::holds_alternative<FileProgress>(*message));
        files.push_back(std::get<FileProgress>(*message));
    }
    return files;
}

std::vector<int> percents(const std::vector<FileProgress>& files) {
    std::vector<int> result;
    for (const FileProgress& f : files)
        result.push_back(f.percent);
    return result;
}

// An empty percent means that the value gives no percentage, which differs from 0. GoogleTest
// finds PrintTo through the argument's type and uses it to describe a failing case instead of
// dumping its bytes.
struct PercentCase {
    QString value;
    long long duration_ms;
    std::optional<int> percent;
    friend void PrintTo(const PercentCase& c, std::ostream* os) {
        *os << c.value.toStdString() << " of " << c.duration_ms << " ms";
    }
};

class ProgressPercentTest : public testing::TestWithParam<PercentCase> {};

// The value is in microseconds and the length in milliseconds, so one percent is the length times
// 10: 500000 of 1000 ms is 500000 / 10000 = 50.
TEST_P(ProgressPercentTest, ReadsMicroseconds) {
    EXPECT_EQ(progress_percent(GetParam().value, GetParam().duration_ms), GetParam().percent);
}

// Results are rounded down, so 999999 of 1000 ms is still 99. Signs and surrounding blanks are
// accepted, values below 0 give 0 and those past the end 100, even where they exceed 32 bits. Text
// that is no number and a length of 0 give nothing.
INSTANTIATE_TEST_SUITE_P(
    All, ProgressPercentTest,
    testing::Values(PercentCase{u"500000"_s, 1000, 50}, PercentCase{u"999999"_s, 1000, 99},
                    PercentCase{u" +1000000 "_s, 1000, 100}, PercentCase{u"-1"_s, 1000, 0},
                    PercentCase{u"99000000000"_s, 1000, 100}, PercentCase{u"1234567"_s, 10000, 12},
                    PercentCase{u"N/A"_s, 1000, std::nullopt},
                    PercentCase{u"5=6"_s, 1000, std::nullopt},
                    PercentCase{u""_s, 1000, std::nullopt},
                    PercentCase{u"500000"_s, 0, std::nullopt}));

// Despite its name, ffmpeg's out_time_ms holds microseconds, so 250000 of 1000 ms is 25. The
// opening 0 is no change and 250999 is 25 again, so neither is posted, and unreadable values are
// skipped. After 600000 gives 60, success adds the 100.
TEST(EncoderRunner, PostsEachChangeAndAFinalHundred) {
    MessageQueue queue;
    Flag stop;
    const auto result = run_ffmpeg_progress(
        {child, lines({u"frame=1"_s, u"out_time_ms=0"_s, u"out_time_ms=250000"_s,
                       u"  out_time_ms=250999  "_s, u"out_time_ms=N/A"_s, u"out_time_ms=5=5"_s,
                       u"out_time_ms=600000"_s, u"progress=end"_s})},
        1000, 3, u"clip"_s, queue, stop);
    EXPECT_TRUE(result.ok);
    const auto files = drain_files(queue);
    EXPECT_EQ(percents(files), (std::vector<int>{25, 60, 100}));
    for (const FileProgress& f : files) {
        EXPECT_EQ(f.index, 3);
        EXPECT_EQ(f.name, u"clip"_s);
    }
    EXPECT_EQ(result.tail, QString()); // progress reports are no part of ffmpeg's messages
}

TEST(EncoderRunner, TheTailKeepsFfmpegsMessagesWithoutTheProgressReports) {
    QStringList output;
    // Thirty blocks of 12 lines are 360, far more than the tail holds. If reports took up room in
    // it, the error near the start would be pushed out.
    for (int block = 0; block < 30; ++block)
        output << u"frame=%1"_s.arg(block) << u"fps=25.0"_s << u"stream_0_0_q=28.0"_s
               << u"bitrate=N/A"_s << u"total_size=1024"_s << u"out_time_us=100"_s
               << u"out_time_ms=100"_s << u"out_time=00:00:00.000100"_s << u"dup_frames=0"_s
               << u"drop_frames=0"_s << u"speed=1.5x"_s << u"progress=continue"_s;
    // Position 40 lies inside the fourth block, so the message is surrounded by reports on both
    // sides.
    output.insert(40, u"[matroska @ 0x5566] Error writing: No space left on device"_s);
    // The first of these begins like a report but holds several fields on one line. That is
    // ffmpeg's status line, and it must be kept.
    output << u"frame= 25 fps=0.0 q=-1.0 size=N/A"_s << u"Conversion failed!"_s;
    MessageQueue queue;
    Flag stop;
    const auto result =
        run_ffmpeg_progress({child, lines(output), u"exit:1"_s}, 1000, 1, u"clip"_s, queue, stop);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.tail, u"[matroska @ 0x5566] Error writing: No space left on device\n"
                           "frame= 25 fps=0.0 q=-1.0 size=N/A\nConversion failed!"_s);
}

// Some values are padded with blanks after the equals sign and must still count as reports,
// whereas the status line "frame=   12 fps=..." has to stay. The tail keeps the four messages in
// the order they were written.
TEST(EncoderRunner, AFullDiskLeavesOnlyFfmpegsMessagesInTheTail) {
    // What ffmpeg writes when the disk fills: its padded last report among its error messages.
    const QStringList output{
        u"frame=12"_s,
        u"fps=0.00"_s,
        u"stream_0_0_q=-1.0"_s,
        u"bitrate=   0.0kbits/s"_s,
        u"total_size=48"_s,
        u"out_time_us=1200000"_s,
        u"out_time_ms=1200000"_s,
        u"out_time=00:00:01.200000"_s,
        u"dup_frames=0"_s,
        u"drop_frames=0"_s,
        u"[matroska @ 0x55d1] Error writing: No space left on device"_s,
        u"av_interleaved_write_frame(): No space left on device"_s,
        u"speed=   0x"_s,
        u"progress=end"_s,
        u"frame=   12 fps=0.0 q=-1.0 Lsize=      48kB time=00:00:01.20 bitrate= 0.3kbits/s"_s,
        u"Conversion failed!"_s};
    MessageQueue queue;
    Flag stop;
    const auto result =
        run_ffmpeg_progress({child, lines(output), u"exit:1"_s}, 3000, 1, u"clip"_s, queue, stop);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.tail,
              u"[matroska @ 0x55d1] Error writing: No space left on device\n"
              "av_interleaved_write_frame(): No space left on device\n"
              "frame=   12 fps=0.0 q=-1.0 Lsize=      48kB time=00:00:01.20 bitrate= 0.3kbits/s\n"
              "Conversion failed!"_s);
}

TEST(EncoderRunner, FailureKeepsTheLastPercentAndTheLastSixtyLines) {
    QStringList output;
    for (int i = 1; i <= 70; ++i)
        output << u"line %1 "_s.arg(i);
    // Gives 40 of 1000 ms. On failure the closing message repeats the last percentage instead of
    // jumping to 100, hence 40 twice.
    output << u"out_time_ms=400000"_s;
    MessageQueue queue;
    Flag stop;
    // The last message goes to the error stream with a Windows line end; it must join the same
    // tail, without the carriage return. The missing index is passed on to the messages as
    // missing.
    const auto result = run_ffmpeg_progress(
        {child, lines(output),
         u"err:"_s + QString::fromLatin1(QByteArray("Conversion failed!\r\n").toHex()),
         u"exit:1"_s},
        1000, std::nullopt, QString(), queue, stop);
    EXPECT_FALSE(result.ok);
    const auto files = drain_files(queue);
    EXPECT_EQ(percents(files), (std::vector<int>{40, 40}));
    EXPECT_EQ(files.back().index, std::nullopt);
    const QStringList tail = result.tail.split(u'\n');
    ASSERT_EQ(tail.size(), TAIL_LINES);
    EXPECT_EQ(tail.first(), u"line 12"_s); // 71 messages written, the first 11 dropped
    EXPECT_EQ(tail.last(), u"Conversion failed!"_s);
}

// With a length of 0 the reported time gives no percentage, so only the closing message is posted:
// 100 on success, and on failure the last known percentage, which is still 0.
TEST(EncoderRunner, UnknownDurationPostsOnlyTheFinalMessage) {
    for (const bool succeed : {true, false}) {
        MessageQueue queue;
        Flag stop;
        const auto result = run_ffmpeg_progress(
            {child, lines({u"out_time_ms=700000"_s}), succeed ? u"exit:0"_s : u"exit:2"_s}, 0, 1,
            u"x"_s, queue, stop);
        EXPECT_EQ(result.ok, succeed);
        EXPECT_EQ(percents(drain_files(queue)), std::vector<int>{succeed ? 100 : 0});
    }
}

TEST(EncoderRunner, NoOutputGivesAnEmptyTail) {
    MessageQueue queue;
    Flag stop; // a child that writes nothing is judged by its exit code alone
    const auto result = run_ffmpeg_progress({child, u"exit:0"_s}, 1000, 1, u"x"_s, queue, stop);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.tail, QString());
}

// A stop request ends the child whether it is writing progress or silent (a hung input, a stalled
// disk): each case would otherwise run for its full 30 seconds.
TEST(EncoderRunner, StopEndsTheChildWhetherItWritesOrNot) {
    const QString progress = lines({u"out_time_ms=100000"_s});
    // One child is silent from the start, one falls silent after a line and one after two lines,
    // so the stop meets the reader in different states.
    const QStringList children[] = {
        {child, u"sleep:30000"_s},
        {child, progress, u"sleep:30000"_s, progress},
        {child, progress, u"sleep:300"_s, progress, u"sleep:30000"_s},
    };
    for (const QStringList& args : children) {
        MessageQueue queue;
        Flag stop;
        // Runs on its own thread so that this one can set the flag. The future is declared after
        // queue and stop, and its destructor waits for the thread, so the references stay valid
        // even if the assertion below leaves the test early.
        auto run = std::async(std::launch::async, [&] {
            return run_ffmpeg_progress(args, 1000, 1, u"x"_s, queue, stop);
        });
        // Longer than the third child's first sleep of 300 ms, so that its second line can be
        // written before the stop.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        stop.set();
        // The limit is below the children's 30 seconds, so a child that merely ran to its end
        // cannot pass.
        ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << args.join(u' ').toStdString();
        const EncoderRunResult result = run.get();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.tail, QString());
        // A reported 100000 of 1000 ms is 10. A closing message of 100 would fail here, while a
        // child that posted nothing passes.
        for (const FileProgress& file : drain_files(queue))
            EXPECT_EQ(file.percent, 10); // no final message
    }
}

// A program that cannot be started is reported by an exception, not by a result with ok false, and
// the queue stays empty: callers get no closing message in this case.
TEST(EncoderRunner, MissingProgramFailsAtStart) {
    MessageQueue queue;
    Flag stop;
    EXPECT_THROW(run_ffmpeg_progress({u"/no/ffmpeg"_s}, 1000, 1, u"x"_s, queue, stop),
                 ProcessError);
    EXPECT_FALSE(queue.try_take().has_value());
}

} // namespace
