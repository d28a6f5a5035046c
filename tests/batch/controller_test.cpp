/*
 * Runs BatchController on small clips made for the tests and checks what a run leaves behind:
 * messages, output files and temporary folders. Usually a test edits source.settings, then run()
 * fills the inputs, starts a controller, waits for it and drains the queue, and small helpers
 * reduce the messages to kinds or percentages. Tests that act while a run is working build their
 * own controller and read the queue or set the stop flag themselves. The controller gets settings,
 * queue and flag by pointer, so settings are edited before start() and drain() is called after
 * wait().
 */
#include "batch/batch_fixture.h"
#include "batch/controller.h"
#include "batch/output_plan.h"

#include "fonts/font_family.h"
#include "input/file_names.h"
#include "support/media_clips.h"
#include "support/test_support.h"
#include "timetext/dtparse.h"
#include "timetext/start_times.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <future>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// Encoder arguments for the clips that clip() makes.
const QStringList h264{u"-c:v"_s, u"libx264"_s};

// GoogleTest builds a new fixture object for each test, so folders, queue, settings and stop flag
// start fresh and nothing carries over from one test to the next.
class Controller : public testing::Test {
protected:
    // Removed with its contents when the fixture goes, which is after the controllers local to a
    // test body have been destroyed.
    QTemporaryDir root;
    // services() passes its address, not a copy, so a test configures a run by editing
    // source.settings before the start.
    test::FixedSource source;
    MessageQueue queue;
    // Shared by the controllers built from services(); a test that wants two independent runs has
    // to give one of them another flag.
    Flag stop;

    // The baseline is soft subtitles in an MKV, with each file's clock starting at the run's base
    // time. The format is pinned so that stamps can be compared as exact text; tests switch to
    // burn-in or another mode by overriding these values.
    void SetUp() override {
        source.settings.var_output_mode = OutputMode::SoftSubtitle;
        source.settings.var_mode = ChainMode::FixedStart;
        source.settings.var_fmt = u"%Y-%m-%d %H:%M:%S"_s;
        source.settings.var_weekday = false;
        // Outputs and temporary files get separate folders, so that a test can check either one
        // for leftovers on its own.
        QDir().mkpath(at(u"out"_s));
        QDir().mkpath(at(u"tmp"_s));
    }
    // Builds the path only; nothing is created or checked, so it also serves for files that must
    // not exist.
    QString at(const QString& relative) const { return QDir(root.path()).filePath(relative); }

    // The helper returns an error text, empty on success. EXPECT is used because ASSERT needs a
    // function returning void; if the clip can't be made, the failure is recorded and the test
    // goes on with the path.
    QString slow_clip(const QString& name, double seconds) {
        const QString path = at(u"src/"_s + name);
        EXPECT_EQ(test::make_slow_clip(path, seconds), QString());
        return path;
    }

    // The length matters in the chain tests, where it moves the start of the files after it: a
    // clip of 2 s instead of 1 s makes the next start one second later.
    QString clip(const QString& name, double seconds = 1) {
        const QString path = at(u"src/"_s + name);
        EXPECT_EQ(test::make_blue_clip(path, seconds, false, h264), QString());
        return path;
    }

    // Each call makes a new struct that a test may alter freely, but its pointers still lead to
    // the fixture's one source, queue and stop flag.
    BatchServices services() {
        BatchServices made{{}, &source, &queue, &stop};
        made.environment.tools = {u"ffmpeg"_s, u"ffprobe"_s};
        made.environment.temp_dir = at(u"tmp"_s);
        made.environment.family_name = font_family_name;
        return made;
    }

    // The expected stamps rest on these two numbers. In chain mode a file starts at the previous
    // start plus the previous length plus the gap: after a 2 s file that is 08:00:00 + 2 s + 300 s
    // = 08:05:02.
    RunInputs inputs(const QStringList& files) {
        RunInputs in;
        in.files = files;
        in.outdir = at(u"out"_s);
        in.base = dtparse(u"2024-05-13 08:00:00"_s);
        in.gap_seconds = 300;
        return in;
    }

    // Blocks until the run is over, so the returned list is complete. The adjust callback sees the
    // default inputs and may change any of them before the start.
    std::vector<ProgressMessage> run(const QStringList& files,
                                     const std::function<void(RunInputs&)>& adjust = {}) {
        RunInputs in = inputs(files);
        // The default argument is an empty std::function, and calling an empty one throws
        // std::bad_function_call.
        if (adjust)
            adjust(in);
        BatchController controller(services());
        controller.start(in);
        controller.wait();
        return drain();
    }

