#include "batch/batch_fixture.h"
#include "batch/task_source.h"

#include "timetext/dtparse.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// The tasks a source put into the queue, in order, without a worker taking any.
std::vector<FileTask> take_all(TaskQueue& tasks) {
    std::vector<FileTask> taken;
    while (auto task = tasks.next_task()) // returns only because the source closed the queue
        taken.push_back(*task);
    return taken;
}

class TaskSourceTest : public testing::Test {
protected:
    const QStringList files{u"/v/a.mp4"_s, u"/v/b.mp4"_s, u"/v/c.mp4"_s};
    const ToolPair tools{u"ffmpeg"_s, u"/bin/ffprobe-here"_s};
    TaskQueue tasks;
    Flag stop;
    Flag failed;
    MessageQueue messages;
    QStringList probed;                           // videos in the order they were probed
    std::map<QString, ProbeInfo> info;            // what the probe reads of each video
    std::function<void(const QString&)> on_probe; // what else happens when a video is probed

    ProbeFn probe() {
        return [this](const QString& ffprobe, const QString& video) {
            EXPECT_EQ(ffprobe, tools.ffprobe);
            probed << video;
            if (on_probe)
                on_probe(video);
            return info[video];
        };
    }

    RunInputs inputs() const {
        RunInputs in;
        in.files = files;
        in.base = dtparse(u"2024-05-13 08:00:00"_s);
        in.gap_seconds = 300;
        return in;
    }

    std::map<int, double> lengths; // the tasks' lengths the source posted, by index

    // The next message other than a task's length, which goes into `lengths`.
    std::optional<ProgressMessage> next_message() {
        std::optional<ProgressMessage> message = messages.try_take();
        for (; message && is<FileDuration>(*message); message = messages.try_take()) {
            const auto& length = std::get<FileDuration>(*message);
            lengths[length.index] = length.seconds;
        }
        return message;
    }

    void fill(ChainMode mode, const RunInputs& in) {
        TaskSource source(in, mode);
        source.fill(tasks, tools, probe(), stop, failed, messages);
    }

    // The chain ended with one file's failure, and only the first file became a task before it;
    // that task still runs, whether or not a worker took it before the failure.
    void expect_chain_failed(const TaskSource& source, int index, const QString& reason) {
        EXPECT_FALSE(failed.is_set());
        const std::optional<ProgressMessage> failure = next_message();
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(event_name(*failure), "FileFailed");
        EXPECT_EQ(std::get<FileFailed>(*failure).index, index);
        EXPECT_EQ(std::get<FileFailed>(*failure).reason, reason);
        const std::vector<FileTask> taken = take_all(tasks);
        ASSERT_EQ(taken.size(), 1U);
        EXPECT_EQ(taken[0].source, files[0]);
        // The failed file is no file left untouched.
        EXPECT_EQ(source.untouched(tasks), files.mid(index));
    }
};

// Each file is probed once, in order; its task carries what was read and starts where the
// previous clock, counted from its first picture, ended plus the gap.
TEST_F(TaskSourceTest, ChainProbesInOrderAndChainsTheStarts) {
    info[files[0]].duration = 10;
    info[files[1]].duration = 4.5;
    info[files[1]].first_picture_s = 1.5;
    const RunInputs in = inputs();
    TaskSource source(in, ChainMode::Chain);
    source.fill(tasks, tools, probe(), stop, failed, messages);
    EXPECT_EQ(probed, files);
    const std::vector<FileTask> taken = take_all(tasks);
    ASSERT_EQ(taken.size(), 3U);
    const QString starts[] = {u"2024-05-13 08:00:00"_s, u"2024-05-13 08:05:10"_s,
                              u"2024-05-13 08:10:13"_s};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(taken[i].index, i + 1);
        EXPECT_EQ(taken[i].source, files[i]);
        EXPECT_EQ(taken[i].start, dtparse(starts[i])) << i;
        ASSERT_NE(taken[i].probed, nullptr);
        EXPECT_EQ(*taken[i].probed, info[files[i]]);
    }
    EXPECT_FALSE(failed.is_set());
    EXPECT_FALSE(next_message().has_value());
    // The last file's probe gave no length.
    EXPECT_EQ(lengths, (std::map<int, double>{{1, 10.0}, {2, 4.5}}));
    EXPECT_EQ(source.untouched(tasks), QStringList());
}