    // Takes what is queued now without waiting, in queue order. Taking also empties the queue, so
    // a second run in the same test begins with none of the first run's messages.
    std::vector<ProgressMessage> drain() {
        std::vector<ProgressMessage> messages;
        while (auto message = queue.try_take())
            messages.push_back(*message);
        return messages;
    }
};

// The kinds of the messages but a file's percentage and length.
std::vector<std::string> kinds_except_file(const std::vector<ProgressMessage>& messages) {
    // How many percentage messages a file sends depends on timing, so they are left out here; what
    // remains can be compared as an exact sequence or counted.
    std::vector<std::string> kinds;
    for (const ProgressMessage& m : messages)
        if (!is<FileProgress>(m) && !is<FileDuration>(m))
            kinds.push_back(event_name(m));
    return kinds;
}

// Keeps the order in which the totals were posted, repeats included.
std::vector<int> totals(const std::vector<ProgressMessage>& messages) {
    std::vector<int> values;
    for (const ProgressMessage& m : messages)
        if (is<TotalProgress>(m))
            values.push_back(std::get<TotalProgress>(m).percent);
    return values;
}

// The text of the first event of an MKV's stamp track.
QString first_event_text(const QString& mkv) {
    // The search for the closing brace begins at the first "Dialogue:", so a brace in the header
    // cannot be picked up. From "Dialogue: ...{tags}2024-05-13 08:00:00" and a line end, the part
    // between the brace and the line end is returned, and trimming drops a carriage return.
    const QString text = test::first_subtitle_track(mkv);
    const qsizetype start = text.indexOf(u"}"_s, text.indexOf(u"Dialogue:"_s));
    return text.mid(start + 1, text.indexOf(u'\n', start) - start - 1).trimmed();
}

// The second argument caps the first: 4 with 2 gives 2, and 4 with 10 stays 4. A setting of 12
// comes down to 8, while zero, negative settings and a second argument of 0 all give 1, so there
// is a worker in each case.
TEST(WorkerCount, FollowsTheSettingWithinLimits) {
    EXPECT_EQ(worker_count(4, 2), 2);
    EXPECT_EQ(worker_count(4, 10), 4);
    EXPECT_EQ(worker_count(0, 5), 1);
    EXPECT_EQ(worker_count(-3, 5), 1);
    EXPECT_EQ(worker_count(12, 20), 8);
    EXPECT_EQ(worker_count(2, 0), 1);
}

// Asks for more workers than there are files, so the files may finish in any order. The checks
// therefore use the first and last message and the totals, not the order of the files' own
// messages.
TEST_F(Controller, CompleteRunAnnouncesCountsAndFinishes) {
    source.settings.var_parallel = 8;
    const QStringList files{clip(u"a.mp4"_s), clip(u"b.mp4"_s), clip(u"c.mp4"_s)};
    const auto messages = run(files);
    ASSERT_FALSE(messages.empty());
    ASSERT_EQ(event_name(messages.front()), "RunAnnouncement");
    const auto& announced = std::get<RunAnnouncement>(messages.front());
    EXPECT_EQ(announced.count, 3);
    // Tasks are numbered from 1 here, unlike RunInputs::picked, which holds positions from 0.
    EXPECT_EQ(announced.names,
              (std::map<int, QString>{{1, u"a.mp4"_s}, {2, u"b.mp4"_s}, {3, u"c.mp4"_s}}));
    // Totals count finished files, rounded down: 1 of 3 is 33, 2 of 3 is 66, 3 of 3 is 100. The
    // end of the run posts 100 once more, hence the fourth value.
    EXPECT_EQ(totals(messages), (std::vector<int>{33, 66, 100, 100}));
    EXPECT_EQ(event_name(messages.back()), "RunDone");
    for (const QString& name : {u"a.mkv"_s, u"b.mkv"_s, u"c.mkv"_s})
        EXPECT_TRUE(QFileInfo::exists(at(u"out/"_s + name))) << name.toStdString();
}

// Every file's length reaches the progress, read once: those read before the run in the
// announcement, by the task's index; each file as the run reads it.
TEST_F(Controller, TellsEveryFilesLength) {
    // Three different lengths, so that a length reported for the wrong file shows.
    const QStringList files{clip(u"a.mp4"_s, 1), clip(u"b.mp4"_s, 2), clip(u"c.mp4"_s, 3)};
    for (const ChainMode mode : {ChainMode::FixedStart, ChainMode::Chain}) {
        SCOPED_TRACE(choice_label(mode).toStdString());
        source.settings.var_mode = mode;
        const auto messages = run(files, [](RunInputs& in) {
            // Picked holds positions in files, so b and c run, as tasks 1 and 2. The known lengths
            // follow files, not picked: 1.0 belongs to a, which is not run, and 2.0 to b. The
            // announcement can therefore hold only task 1 with 2.0.
            in.picked = {1, 2};
            in.durations_s = {1.0, 2.0}; // the third is unread
            // The second pass of the loop writes to the same output names as the first and would
            // otherwise be refused.
            in.overwrite = true;
        });
        ASSERT_EQ(event_name(messages.back()), "RunDone");
        EXPECT_EQ(std::get<RunAnnouncement>(messages.front()).durations_s,
                  (std::map<int, double>{{1, 2.0}}));
        std::map<int, double> told;
        for (const ProgressMessage& m : messages)
            if (is<FileDuration>(m)) {
                const auto& length = std::get<FileDuration>(m);
                // Checked before storing, since the assignment below would hide a second message
                // for the same task.
                EXPECT_FALSE(told.contains(length.index)) << length.index;
                told[length.index] = length.seconds;
            }
        ASSERT_EQ(told.size(), 2U);
        // A container's measured length may differ from the requested one by a frame or so, hence
        // the tolerance.
        EXPECT_NEAR(told[1], 2.0, 0.1);
        EXPECT_NEAR(told[2], 3.0, 0.1);
    }
}

// Two workers must not change the clocks, which depend on list order alone. b starts at 08:00:00 +
// 2 s + 300 s = 08:05:02, and c at 08:05:02 + 1 s + 300 s = 08:10:03.
TEST_F(Controller, ChainModeProbesAndChainsTheStarts) {
    source.settings.var_mode = ChainMode::Chain;
    source.settings.var_parallel = 2;
    const QStringList files{clip(u"a.mp4"_s, 2), clip(u"b.mp4"_s, 1), clip(u"c.mp4"_s, 1)};
    const auto messages = run(files);
    EXPECT_EQ(event_name(messages.front()), "RunAnnouncement");
    EXPECT_EQ(event_name(messages.back()), "RunDone");
    EXPECT_EQ(first_event_text(at(u"out/a.mkv"_s)), u"2024-05-13 08:00:00"_s);
    EXPECT_EQ(first_event_text(at(u"out/b.mkv"_s)), u"2024-05-13 08:05:02"_s);
    EXPECT_EQ(first_event_text(at(u"out/c.mkv"_s)), u"2024-05-13 08:10:03"_s);
}

// The first file of a chain starts before the last one is read: the reading of the last file
// waits until the first is done, which would never come if the run read every file first.
TEST_F(Controller, ChainStartsTheFirstFileBeforeTheLastIsProbed) {
    source.settings.var_mode = ChainMode::Chain;
    const QStringList files{clip(u"a.mp4"_s), clip(u"b.mp4"_s), clip(u"c.mp4"_s)};
    // Links the two sides: the loop below fulfils the promise when it sees file 1 done, and the
    // probe of the last file waits for that.
    std::promise<void> first_done;
    std::future<void> first_done_seen = first_done.get_future();
    // Written inside the probe and read only after controller.wait(), so it needs no lock.
    bool waited_in_vain = false;
    BatchServices with_slow_probe = services();
    with_slow_probe.environment.probe = [&](const QString& ffprobe, const QString& video) {
        // The wait is bounded, so a run that reads all files first ends in a failed check after 30
        // seconds instead of hanging.
        if (video == files.last())
            waited_in_vain =
                first_done_seen.wait_for(std::chrono::seconds(30)) == std::future_status::timeout;
        return probe_media(ffprobe, video);
    };
    BatchController controller(with_slow_probe);
    controller.start(inputs(files));
    std::vector<ProgressMessage> seen;
    // Waits longer than the probe's 30 seconds, so the loop does not give up while the probe is
    // still blocked. A timeout ends the loop, and the check for RunDone below then fails.
    while (auto message = queue.take_for(60000)) {
        seen.push_back(*message);
        // A promise can be fulfilled once only, and a second set_value would throw; this relies on
        // file 1 being reported done a single time.
        if (is<FileDone>(*message) && std::get<FileDone>(*message).index == 1)
            first_done.set_value();
        if (is<RunDone>(*message) || is<RunError>(*message))
            break;
    }
    controller.wait();
    EXPECT_FALSE(waited_in_vain);
    ASSERT_EQ(event_name(seen.back()), "RunDone");
    // Two files of 1 s and two gaps of 300 s come before it, 602 s in all.
    EXPECT_EQ(first_event_text(at(u"out/c.mkv"_s)), u"2024-05-13 08:10:02"_s);
}