// The stop request and a failed file end the probing before the next file; what was put in and
// not taken, and what was never put in, are the files the run did not start.
TEST_F(TaskSourceTest, ChainStopsBeforeTheNextFile) {
    for (Flag* flag : {&stop, &failed}) {
        SCOPED_TRACE(flag == &stop ? "stop" : "failure");
        TaskQueue queue;
        probed.clear();
        stop.clear();
        failed.clear();
        on_probe = [&](const QString& video) {
            if (video == files[1])
                flag->set();
        };
        const RunInputs in = inputs();
        TaskSource source(in, ChainMode::Chain);
        source.fill(queue, tools, probe(), stop, failed, messages);
        EXPECT_EQ(probed, files.mid(0, 2));
        EXPECT_EQ(source.untouched(queue), files);
        ASSERT_TRUE(queue.next_task().has_value());
        EXPECT_EQ(source.untouched(queue), files.mid(1));
        ASSERT_TRUE(queue.next_task().has_value());
        EXPECT_FALSE(queue.next_task().has_value()); // closed
        EXPECT_EQ(source.untouched(queue), files.mid(2));
        EXPECT_FALSE(next_message().has_value());
    }
}

TEST_F(TaskSourceTest, ChainThatFailsPostsTheFilesFailureAndCloses) {
    on_probe = [&](const QString& video) {
        if (video == files[1])
            throw std::runtime_error("读不了");
    };
    TaskSource source(inputs(), ChainMode::Chain);
    source.fill(tasks, tools, probe(), stop, failed, messages);
    expect_chain_failed(source, 2, u"读不了"_s);
}

// A retry in the chain mode reads the durations of every file before the last one it runs, so
// that each keeps the start it had in the whole list; only the picked files become tasks.
TEST_F(TaskSourceTest, PickedFilesKeepTheStartsOfTheWholeChain) {
    RunInputs in = inputs();
    in.picked = {0, 2};
    TaskSource source(in, ChainMode::Chain);
    source.fill(tasks, tools, probe(), stop, failed, messages);
    EXPECT_EQ(probed, files);
    const std::vector<FileTask> taken = take_all(tasks);
    ASSERT_EQ(taken.size(), 2U);
    EXPECT_EQ(taken[0].index, 1);
    EXPECT_EQ(taken[1].index, 2);
    EXPECT_EQ(taken[1].source, files[2]);
    TaskQueue whole;
    TaskSource all(inputs(), ChainMode::Chain);
    all.fill(whole, tools, probe(), stop, failed, messages);
    EXPECT_EQ(take_all(whole)[2].start, taken[1].start);
}

// A video whose length nothing tells (no header, no packets) ends the chain before it: no later
// start can be known, and a wrong one would be stamped without a word.
TEST_F(TaskSourceTest, ChainStopsAtAVideoOfUnknownLength) {
    info[files[0]].duration = 10;
    info[files[0]].codec = u"h264"_s;
    info[files[1]].codec = u"h264"_s;
    const RunInputs in = inputs();
    TaskSource source(in, ChainMode::Chain);
    source.fill(tasks, tools, probe(), stop, failed, messages);
    expect_chain_failed(
        source, 2,
        u"无法确定视频时长（文件头和数据包都没有给出），其后的文件无法接续计时：/v/b.mp4"_s);
}

// The other modes know every start at once: nothing is probed; a TXT list shorter than the files
// runs only the files picked for it, and refuses the run otherwise.
TEST_F(TaskSourceTest, OtherModesQueueEveryFileAtOnce) {
    const Instant first = dtparse(u"2023-01-02 03:04:05"_s);
    const Instant second = dtparse(u"2023-01-02 04:00:00"_s);
    const struct {
        ChainMode mode;
        std::vector<Instant> txt;
        std::vector<Instant> starts;
    } cases[] = {
        {ChainMode::FixedStart, {}, {inputs().base, inputs().base, inputs().base}},
        {ChainMode::TxtList, {first, second}, {first, second}},
    };
    RunInputs short_list = inputs();
    short_list.txt_instants = {first, second};
    EXPECT_THROW(TaskSource(short_list, ChainMode::TxtList), TxtListShort);
    for (const auto& c : cases) {
        SCOPED_TRACE(choice_label(c.mode).toStdString());
        TaskQueue queue;
        RunInputs in = inputs();
        in.txt_instants = c.txt;
        if (!c.txt.empty())
            in.picked = {0, 1};
        TaskSource source(in, c.mode);
        EXPECT_EQ(source.files().size(), c.starts.size());
        source.fill(queue, tools, probe(), stop, failed, messages);
        const std::vector<FileTask> taken = take_all(queue);
        ASSERT_EQ(taken.size(), c.starts.size());
        for (std::size_t i = 0; i < taken.size(); ++i) {
            EXPECT_EQ(taken[i].index, static_cast<int>(i) + 1);
            EXPECT_EQ(taken[i].source, files[static_cast<qsizetype>(i)]);
            EXPECT_EQ(taken[i].start, c.starts[i]);
            EXPECT_EQ(taken[i].probed, nullptr);
        }
        EXPECT_EQ(source.untouched(queue), QStringList());
    }
    EXPECT_EQ(probed, QStringList());
}