TEST_F(Controller, ChainCountsAClockFromItsFirstPicture) {
    source.settings.var_mode = ChainMode::Chain;
    // 4 s of sound, the picture from 1.72 s on: its clock runs 2.28 s.
    const QString late = at(u"src/late.mkv"_s);
    // ffmpeg does not create missing folders, and this file is made before the test's first call
    // of clip().
    QDir().mkpath(at(u"src"_s));
    // The -itsoffset option shifts only the input after it, so the picture moves to 1.72 s while
    // the sound still begins at 0. The next start is then 300 s + 2.28 s after the base, shown as
    // 08:05:02; counting the full 4 s of the file would show 08:05:04.
    ASSERT_EQ(
        test::run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=4"_s, u"-itsoffset"_s,
                          u"1.72"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                          u"color=c=blue:size=320x240:rate=10:duration=2"_s, u"-map"_s, u"1:v"_s,
                          u"-map"_s, u"0:a"_s, u"-c:v"_s, u"libx264"_s, u"-c:a"_s, u"aac"_s, late}),
        QString());
    const auto messages = run({late, clip(u"b.mp4"_s)});
    EXPECT_EQ(event_name(messages.back()), "RunDone");
    EXPECT_EQ(first_event_text(at(u"out/b.mkv"_s)), u"2024-05-13 08:05:02"_s);
}

// With two workers the slow and the broken file are under way together. The slow clip has to be
// long enough to be still encoding when the broken one fails, or the test would not show a running
// file being left to finish.
TEST_F(Controller, FailureStopsNewFilesWhileRunningOnesFinish) {
    source.settings.var_output_mode = OutputMode::BurnIn;
    source.settings.var_parallel = 2;
    const QString slow = slow_clip(u"1 slow.mp4"_s, 30);
    // Plain bytes under a video name, which cannot be read as a clip.
    test::write_file(at(u"src/2 broken.mp4"_s), QByteArray(2048, 'x'));
    const QStringList files{slow, at(u"src/2 broken.mp4"_s), clip(u"3.mp4"_s), clip(u"4.mp4"_s),
                            clip(u"5.mp4"_s)};
    const auto messages = run(files);
    const auto kinds = kinds_except_file(messages);
    // A file's failure ends the run as RunFailed. RunError stands for a run that could not be
    // carried out, such as a list with too few times, and RunDone for one without failures.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "RunError"), 0);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "RunDone"), 0);
    // The failed file is named by its index, with its reason.
    const auto failed = std::find_if(messages.begin(), messages.end(),
                                     [](const auto& m) { return is<FileFailed>(m); });
    ASSERT_NE(failed, messages.end());
    EXPECT_EQ(std::get<FileFailed>(*failed).index, 2);
    EXPECT_THAT(std::get<FileFailed>(*failed).reason.toStdString(),
                testing::StartsWith("硬字幕失败：2 broken\n"));
    EXPECT_TRUE(QFileInfo::exists(at(u"out/1 slow.mp4"_s))); // ran to its end
    // Only the slow file counts: 1 of 5 is 20. The failed file adds nothing, and the closing 100
    // of a complete run is absent.
    EXPECT_EQ(totals(messages), std::vector<int>{20});
    for (const QString& name : {u"3.mp4"_s, u"4.mp4"_s, u"5.mp4"_s})
        EXPECT_FALSE(QFileInfo::exists(at(u"out/"_s + name))) << name.toStdString();
    // The run ends with the files it never started, then its end with failures.
    ASSERT_GE(messages.size(), 2U);
    // The size check above keeps this unsigned subtraction from wrapping round.
    const ProgressMessage& not_started = messages[messages.size() - 2];
    ASSERT_EQ(event_name(not_started), "FilesNotStarted");
    // The message carries the full input paths in list order, here files 3 to 5.
    EXPECT_EQ(std::get<FilesNotStarted>(not_started).files, files.mid(2));
    EXPECT_EQ(event_name(messages.back()), "RunFailed");
}

// With 出错后继续 a broken file fails alone: every other file is written, and the run still ends
// with failures.
TEST_F(Controller, KeepingOnAfterAFailureProcessesTheOtherFiles) {
    // One worker takes the files in turn, so the broken file has failed before the third is begun;
    // the third output then proves that the run went on.
    source.settings.var_output_mode = OutputMode::BurnIn;
    source.settings.var_parallel = 1;
    source.settings.var_continue_on_error = true;
    test::write_file(at(u"src/2 broken.mp4"_s), QByteArray(2048, 'x'));
    const QStringList files{clip(u"1.mp4"_s), at(u"src/2 broken.mp4"_s), clip(u"3.mp4"_s)};
    const auto messages = run(files);
    const auto kinds = kinds_except_file(messages);
    // Two done and one failed make up all three files, so none is left to be reported as not
    // started.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "FileDone"), 2);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "FileFailed"), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "FilesNotStarted"), 0);
    EXPECT_EQ(kinds.back(), "RunFailed");
    EXPECT_TRUE(QFileInfo::exists(at(u"out/1.mp4"_s)));
    EXPECT_TRUE(QFileInfo::exists(at(u"out/3.mp4"_s)));
}

// An output name taken when the file is done (by another run into the folder, say) stays as it
// is, and the file fails with a word why; a run that may overwrite replaces it.
TEST_F(Controller, AnOutputNameTakenMeanwhileIsNeverReplacedUnasked) {
    source.settings.var_output_mode = OutputMode::BurnIn;
    const QStringList files{clip(u"a.mp4"_s)};
    // Burn-in writes an MP4 under the clip's own name, so this file occupies exactly the name the
    // run will want.
    test::write_file(at(u"out/a.mp4"_s), "the other run's output");
    const auto refused = run(files);
    ASSERT_EQ(event_name(refused.back()), "RunFailed");
    const auto failed = std::find_if(refused.begin(), refused.end(),
                                     [](const auto& m) { return is<FileFailed>(m); });
    ASSERT_NE(failed, refused.end());
    EXPECT_THAT(std::get<FileFailed>(*failed).reason.toStdString(),
                testing::HasSubstr("输出文件已存在，未覆盖"));
    EXPECT_EQ(test::read_file(at(u"out/a.mp4"_s)), QByteArray("the other run's output"));
    // The refused run must not leave its own result beside the old file under some other name.
    EXPECT_EQ(QDir(at(u"out"_s)).entryList(QDir::Files), QStringList{u"a.mp4"_s});

    const auto replaced = run(files, [](RunInputs& in) { in.overwrite = true; });
    EXPECT_EQ(event_name(replaced.back()), "RunDone");
    // The text put there before has 22 bytes, so a size above 1000 shows that a video took its
    // place.
    EXPECT_GT(QFileInfo(at(u"out/a.mp4"_s)).size(), 1000);
}