// A typed start restarts the chain: the files after it chain on from it, and a retry of a file
// after it reads only the lengths from the typed start on.
TEST_F(TaskSourceTest, ChainGoesOnFromATypedStart) {
    info[files[0]].duration = 10;
    info[files[1]].duration = 20;
    const Instant typed = dtparse(u"2024-06-01 12:00:00"_s);
    RunInputs in = inputs();
    in.manual_starts = {std::nullopt, typed};
    fill(ChainMode::Chain, in);
    EXPECT_EQ(probed, files);
    const std::vector<FileTask> taken = take_all(tasks);
    ASSERT_EQ(taken.size(), 3U);
    EXPECT_EQ(taken[0].start, in.base);
    EXPECT_EQ(taken[1].start, typed);
    EXPECT_EQ(taken[2].start, dtparse(u"2024-06-01 12:05:20"_s));

    // The first file's length counts for nothing: it is not read, and a second that nothing can
    // measure stops no chain that restarts after it.
    TaskQueue retry;
    probed.clear();
    in.picked = {2};
    in.manual_starts = {std::nullopt, typed, std::nullopt};
    TaskSource source(in, ChainMode::Chain);
    source.fill(retry, tools, probe(), stop, failed, messages);
    EXPECT_EQ(probed, files.mid(1));
    const std::vector<FileTask> retried = take_all(retry);
    ASSERT_EQ(retried.size(), 1U);
    EXPECT_EQ(retried[0].start, dtparse(u"2024-06-01 12:05:20"_s));

    info[files[0]].codec = u"h264"_s;
    info[files[0]].duration.reset();
    in.picked.clear();
    in.manual_starts = {std::nullopt, typed};
    fill(ChainMode::Chain, in);
    EXPECT_FALSE(failed.is_set());
    EXPECT_FALSE(next_message().has_value());
}