// A name that is not UTF-8 (GBK, from a Windows archive) is processed, not dropped: its output
// is named as the list shows it, with replacement characters.
TEST_F(Controller, NamesThatAreNotUtf8AreProcessed) {
    // With the folder structure kept, the folder's unreadable name has to pass into the output
    // path too, not just the file's name.
    source.settings.var_output_mode = OutputMode::BurnIn;
    source.settings.var_keep_structure = true;
    // Made under a plain name first and then moved with the system calls below, which take the raw
    // bytes.
    const QString made = clip(u"plain.mp4"_s);
    const QByteArray gbk = QByteArray("\xc6\xac\xb6\xce"); // "片段" in GBK
    const QString raw_folder = at(u"src/"_s) + decode_file_name(gbk);
    // The decoded text carries the raw bytes through a QString, and encode_file_name() turns it
    // back into the bytes on disk. QFile::encodeName() serves only for the plain name.
    const QString raw = raw_folder + u"/"_s + decode_file_name(gbk + ".mp4");
    ASSERT_EQ(::mkdir(encode_file_name(raw_folder).constData(), 0700), 0);
    ASSERT_EQ(::rename(QFile::encodeName(made).constData(), encode_file_name(raw).constData()), 0);
    const QStringList files{raw, clip(u"b.mp4"_s)};
    const auto messages = run(files);
    ASSERT_EQ(event_name(messages.back()), "RunDone");
    const QString shown = display_path(decode_file_name(gbk));
    // Folder and file both appear under their display form, which is valid text that Qt can look
    // up.
    EXPECT_TRUE(QFileInfo::exists(at(u"out/"_s) + shown + u"/"_s + shown + u".mp4"_s));
    EXPECT_TRUE(QFileInfo::exists(at(u"out/b.mp4"_s)));
    EXPECT_EQ(std::get<RunAnnouncement>(messages.front()).names.at(1), shown + u".mp4"_s);
    // The links the run opened the file by went with its private folder.
    EXPECT_EQ(QDir(at(u"tmp"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // Qt cannot remove what it cannot name.
    ::unlink(encode_file_name(raw).constData());
    ::rmdir(encode_file_name(raw_folder).constData());
}

// The long clip leaves time to stop in the middle, and one worker keeps the second file from
// starting before the stop.
TEST_F(Controller, CancelEndsWithCanceledOnly) {
    source.settings.var_output_mode = OutputMode::BurnIn;
    source.settings.var_parallel = 1;
    const QStringList files{slow_clip(u"long.mp4"_s, 60), clip(u"next.mp4"_s)};
    BatchController controller(services());
    controller.start(inputs(files));
    std::vector<ProgressMessage> seen;
    while (true) {
        // Each wait is bounded, so a run that falls silent fails the test instead of blocking it.
        const auto message = queue.take_for(20000);
        ASSERT_TRUE(message.has_value());
        seen.push_back(*message);
        // A percentage above 0 shows that the encoding is under way, so the stop hits a working
        // ffmpeg and not a run that is still preparing.
        if (is<FileProgress>(*message) && std::get<FileProgress>(*message).percent > 0)
            break;
    }
    stop.set();
    controller.wait();
    // The messages taken before the stop and those posted after it are joined, so that the whole
    // sequence can be checked.
    for (const ProgressMessage& m : drain())
        seen.push_back(m);
    const auto kinds = kinds_except_file(seen);
    // The exact list also rules out a total, a failed file and a list of files not started: a stop
    // by the user is reported as none of these.
    EXPECT_EQ(kinds, (std::vector<std::string>{"RunAnnouncement", "RunCanceled"}));
    // The output of the interrupted file must not stay behind.
    EXPECT_EQ(QDir(at(u"out"_s)).entryList(QDir::Files), QStringList());
}

// A TXT list without a time for every file is no run: the files past its end are never
// skipped in silence.
TEST_F(Controller, TxtModeWithoutTimesIsRefused) {
    source.settings.var_mode = ChainMode::TxtList;
    // The path does not exist. The single RunError about the count shows that the times are
    // checked against the files before a file is opened or the run announced.
    const auto messages = run({at(u"src/never-read.mp4"_s)});
    ASSERT_EQ(kinds_except_file(messages), (std::vector<std::string>{"RunError"}));
    EXPECT_EQ(std::get<RunError>(messages[0]).text, u"TXT 只有 0 个时间，但有 1 个视频。"_s);
}

// Two times for three files are enough, because only the picked files need one. b, at position 1,
// gets the second time.
TEST_F(Controller, TxtModeProcessesOnlyThePickedFiles) {
    source.settings.var_mode = ChainMode::TxtList;
    const QStringList files{clip(u"a.mp4"_s), clip(u"b.mp4"_s), clip(u"c.mp4"_s)};
    const auto messages = run(files, [](RunInputs& in) {
        in.txt_instants = {dtparse(u"2023-01-02 03:04:05"_s), dtparse(u"2023-01-02 04:00:00"_s)};
        in.picked = {0, 1};
    });
    EXPECT_EQ(std::get<RunAnnouncement>(messages.front()).count, 2);
    EXPECT_EQ(first_event_text(at(u"out/b.mkv"_s)), u"2023-01-02 04:00:00"_s);
    EXPECT_FALSE(QFileInfo::exists(at(u"out/c.mkv"_s)));
}

TEST_F(Controller, AStartPastTheCalendarFailsItsFile) {
    source.settings.var_mode = ChainMode::Chain;
    const QStringList files{clip(u"a.mp4"_s), clip(u"b.mp4"_s)};
    const auto messages = run(files, [](RunInputs& in) {
        // The second start is 23:58:00 + 1 s + 300 s, which is 00:03:01 in year 10000, while the
        // first file ends at 23:58:01 and still fits.
        in.base = dtparse(u"9999-12-31 23:58:00"_s); // the second start leaves the calendar
    });
    // The first file keeps its clock; the second fails with the reason, and the run says so.
    const auto kinds = kinds_except_file(messages);
    EXPECT_EQ(kinds.back(), "RunFailed");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "FileDone"), 1);
    const auto failed = std::find_if(messages.begin(), messages.end(),
                                     [](const auto& m) { return is<FileFailed>(m); });
    ASSERT_NE(failed, messages.end());
    EXPECT_EQ(std::get<FileFailed>(*failed).index, 2);
    EXPECT_FALSE(std::get<FileFailed>(*failed).reason.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(at(u"out/a.mkv"_s)));
    EXPECT_FALSE(QFileInfo::exists(at(u"out/b.mkv"_s)));
}

// The 60-second clip keeps the first run busy while the other clip is made and the second start is
// tried.
TEST_F(Controller, RefusesANewRunWhileTheLastOneWorks) {
    source.settings.var_output_mode = OutputMode::BurnIn;
    BatchController controller(services());
    controller.start(inputs({slow_clip(u"long.mp4"_s, 60)}));
    EXPECT_TRUE(controller.busy());
    // The refusal comes as an exception from start() itself, not as a message, and the run under
    // way keeps working.
    EXPECT_THROW(controller.start(inputs({clip(u"other.mp4"_s)})), RunRefused);
    // Stopping saves encoding the whole clip; once wait() returns, the controller is free for
    // another run.
    stop.set();
    controller.wait();
    EXPECT_FALSE(controller.busy());
    EXPECT_NO_THROW(controller.start(inputs({clip(u"other.mp4"_s)})));
    EXPECT_FALSE(stop.is_set()); // a new run clears the stop request
    controller.wait();
}

// Two runs at once, as from two terminals: each keeps its own subtitle files, and neither leaves
// a folder behind.
TEST_F(Controller, TwoRunsAtOnceKeepTheirOwnClocks) {
    // Both runs have two workers and use the same input names and the same temporary folder, so
    // subtitle files shared by name would collide.
    source.settings.var_parallel = 2;
    const QStringList files{clip(u"a.mp4"_s), clip(u"b.mp4"_s), clip(u"c.mp4"_s)};
    test::FixedSource other_source;
    other_source.settings = source.settings;
    MessageQueue other_queue;
    Flag other_stop;
    QDir().mkpath(at(u"other"_s));

    BatchController first(services());
    // Starts from the same services and replaces the three pointers, leaving the temporary folder
    // as the one thing both runs write to.
    BatchServices other = services();
    other.settings = &other_source;
    other.queue = &other_queue;
    other.stop = &other_stop;
    BatchController second(other);
    RunInputs second_inputs = inputs(files);
    second_inputs.outdir = at(u"other"_s);
    // A base years away from the first run's makes a swapped subtitle file obvious in the stamps.
    second_inputs.base = dtparse(u"2030-01-01 00:00:00"_s);
    first.start(inputs(files));
    second.start(second_inputs);
    first.wait();
    second.wait();

    // In fixed-start mode each of a run's files begins at that run's base, so one expected text
    // serves for all three.
    for (const QString& name : {u"a.mkv"_s, u"b.mkv"_s, u"c.mkv"_s}) {
        EXPECT_EQ(first_event_text(at(u"out/"_s + name)), u"2024-05-13 08:00:00"_s);
        EXPECT_EQ(first_event_text(at(u"other/"_s + name)), u"2030-01-01 00:00:00"_s);
    }
    // Hidden entries are listed too, so that a leftover folder beginning with a dot is found.
    EXPECT_EQ(QDir(at(u"tmp"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

// A machine of 1200 MB and 4 cores: at the 25 % share, 300 MB for the files under way, room for
// two burn-ins of a 320x240 clip (about 120 MB each), none for one of 1280x720 (about 345 MB).
class SmallMachine : public Controller {
protected:
    // The base version has to run first: it makes the folders and sets soft subtitles, which the
    // next line replaces.
    void SetUp() override {
        Controller::SetUp();
        source.settings.var_output_mode = OutputMode::BurnIn;
    }
    // The machine is given as bytes of memory and number of cores. The inherited run() uses
    // services() without it, so the tests here go through run_small() or these services.
    BatchServices small_services() {
        BatchServices small = services();
        small.environment.machine = {1200LL * 1024 * 1024, 4};
        return small;
    }
    std::vector<ProgressMessage> run_small(const QStringList& files) {
        BatchController controller(small_services());
        controller.start(inputs(files));
        controller.wait();
        return drain();
    }
};

// The share of a 1200 MB machine is 300 MB at 25 %, below the 345 MB estimated for 1280x720.
// var_continue_on_error is not switched on here, yet the small file is still expected to be
// written.
TEST_F(SmallMachine, AFileTooLargeForItsShareIsRefusedByNameAndTheOthersRun) {
    const QString large = slow_clip(u"large.mp4"_s, 1);
    const QString small = clip(u"small.mp4"_s);
    const std::vector<ProgressMessage> messages = run_small({large, small});
    const auto refused = std::find_if(messages.begin(), messages.end(),
                                      [](const auto& m) { return is<FileFailed>(m); });
    ASSERT_NE(refused, messages.end());
    EXPECT_EQ(std::get<FileFailed>(*refused).index, 1);
    EXPECT_EQ(std::get<FileFailed>(*refused).reason,
              u"文件 large 的画面为 1280×720，处理时估计需要约 345 MB 内存，超过本机内存（1.2 GB）"
              "的 25%，未处理。设置 memory_share_percent 可提高这一比例（最高 90）。"_s);
    EXPECT_EQ(kinds_except_file(messages).back(), "RunFailed");
    EXPECT_FALSE(QFileInfo::exists(at(u"out/large.mp4"_s)));
    EXPECT_TRUE(QFileInfo::exists(at(u"out/small.mp4"_s)));

    // A larger share takes it.
    source.settings.var_memory_share_percent = 50;
    QFile::remove(at(u"out/small.mp4"_s));
    EXPECT_EQ(kinds_except_file(run_small({large})).back(), "RunDone");
    EXPECT_TRUE(QFileInfo::exists(at(u"out/large.mp4"_s)));
}

// parallel=4 asks for four at once; three quarters of the machine's memory hold two of these
// burn-ins (each about 121 MB, within its share of 40%). Each burn-in's ffmpeg notes how many run
// beside it, and waits a little for a second one, so that two that may run together do.
TEST_F(SmallMachine, NoMoreFilesRunAtOnceThanTheirMemoryAllows) {
    source.settings.var_parallel = 4;
    // The machine below has 346 MB. A share of 40 % is about 138 MB, enough for one file of 121
    // MB; 25 % would be about 86 MB and refuse them all. Three quarters are about 259 MB: two
    // files need 242 MB and fit, three need 363 MB and don't.
    source.settings.var_memory_share_percent = 40;
    const QString running = at(u"running"_s);
    const QString log = at(u"counts.log"_s);
    QDir().mkpath(running);
    const QString ffmpeg = at(u"bin/ffmpeg"_s);
    // The script makes a folder named after its own process id and counts the folders to learn how
    // many run. It waits at most 100 times 0.1 s for a second one, then calls the real ffmpeg from
    // the PATH. The exit code is saved before rmdir, whose own status would otherwise replace it.
    test::write_file(ffmpeg, "#!/bin/sh\nrun='" + QFile::encodeName(running) + "'\nlog='" +
                                 QFile::encodeName(log) +
                                 "'\nmkdir \"$run/$$\"\nls \"$run\" | wc -l >> \"$log\"\n"
                                 "i=0\nwhile [ $(ls \"$run\" | wc -l) -lt 2 ] && [ $i -lt 100 ]; "
                                 "do sleep 0.1; i=$((i+1)); done\n"
                                 "ls \"$run\" | wc -l >> \"$log\"\n"
                                 "ffmpeg \"$@\"; code=$?\nrmdir \"$run/$$\"\nexit $code\n");
    // A written file is not executable by itself, and the controller has to start this one as a
    // program.
    QFile(ffmpeg).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QStringList files;
    for (const QString& name : {u"a.mp4"_s, u"b.mp4"_s, u"c.mp4"_s, u"d.mp4"_s})
        files << clip(name);
    BatchServices small = small_services();
    // Replaces the 1200 MB machine, on which more than two of these files would fit at once.
    small.environment.machine = {346LL * 1024 * 1024, 4};
    small.environment.tools.ffmpeg = ffmpeg;
    BatchController controller(small);
    controller.start(inputs(files));
    controller.wait();
    EXPECT_EQ(kinds_except_file(drain()).back(), "RunDone");

    QList<int> counts;
    // The last line end leaves an empty piece after the split, and some versions of wc pad the
    // number with spaces.
    for (const QByteArray& line : test::read_file(log).split('\n'))
        if (!line.trimmed().isEmpty())
            counts << line.trimmed().toInt();
    ASSERT_EQ(counts.size(), 8); // two notes from each file's ffmpeg
    // Checked for equality: a maximum of 1 would mean that files never ran together, and 3 or more
    // that the memory limit was passed.
    EXPECT_EQ(*std::max_element(counts.begin(), counts.end()), 2);
}

} // namespace