// In the fixed and TXT modes a typed start wins, and a file with one needs no time in the list.
TEST_F(TaskSourceTest, TypedStartsWinInTheModesThatKnowEveryStart) {
    const Instant listed = dtparse(u"2023-01-02 03:04:05"_s);
    const Instant typed = dtparse(u"2024-06-01 12:00:00"_s);
    RunInputs in = inputs();
    in.txt_instants = {listed};
    in.manual_starts = {std::nullopt, typed, typed.plus_seconds(60)};
    const struct {
        ChainMode mode;
        Instant first;
    } cases[] = {{ChainMode::FixedStart, in.base}, {ChainMode::TxtList, listed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(choice_label(c.mode).toStdString());
        TaskQueue queue;
        TaskSource source(in, c.mode);
        source.fill(queue, tools, probe(), stop, failed, messages);
        const std::vector<FileTask> taken = take_all(queue);
        ASSERT_EQ(taken.size(), 3U);
        EXPECT_EQ(taken[0].start, c.first);
        EXPECT_EQ(taken[1].start, typed);
        EXPECT_EQ(taken[2].start, typed.plus_seconds(60));
    }
    in.manual_starts.pop_back();
    EXPECT_THROW(TaskSource(in, ChainMode::TxtList), TxtListShort);
    EXPECT_EQ(probed, QStringList());
}

// The file-time mode reads each picked file once, here, and hands what it read to the worker;
// each start comes from the file (its name here) unless one was typed. A file whose start nothing
// gives fails on its own, and the files after it still run.
TEST_F(TaskSourceTest, FileTimeModeFindsEachStartFromOneRead) {
    const QStringList named{u"/v/20240513_083000_F.mp4"_s, u"/v/no time here.mp4"_s,
                            u"/v/VID_20240513_091500.mp4"_s, u"/v/clip.mp4"_s};
    for (const QString& video : named)
        info[video].duration = 60;
    info[named[3]].apple_creation_date = u"2024-05-13T10:00:00+0800"_s;
    const Instant typed = dtparse(u"2024-06-01 12:00:00"_s);
    RunInputs in = inputs();
    in.files = named;
    in.picked = {1, 2, 3};
    in.manual_starts = {std::nullopt, std::nullopt, typed};
    TaskSource source(in, ChainMode::FileTime);
    source.fill(tasks, tools, probe(), stop, failed, messages);
    EXPECT_EQ(probed, named.mid(1)); // the first is no task and counts for no clock

    const std::optional<ProgressMessage> failure = next_message();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(event_name(*failure), "FileFailed");
    EXPECT_EQ(std::get<FileFailed>(*failure).index, 1);
    EXPECT_EQ(std::get<FileFailed>(*failure).reason,
              u"找不到起始时间：文件的元数据、文件名和修改时间都没有给出。"_s);
    EXPECT_TRUE(source.any_failed());
    EXPECT_FALSE(failed.is_set()); // the others go on

    const std::vector<FileTask> taken = take_all(tasks);
    ASSERT_EQ(taken.size(), 2U);
    EXPECT_EQ(taken[0].index, 2);
    EXPECT_EQ(taken[0].start, typed);
    EXPECT_EQ(taken[1].index, 3);
    Instant filmed = dtparse(u"2024-05-13 10:00:00"_s);
    filmed.utc_offset_seconds = 8 * 3600; // its own wall time and offset
    EXPECT_EQ(taken[1].start, filmed);
    for (const FileTask& task : taken) {
        ASSERT_NE(task.probed, nullptr);
        EXPECT_EQ(*task.probed, info[task.source]);
    }
    EXPECT_FALSE(next_message().has_value());
    // Every file read, by its task's index; the failed one leaves the run's progress anyway.
    EXPECT_EQ(lengths, (std::map<int, double>{{1, 60.0}, {2, 60.0}, {3, 60.0}}));
    EXPECT_EQ(source.untouched(tasks), QStringList());
}

// A stop while the file-time mode reads leaves the files not yet read untouched.
TEST_F(TaskSourceTest, FileTimeModeStopsBeforeTheNextFile) {
    const QStringList named{u"/v/20240513_083000.mp4"_s, u"/v/20240513_090000.mp4"_s};
    RunInputs in = inputs();
    in.files = named;
    on_probe = [&](const QString&) { stop.set(); };
    TaskSource source(in, ChainMode::FileTime);
    source.fill(tasks, tools, probe(), stop, failed, messages);
    EXPECT_EQ(probed, named.mid(0, 1));
    ASSERT_TRUE(tasks.next_task().has_value());
    EXPECT_EQ(source.untouched(tasks), named.mid(1));
}

// A plan's run takes each picked file with the plan's start and what the front end read of it:
// no file is probed, and a file left out of a chain (its length unknown) stops none after it.
TEST_F(TaskSourceTest, APlansFilesGoAtOnceWithTheirReadings) {
    RunInputs in = inputs();
    in.planned = true;
    const Instant first = dtparse(u"2024-05-13 08:00:00"_s);
    const Instant third = dtparse(u"2024-05-13 09:30:00"_s);
    in.manual_starts = {first, std::nullopt, third};
    auto read = std::make_shared<const ProbeInfo>();
    in.probed = {read, nullptr, nullptr};
    in.picked = {0, 2};
    fill(ChainMode::Chain, in);
    EXPECT_TRUE(probed.isEmpty());
    const std::vector<FileTask> taken = take_all(tasks);
    ASSERT_EQ(taken.size(), 2U);
    EXPECT_EQ(taken[0].index, 1);
    EXPECT_EQ(taken[0].position, 0);
    EXPECT_EQ(taken[0].start, first);
    EXPECT_EQ(taken[0].probed, read);
    EXPECT_EQ(taken[1].index, 2);
    EXPECT_EQ(taken[1].position, 2);
    EXPECT_EQ(taken[1].start, third);
    EXPECT_EQ(taken[1].probed, nullptr); // its worker probes it
    EXPECT_FALSE(next_message().has_value());
}

// A picked file without a start in the plan is refused before anything starts.
TEST_F(TaskSourceTest, APlannedFileWithoutAStartIsRefused) {
    RunInputs in = inputs();
    in.planned = true;
    in.manual_starts = {dtparse(u"2024-05-13 08:00:00"_s)};
    EXPECT_THROW(TaskSource(in, ChainMode::Chain), RunRefused);
}

// Readings handed in are used instead of probing, in the chain and the file-time modes.
TEST_F(TaskSourceTest, ReadingsHandedInAreNotProbedAgain) {
    for (const ChainMode mode : {ChainMode::Chain, ChainMode::FileTime}) {
        SCOPED_TRACE(static_cast<int>(mode));
        probed.clear();
        RunInputs in = inputs();
        ProbeInfo known;
        known.codec = u"h264"_s;
        known.duration = 4.0;
        for (int i = 0; i < 3; ++i)
            in.probed.push_back(std::make_shared<const ProbeInfo>(known));
        in.manual_starts = {dtparse(u"2024-05-13 08:00:00"_s)}; // the file-time mode's first
        in.picked = {0};
        TaskQueue mine;
        TaskSource source(in, mode);
        source.fill(mine, tools, probe(), stop, failed, messages);
        EXPECT_TRUE(probed.isEmpty());
        const std::vector<FileTask> taken = take_all(mine);
        ASSERT_EQ(taken.size(), 1U);
        EXPECT_EQ(taken[0].probed, in.probed[0]);
        while (messages.try_take()) {
        }
    }
}

} // namespace
