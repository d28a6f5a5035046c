#include "app_fixture.h"

#include "batch/batch_fixture.h"
#include "gui/file_table_model.h"
#include "gui/file_table_view.h"
#include "gui/input_list_block.h"
#include "gui/lower_blocks.h"
#include "gui/preview/preview_session.h"
#include "gui/run/window_run.h"
#include "support/media_clips.h"
#include "support/raw_names.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace korvel::test {
namespace {

// The ffmpeg processes this test program has started and that still run.
int ffmpeg_children() {
    int count = 0;
    // Only direct children count, since a process's parent is compared with this pid. A child that
    // has ended but was not yet waited for still has its entry, so a result of 0 also means the
    // ended ones were reaped.
    const QString me = QString::number(getpid());
    for (const QString& pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile stat(u"/proc/"_s + pid + u"/stat"_s);
        // Some folders in /proc belong to no process, and a process can end between the listing
        // and this open; both are passed over.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(stat.readAll());
        // "pid (comm) state ppid ..."
        const qsizetype close = text.lastIndexOf(u')');
        // The name may itself hold spaces or parentheses, so the split begins two characters after
        // the last ")". "41 (ffmpeg) S 7 ..." gives "S", "7" and so on, which makes rest[1] the
        // parent's pid. An empty text gives a single part, which the size check below turns away.
        const QStringList rest = text.mid(close + 2).split(u' ');
        if (text.contains(u"(ffmpeg)"_s) && rest.size() > 1 && rest[1] == me)
            ++count;
    }
    return count;
}

class WindowRunTest : public WindowTest {
protected:
    // Must stay above opened_log: members are initialised in the order they are declared, and that
    // path is built from this folder. The folder and all the clips and outputs in it are removed
    // with the test object.
    QTemporaryDir work;
    QString opened_log = work.filePath(u"opened.txt"_s);

    void start_with_tools() {
        AppStartup startup = startup_with_tools();
        // A stand-in file manager that notes the folder it is asked to open.
        const QString opener = work.filePath(u"fake-open"_s);
        // The script finds its log beside itself, through its own path, so it writes to the file
        // opened_log names. It appends, so opening the folder twice would leave two lines and fail
        // a test that compares the whole log.
        write_file(opener,
                   "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened.txt\"\n");
        // The file was written as plain data and could not be launched without the execute right.
        // The call replaces the whole set of rights, so reading and writing are named as well.
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        startup.folder_opener = {opener};
        start_accepted(startup);
        app->settings().var_outdir.set(out());
        // A fixed start makes the stamps predictable; the test of the typed start looks for this
        // very text in the first file's subtitles.
        app->settings().var_start.set(u"2024-05-13 08:00:00"_s);
    }

    QString out() const { return work.filePath(u"out"_s); }
    QString clip(const QString& name, double seconds = 1) {
        const QString path = work.filePath(u"src/"_s + name);
        QDir().mkpath(work.filePath(u"src"_s));
        EXPECT_EQ(make_blue_clip(path, seconds, true, {u"-c:v"_s, u"libx264"_s}), QString());
        return path;
    }
    // A clip whose header (written first) reads as a video but whose pictures were cut off near
    // their start (the card was pulled): it is planned like any other and fails when encoded.
    QString cut_off(const QString& name) {
        const QString path = work.filePath(u"src/"_s + name);
        QDir().mkpath(work.filePath(u"src"_s));
        EXPECT_EQ(make_blue_clip(path, 2, false,
                                 {u"-c:v"_s, u"libx264"_s, u"-movflags"_s, u"+faststart"_s}),
                  QString());
        EXPECT_TRUE(QFile::resize(path, QFileInfo(path).size() * 55 / 100));
        return path;
    }
    QString slow(const QString& name, double seconds) {
        const QString path = work.filePath(u"src/"_s + name);
        QDir().mkpath(work.filePath(u"src"_s));
        EXPECT_EQ(make_slow_clip(path, seconds), QString());
        return path;
    }

    // The setting holds the label shown to the user, not the enum value, so the mode is turned
    // into its label first.
    void set_mode(OutputMode mode) { app->settings().var_output_mode.set(choice_label(mode)); }
    QPushButton* run_button() const { return window.findChild<RunBlock*>()->btn_run; }
    QPushButton* cancel_button() const { return window.findChild<RunBlock*>()->btn_cancel; }
    // Compares only the start of "kind|title|text", for boxes whose text ends in output that
    // varies. Unlike take_shown it leaves the list as it is, so a later wait for a box would end
    // at once.
    bool box_shown(const QString& kind_title_text_start) const {
        for (const Shown& s : dialogs.shown)
            if ((s.kind + u'|' + s.title + u'|' + s.text).startsWith(kind_title_text_start))
                return true;
        return false;
    }
    // The state column's text on the file's row.
    QString state_of(const QString& path) const {
        const FileTableView* table = window.findChild<FileTableView*>();
        const int row = table->row_of(path);
        // A file that is not in the table gives "?", which equals none of the states the tests
        // expect, so a lost row fails the comparison instead of reading a wrong cell.
        return row < 0 ? u"?"_s
                       : table->model()
                             ->index(row, static_cast<int>(FileColumn::State))
                             .data()
                             .toString();
    }
    // Whether the file's row shows it started ("处理中 0%" or later).
    bool running(const QString& path) const { return state_of(path).startsWith(u"处理中 "_s); }
    // Whether the file's row shows it under way past its start ("处理中 12%").
    bool under_way(const QString& path) const {
        // Read once, so both conditions judge the same text. "处理中 12%" passes; "处理中 0%", "等待" and
        // "完成" do not. A file that ends between two looks is therefore missed, which is why the
        // tests that wait on this use long, slow clips.
        const QString state = state_of(path);
        return state.startsWith(u"处理中 "_s) && state != u"处理中 0%"_s;
    }
    ProgressBlock* progress() const { return window.findChild<ProgressBlock*>(); }
    QStringList files_in(const QString& folder) const {
        // Hidden files are listed too, so a partial output under a dotted name would also show up
        // in the comparisons. The order by name keeps those comparisons stable, and a folder that
        // does not exist gives an empty list.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

struct ModeCase {
    OutputMode mode;
    const char* extension;
    const char* stamp_codec; // of the first subtitle track; "" when burned in
    friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.extension; }
};

class WindowRunModes : public WindowRunTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(WindowRunModes, TwoFilesRunToTheEndAndTheFolderOpens) {
    start_with_tools();
    const ModeCase& c = GetParam();
    set_mode(c.mode);
    const QStringList files{clip(u"a.mp4"_s), clip(u"b.mp4"_s)};
    ASSERT_TRUE(app->inputs().add(files));
    app->settings().var_outdir.set(out()); // adding files set it automatically
    run_button()->click();
    // Looked at straight after the click, with no wait: the buttons must have changed over by the
    // time click returns, so that a second click cannot start another run.
    EXPECT_FALSE(run_button()->isEnabled());
    EXPECT_TRUE(cancel_button()->isEnabled());
    ASSERT_TRUE(wait_for([&] { return !dialogs.shown.empty(); }));
    // Comparing the whole list also shows that the run ended with one box and asked nothing on the
    // way.
    EXPECT_EQ(dialogs.take_shown(), QStringList{u"info|完成|全部处理完成！"_s});
    EXPECT_TRUE(run_button()->isEnabled());
    EXPECT_FALSE(cancel_button()->isEnabled());
    EXPECT_EQ(window.findChild<ProgressBlock*>()->lbl_total->text(), u"总进度：100%"_s);
    EXPECT_EQ(window.findChild<ProgressBlock*>()->prog_total->value(), 100);
    EXPECT_EQ(window.findChild<ProgressBlock*>()->lbl_time_left->text(), QString());
    for (const QString& name : {u"a"_s, u"b"_s}) {
        const QString output = out() + u'/' + name + QString::fromLatin1(c.extension);
        // An empty stamp_codec stands for a stamp drawn into the picture, so the output then has
        // just its video and audio streams; otherwise a subtitle stream follows them.
        EXPECT_EQ(probe_entries(output, u"stream=codec_type"_s),
                  QString::fromLatin1(c.stamp_codec).isEmpty() ? u"video\naudio"_s
                                                               : u"video\naudio\nsubtitle"_s)
            << output.toStdString();
        EXPECT_EQ(state_of(work.filePath(u"src/"_s + name + u".mp4"_s)), u"完成"_s);
    }
    // The whole log is compared: one line, so the folder was opened once, and by its absolute
    // path.
    EXPECT_EQ(read_file(opened_log), QDir(out()).absolutePath().toUtf8() + '\n');
    EXPECT_EQ(window.findChild<FileTableView*>()->entries().value(0), files[0]); // the path stays
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowRunModes,
                         testing::Values(ModeCase{OutputMode::SoftSubtitle, ".mkv", "ass"},
                                         ModeCase{OutputMode::BurnIn, ".mp4", ""}));

// Files that run side by side each show their own state in the list, and the line under the
// total speaks of the run as a whole. The run weighs each file by the length the list read.
TEST_F(WindowRunTest, EachFileShowsItsStateAndTheLabelTheWholeRun) {
    start_with_tools();
    set_mode(OutputMode::BurnIn);
    // Its starts need no reading: a file is read when its worker takes it.
    app->settings().var_mode.set(choice_label(ChainMode::FixedStart));
    // Two workers for three files: the first two run side by side and the third has to wait, which
    // gives the states checked below.
    app->settings().var_parallel.set(u"2"_s);
    // Long enough that each shows a percent before the other ends on a fast machine.
    const QString long_one = slow(u"1 long.mp4"_s, 12);  // 1280 x 720
    const QString other = slow(u"2 other.mp4"_s, 8);     // 1280 x 720
    const QString short_one = clip(u"3 short.mp4"_s, 1); // 320 x 240
    const QStringList files{long_one, other, short_one};
    ASSERT_TRUE(app->inputs().add(files));
    // The run must not start before the list has read every file, or the waiting file's length
    // checked below might not be known yet.
    ASSERT_TRUE(wait_for([&] {
        return std::all_of(files.begin(), files.end(),
                           [&](const QString& file) { return app->inputs().read(file); });
    }));
    app->settings().var_outdir.set(out());
    EXPECT_EQ(progress()->lbl_run->text(), QString());
    run_button()->click();
    // The rows, the label and the time left change together, as each of the run's messages comes.
    ASSERT_TRUE(wait_for([&] { return running(long_one) && running(other); }));
    EXPECT_EQ(state_of(short_one), u"等待"_s);
    EXPECT_EQ(progress()->lbl_run->text(), u"0/3 完成，2 个进行中"_s);
    // The long file is the last to end: its first percent comes while the run is under way.
    ASSERT_TRUE(wait_for([&] { return under_way(long_one); }));
    EXPECT_THAT(progress()->lbl_time_left->text().toStdString(), testing::StartsWith("剩余约 "));
    // The waiting file's length is the one the list read: no worker has read it yet.
    const std::optional<double> waiting_s = app->run().display().tally().file_duration(3);
    // Stops the test when there is no length, because reading the value of an empty optional below
    // would be undefined.
    ASSERT_TRUE(waiting_s.has_value());
    EXPECT_NEAR(*waiting_s, 1.0, 0.1);

    ASSERT_TRUE(wait_for([&] { return !dialogs.shown.empty(); }));
    EXPECT_EQ(dialogs.take_shown(), QStringList{u"info|完成|全部处理完成！"_s});
    EXPECT_EQ(progress()->lbl_run->text(), u"3/3 完成"_s);
    EXPECT_EQ(progress()->lbl_total->text(), u"总进度：100%"_s);
    EXPECT_EQ(progress()->lbl_time_left->text(), QString());
    for (const QString& file : files)
        EXPECT_EQ(state_of(file), u"完成"_s) << file.toStdString();
}

// Three GBK names, two Latin-1 names and an emoji in one folder: every one is a row of its own,
// the run stamps them all, and each has its output under the name its row shows.
TEST_F(WindowRunTest, FilesWhoseNamesAreNotUtf8AllRunToTheEnd) {
    start_with_tools();
    set_mode(OutputMode::BurnIn);
    RawNamedFiles raw;
    QStringList outputs;
    for (const ForeignName& name : FOREIGN_NAMES) {
        raw.rename(clip(u"made.mp4"_s), work.filePath(u"src"_s), name.bytes + ".mp4");
        outputs << name.shown + u".mp4"_s;
    }
    clip(u"行车📷.mp4"_s);
    outputs << u"行车📷.mp4"_s;
    ASSERT_TRUE(app->inputs().add({work.filePath(u"src"_s)}));
    const QStringList files = app->inputs().entries();
    ASSERT_EQ(files.size(), 6);
    app->settings().var_outdir.set(out());
    run_button()->click();
    ASSERT_TRUE(wait_for([&] { return !dialogs.shown.empty(); }));
    EXPECT_EQ(dialogs.take_shown(), QStringList{u"info|完成|全部处理完成！"_s});
    outputs.sort();
    EXPECT_EQ(files_in(out()), outputs);
    for (const QString& file : files)
        EXPECT_EQ(state_of(display_path(file)), u"完成"_s) << display_path(file).toStdString();
}

// One way to make a run impossible. prepare gets the started app and the path of a file made for
// the test, and decides itself whether to add it; text is the exact message the error box must
// then show.
struct RefusalCase {
    const char* what;
    std::function<void(App&, const QString& video)> prepare;
    QString text;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }
};

class WindowRunRefusals : public WindowRunTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(WindowRunRefusals, ShowTheirBoxAndStartNothing) {
    start_with_tools();
    const QString video = touch(u"v.mp4"_s);
    GetParam().prepare(*app, video);
    run_button()->click();
    // Taken straight after the click without waiting, so the refusal must come within the click
    // itself. The whole list is compared, so one mistake gives one box.
    EXPECT_EQ(dialogs.take_shown(), QStringList{u"error|错误|"_s + GetParam().text});
    EXPECT_TRUE(run_button()->isEnabled());
    EXPECT_FALSE(app->run().busy());
}

INSTANTIATE_TEST_SUITE_P(
    Checks, WindowRunRefusals,
    testing::Values(RefusalCase{"no videos", [](App&, const QString&) {},
                                u"请先添加要处理的视频文件。"_s},
                    RefusalCase{"blank output folder",
                                [](App& app, const QString& video) {
                                    app.inputs().add({video});
                                    // Must come after the add, which fills in an output folder by
                                    // itself. Three spaces rather than an empty text check that
                                    // blanks do not pass as a folder name.
                                    app.settings().var_outdir.set(u"   "_s);
                                },
                                u"请先指定输出文件夹。"_s},
                    RefusalCase{"bad start",
                                [](App& app, const QString& video) {
                                    app.inputs().add({video});
                                    app.settings().var_start.set(u"tomorrow"_s);
                                },
                                u"起始时间格式不正确。"_s},
                    RefusalCase{"bad gap",
                                [](App& app, const QString& video) {
                                    app.inputs().add({video});
                                    // Two parts where three are asked for, so the text is refused
                                    // instead of being taken as minutes and seconds.
                                    app.settings().var_gap.set(u"00:05"_s);
                                },
                                u"间隔格式应为 HH:MM:SS"_s},
                    RefusalCase{"TXT mode without a TXT file",
                                [](App& app, const QString& video) {
                                    app.inputs().add({video});
                                    app.settings().var_mode.set(choice_label(ChainMode::TxtList));
                                    app.settings().var_txt.set(QString());
                                },
                                u"已选择 TXT 模式，但未提供有效 TXT 文件。"_s}));

TEST_F(WindowRunTest, CancelInTheMiddleOfASlowBurnIn) {
    start_with_tools();
    set_mode(OutputMode::BurnIn);
    // With one worker the second file is still waiting when the first is cancelled, so no output
    // of its own can be in the folder at the end.
    app->settings().var_parallel.set(u"1"_s);
    const QString long_one = slow(u"long.mp4"_s, 60);
    ASSERT_TRUE(app->inputs().add({long_one, clip(u"next.mp4"_s)}));
    app->settings().var_outdir.set(out());
    run_button()->click();
    // Waits for a percent above 0, so the cancel lands in the middle of the encoding and the time
    // left has something to be worked out from.
    ASSERT_TRUE(wait_for([&] { return under_way(long_one); }));
    EXPECT_THAT(window.findChild<ProgressBlock*>()->lbl_time_left->text().toStdString(),
                testing::StartsWith("剩余约 "));
    cancel_button()->click();
    ASSERT_TRUE(wait_for([&] { return !dialogs.shown.empty(); }));
    EXPECT_EQ(dialogs.take_shown(), QStringList{u"info|已取消|处理已被用户取消。"_s});
    EXPECT_TRUE(run_button()->isEnabled());
    // The cancelled file's partial output must be gone by the time the box shows, and so must its
    // ffmpeg process, checked next.
    EXPECT_EQ(files_in(out()), QStringList());
    EXPECT_EQ(ffmpeg_children(), 0);
    EXPECT_EQ(state_of(long_one), u"已取消"_s);
    // The log is created by the first call of the fake opener, so its absence means the folder was
    // not opened after a cancel.
    EXPECT_FALSE(QFile::exists(opened_log));
}

// A failure stops new files; the run ends with its summary, in a box and in the progress area,
// and 重试失败项 runs only the failed and unstarted files.
TEST_F(WindowRunTest, AFailedRunEndsWithItsSummaryAndRetriesWhatFailed) {
    start_with_tools();
    set_mode(OutputMode::BurnIn);
    app->settings().var_parallel.set(u"2"_s);
    const QString good = slow(u"1 good.mp4"_s, 6);
    const QString broken = cut_off(u"2 broken.mp4"_s);
    const QString never = clip(u"3 never.mp4"_s);
    ASSERT_TRUE(app->inputs().add({good, broken, never}));
    app->settings().var_outdir.set(out());
    QPushButton* retry = window.findChild<RunBlock*>()->btn_retry;
    EXPECT_FALSE(retry->isEnabled());
    run_button()->click();
    ASSERT_TRUE(wait_for([&] { return !dialogs.shown.empty(); }));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // The box comes when the file under way has ended, not at the failure.
    EXPECT_FALSE(app->run().busy());
    EXPECT_EQ(dialogs.shown[0].title, u"处理未全部完成"_s);
    EXPECT_THAT(dialogs.shown[0].text.toStdString(),
                testing::StartsWith("完成 1 个，失败 1 个，未开始 1 个（共 3 个）\n\n失败的文件：\n"
                                    "[2/3] 2 broken.mp4：硬字幕失败：2 broken\n"
                                    "--- ffmpeg 输出尾部 ---\n"));
    EXPECT_THAT(dialogs.shown[0].text.toStdString(),
                testing::EndsWith("未开始处理的文件：\n  " + never.toStdString() + "\n"));
    EXPECT_EQ(window.findChild<ProgressBlock*>()->lbl_summary->text(),
              u"上次处理：完成 1 个，失败 1 个，未开始 1 个（共 3 个）"_s);
    EXPECT_TRUE(run_button()->isEnabled());
    EXPECT_EQ(state_of(good), u"完成"_s);
    EXPECT_EQ(state_of(broken), u"失败"_s);
    EXPECT_EQ(state_of(never), u"未开始"_s);
    EXPECT_EQ(files_in(out()), QStringList{u"1 good.mp4"_s});
    ASSERT_TRUE(retry->isEnabled());

    // Mended, the two files run again and the one that was done is left alone.
    dialogs.shown.clear();
    ASSERT_EQ(make_blue_clip(broken, 1, true, {u"-c:v"_s, u"libx264"_s}), QString());
    const QDateTime good_written = QFileInfo(out() + u"/1 good.mp4"_s).lastModified();
    retry->click();
    EXPECT_FALSE(retry->isEnabled());
    ASSERT_TRUE(wait_for([&] { return !dialogs.shown.empty(); }));
    EXPECT_EQ(dialogs.take_shown(), QStringList{u"info|完成|全部处理完成！"_s});
    EXPECT_EQ(files_in(out()), (QStringList{u"1 good.mp4"_s, u"2 broken.mp4"_s, u"3 never.mp4"_s}));
    EXPECT_EQ(QFileInfo(out() + u"/1 good.mp4"_s).lastModified(), good_written);
    EXPECT_EQ(state_of(good), u"完成"_s);
    EXPECT_EQ(state_of(broken), u"完成"_s);
    EXPECT_EQ(window.findChild<ProgressBlock*>()->lbl_summary->text(),
              u"上次处理：完成 2 个，失败 0 个，未开始 0 个（共 2 个）"_s);
    EXPECT_FALSE(retry->isEnabled());
}

// With 出错后继续 checked, the files after a broken one are processed too.
TEST_F(WindowRunTest, KeepGoingAfterAFailureProcessesTheRest) {
    start_with_tools();
    set_mode(OutputMode::BurnIn);
    app->settings().var_parallel.set(u"1"_s);
    const QString broken = cut_off(u"1 broken.mp4"_s);
    ASSERT_TRUE(app->inputs().add({broken, clip(u"2.mp4"_s), clip(u"3.mp4"_s)}));
    app->settings().var_outdir.set(out());
    window.findChild<RunBlock*>()->chk_continue->click();
    EXPECT_EQ(app->settings().var_continue_on_error.text(), bool_text(true));
    run_button()->click();
    ASSERT_TRUE(wait_for([&] { return !dialogs.shown.empty(); }));
    EXPECT_TRUE(box_shown(u"error|处理未全部完成|完成 2 个，失败 1 个，未开始 0 个（共 3 个）"_s));
    EXPECT_EQ(files_in(out()), (QStringList{u"2.mp4"_s, u"3.mp4"_s}));
}

// Notes every box shown while the run is under way, and keeps it up a while as a person who is
// away: a worker that waited for it would hold the run that long.
class WindowRunBoxes : public WindowRunTest {
protected:
    QStringList shown_while_running;

    void watch_boxes() {
        dialogs.on_box = [this](const Shown& box) {
            if (!app->run().display().running())
                return;
            shown_while_running << box.kind + u'|' + box.text;
            QElapsedTimer away;
            away.start();
            while (away.elapsed() < 2000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        };
    }
    // A phone's portrait clip: stored on its side with a rotation of 90 degrees.
    QString portrait(const QString& name) {
        const QString side = clip(u"side "_s + name);
        const QString path = work.filePath(u"src/"_s + name);
        EXPECT_EQ(run_ffmpeg({u"-i"_s, side, u"-c"_s, u"copy"_s, u"-metadata:s:v:0"_s,
                              u"rotate=90"_s, path}),
                  QString());
        QFile::remove(side);
        return path;
    }
    QVariant state_data(const QString& path, int role) const {
        const FileTableView* table = window.findChild<FileTableView*>();
        return table->model()
            ->index(table->row_of(path), static_cast<int>(FileColumn::State))
            .data(role);
    }
};

// Six portrait phone clips in soft mode: the MKV cannot keep their rotation, so each is burned in
// upright. No box stops the run; each row carries its warning, and the summary names the kind
// once with the six files.
TEST_F(WindowRunBoxes, RotatedClipsFinishWithTheirWarningsInTheRowsAndTheSummary) {
    start_with_tools();
    set_mode(OutputMode::SoftSubtitle);
    app->settings().var_parallel.set(u"2"_s);
    QStringList files;
    for (int i = 1; i <= 6; ++i)
        files << portrait(u"phone_%1.mp4"_s.arg(i));
    ASSERT_TRUE(app->inputs().add(files));
    app->settings().var_outdir.set(out());
    watch_boxes();
    run_button()->click();
    ASSERT_TRUE(wait_for([&] { return !dialogs.shown.empty() && !app->run().busy(); }, 60000));
    EXPECT_EQ(shown_while_running, QStringList());
    if (QFileInfo::exists(out() + u"/phone_1.mkv"_s))
        GTEST_SKIP() << "this ffmpeg keeps a picture's rotation in Matroska";
    ASSERT_EQ(dialogs.shown.size(), 1u) << dialogs.take_shown().join(u'\n').toStdString();
    EXPECT_EQ(dialogs.take_shown(),
              QStringList{u"warning|完成|全部处理完成！\n\n警告：\n"
                          u"画面带有旋转，MKV 内封无法保持画面方向，已改为硬字幕输出（6 个文件）："
                          u"phone_1.mp4、phone_2.mp4、phone_3.mp4、phone_4.mp4、phone_5.mp4、"
                          u"phone_6.mp4\n"_s});
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        const QString& file = files[i - 1];
        EXPECT_EQ(state_of(file), u"完成"_s);
        EXPECT_FALSE(state_data(file, Qt::DecorationRole).value<QIcon>().isNull());
        EXPECT_EQ(
            state_data(file, Qt::ToolTipRole).toString(),
            u"文件 phone_%1 的画面带有 90° 旋转，MKV 内封无法保持画面方向，已改为硬字幕输出。"_s
                .arg(i));
        EXPECT_EQ(
            probe_entries(out() + u"/phone_%1.mp4"_s.arg(i), u"stream=width,height"_s, u"v"_s),
            u"240\n320"_s);
    }
    // A file that runs cleanly the next time loses its mark; the others keep theirs.
    QFile::remove(files[0]);
    const QString flat = clip(u"phone_1.mp4"_s);
    app->settings().var_overwrite.set(bool_text(true));
    run_button()->click();
    ASSERT_TRUE(wait_for([&] { return !dialogs.shown.empty() && !app->run().busy(); }, 60000));
    EXPECT_THAT(dialogs.take_shown().value(0).toStdString(),
                testing::HasSubstr("已改为硬字幕输出（5 个文件）：phone_2.mp4、"));
    EXPECT_EQ(state_of(flat), u"完成"_s);
    EXPECT_TRUE(state_data(flat, Qt::DecorationRole).isNull());
    EXPECT_TRUE(state_data(flat, Qt::ToolTipRole).isNull());
    EXPECT_FALSE(state_data(files[1], Qt::DecorationRole).isNull());
}

// A file that is no video fails with 出错后继续 off: the run stops at once, without a box that
// waits for a click while it runs, and the files after it are never started.
TEST_F(WindowRunBoxes, AFailureStopsTheRunWithoutWaitingOnABox) {
    start_with_tools();
    set_mode(OutputMode::BurnIn);
    app->settings().var_mode.set(choice_label(ChainMode::FixedStart));
    app->settings().var_parallel.set(u"1"_s);
    const QString broken = cut_off(u"1 broken.mp4"_s);
    const QStringList files{broken, clip(u"2.mp4"_s), clip(u"3.mp4"_s)};
    ASSERT_TRUE(app->inputs().add(files));
    app->settings().var_outdir.set(out());
    EXPECT_EQ(app->settings().var_continue_on_error.text(), bool_text(false));
    watch_boxes();
    run_button()->click();
    ASSERT_TRUE(wait_for([&] { return !dialogs.shown.empty() && !app->run().busy(); }, 60000));
    EXPECT_EQ(shown_while_running, QStringList());
    ASSERT_EQ(dialogs.shown.size(), 1u) << dialogs.take_shown().join(u'\n').toStdString();
    EXPECT_TRUE(box_shown(u"error|处理未全部完成|完成 0 个，失败 1 个，未开始 2 个（共 3 个）"_s));
    EXPECT_EQ(state_of(broken), u"失败"_s);
    EXPECT_EQ(state_of(files[1]), u"未开始"_s);
    EXPECT_EQ(state_of(files[2]), u"未开始"_s);
    EXPECT_EQ(files_in(out()), QStringList());
}

// Outputs that exist are asked about once, before any file starts: "no" leaves them and starts
// nothing, "yes" replaces them.
TEST_F(WindowRunTest, ExistingOutputsAreAskedAboutOnce) {
    start_with_tools();
    set_mode(OutputMode::BurnIn);
    const QStringList files{clip(u"a.mp4"_s), clip(u"b.mp4"_s), clip(u"c.mp4"_s)};
    ASSERT_TRUE(app->inputs().add(files));
    app->settings().var_outdir.set(out());
    // Two of the three outputs exist before the run, so the question must count 2 and name a and c
    // but not b.
    write_file(out() + u"/a.mp4"_s, "earlier a");
    write_file(out() + u"/c.mp4"_s, "earlier c");
    const QString question = u"ask|确认|2 个输出文件已存在，是否覆盖？\n\n"_s +
                             QDir::toNativeSeparators(out() + u"/a.mp4\n"_s) +
                             QDir::toNativeSeparators(out() + u"/c.mp4"_s);
    dialogs.yes = false;
    run_button()->click();
    // The question comes within the click, so it can be taken at once. Nothing may have been
    // started or changed by then.
    EXPECT_EQ(dialogs.take_shown(), QStringList{question});
    EXPECT_FALSE(app->run().busy());
    EXPECT_EQ(read_file(out() + u"/a.mp4"_s), QByteArray("earlier a"));
    EXPECT_EQ(files_in(out()), (QStringList{u"a.mp4"_s, u"c.mp4"_s}));

    dialogs.yes = true;
    run_button()->click();
    // Takes the question off the list, so the wait below ends at the run's closing box and not at
    // this one.
    EXPECT_EQ(dialogs.take_shown(), QStringList{question});
    ASSERT_TRUE(wait_for([&] { return !dialogs.shown.empty(); }));
    EXPECT_EQ(dialogs.take_shown(), QStringList{u"info|完成|全部处理完成！"_s});
    // The earlier text is 9 bytes long, so a size above 1000 shows that a real video took its
    // place.
    EXPECT_GT(QFileInfo(out() + u"/a.mp4"_s).size(), 1000);
    EXPECT_GT(QFileInfo(out() + u"/c.mp4"_s).size(), 1000);
}

// An output folder that is a link to another place is used only when the user says so.
TEST_F(WindowRunTest, AnOutputFolderThatIsALinkIsAskedAbout) {
    start_with_tools();
    set_mode(OutputMode::BurnIn);
    const QString elsewhere = work.filePath(u"elsewhere"_s);
    QDir().mkpath(elsewhere);
    const QString link = work.filePath(u"out link"_s);
    ASSERT_TRUE(QFile::link(elsewhere, link));
    ASSERT_TRUE(app->inputs().add({clip(u"a.mp4"_s)}));
    app->settings().var_outdir.set(link);
    const QString question =
        u"ask|确认|输出文件夹 %1 不宜使用：它是一个指向其他位置的链接（%2），"
        u"写入的文件会落到别处。\n\n仍要使用这个文件夹吗？"_s.arg(
            QDir::toNativeSeparators(link), QDir::toNativeSeparators(elsewhere));
    dialogs.yes = false;
    run_button()->click();
    EXPECT_EQ(dialogs.take_shown(), QStringList{question});
    EXPECT_FALSE(app->run().busy());
    EXPECT_EQ(files_in(elsewhere), QStringList());

    dialogs.yes = true;
    run_button()->click();
    EXPECT_EQ(dialogs.take_shown(), QStringList{question});
    ASSERT_TRUE(wait_for([&] { return !dialogs.shown.empty(); }));
    EXPECT_EQ(dialogs.take_shown(), QStringList{u"info|完成|全部处理完成！"_s});
    EXPECT_EQ(files_in(elsewhere), QStringList{u"a.mp4"_s});
}

// A TXT list with fewer times than videos is asked about: only the first videos, or nothing.
TEST_F(WindowRunTest, AShortTxtListIsAskedAbout) {
    start_with_tools();
    set_mode(OutputMode::BurnIn);
    const QString txt = work.filePath(u"times.txt"_s);
    // One time for the two videos added below, which is the shortage the question speaks of.
    write_file(txt, "2024-01-02 03:04:05\n");
    app->settings().var_mode.set(choice_label(ChainMode::TxtList));
    app->settings().var_txt.set(txt);
    ASSERT_TRUE(app->inputs().add({clip(u"a.mp4"_s), clip(u"b.mp4"_s)}));
    app->settings().var_outdir.set(out());
    const QString question =
        u"ask|确认|TXT 只有 1 个时间，但有 2 个视频。\n\n只处理前 1 个视频吗？选择“否”则不开始处理。"_s;
    dialogs.yes = false;
    run_button()->click();
    EXPECT_EQ(dialogs.take_shown(), QStringList{question});
    EXPECT_FALSE(app->run().busy());

    dialogs.yes = true;
    run_button()->click();
    EXPECT_EQ(dialogs.take_shown(), QStringList{question});
    ASSERT_TRUE(wait_for([&] { return !dialogs.shown.empty(); }));
    EXPECT_EQ(dialogs.take_shown(), QStringList{u"info|完成|全部处理完成！"_s});
    // Answering yes processes the first video alone; the second has no time in the list and gets
    // no output.
    EXPECT_EQ(files_in(out()), QStringList{u"a.mp4"_s});
}

TEST_F(WindowRunTest, ClosingDuringARunAsksFirst) {
    start_with_tools();
    set_mode(OutputMode::BurnIn);
    const QString long_one = slow(u"long.mp4"_s, 60);
    ASSERT_TRUE(app->inputs().add({long_one}));
    app->settings().var_outdir.set(out());
    run_button()->click();
    ASSERT_TRUE(wait_for([&] { return under_way(long_one); }));

    dialogs.yes = false; // keep going
    window.close();
    EXPECT_EQ(dialogs.take_shown(), QStringList{u"ask|确认|正在处理视频，确定要停止并退出吗？"_s});
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(app->run().busy());
    // The answer "no" must leave the work untouched: the one file's ffmpeg process is still there.
    EXPECT_EQ(ffmpeg_children(), 1);

    dialogs.yes = true; // stop and close
    window.close();
    EXPECT_EQ(dialogs.take_shown(), QStringList{u"ask|确认|正在处理视频，确定要停止并退出吗？"_s});
    EXPECT_FALSE(window.isVisible());
    // Checked as soon as close returns, with no wait: closing must itself stop the run, end the
    // ffmpeg process and remove the partial output.
    EXPECT_FALSE(app->run().busy());
    EXPECT_EQ(ffmpeg_children(), 0);
    EXPECT_EQ(files_in(out()), QStringList());
}

// The preset is a rule for each video's own size: the preview's video and a smaller one both get
// the stamp in their bottom-right corner.
TEST_F(WindowRunTest, APresetPlacesTheStampInEachVideosOwnCorner) {
    start_with_tools();
    set_mode(OutputMode::BurnIn);
    app->settings().var_time_size.set(u"16"_s);
    app->settings().var_weekday.set(u"false"_s);
    const QString wide = work.filePath(u"src/wide.mp4"_s);
    QDir().mkpath(work.filePath(u"src"_s));
    ASSERT_EQ(
        run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"color=c=blue:size=640x360:rate=5"_s, u"-t"_s,
                    u"0.4"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-c:v"_s, u"libx264"_s, wide}),
        QString());
    const QString small = clip(u"small.mp4"_s); // 320 x 240
    ASSERT_EQ(app->settings().pos_time.text(), u"右下"_s);
    ASSERT_TRUE(app->inputs().add({wide, small}));
    app->settings().var_outdir.set(out());
    // The preview shows the stamp placed in its video.
    ASSERT_TRUE(
        wait_for([&] { return app->preview().shown_place().value_or(QPoint()).x() > 300; }, 10000));
    run_button()->click();
    ASSERT_TRUE(wait_for([&] { return !dialogs.shown.empty(); }));
    EXPECT_EQ(dialogs.take_shown(), QStringList{u"info|完成|全部处理完成！"_s});
    for (const auto& [name, size] :
         {std::pair{u"wide.mp4"_s, QSize(640, 360)}, std::pair{u"small.mp4"_s, QSize(320, 240)}}) {
        SCOPED_TRACE(name.toStdString());
        const QString output = out() + u'/' + name;
        EXPECT_GT(white_pixels(output, size.width() - 220, size.height() - 80), 50);
        EXPECT_EQ(white_pixels(output), 0);
    }
    // Neither the preview nor the run wrote a place into the settings.
    EXPECT_EQ(app->settings().var_time_x.text(), u"50"_s);
    EXPECT_EQ(app->settings().var_time_y.text(), u"50"_s);
    EXPECT_EQ(app->settings().var_pos_ref_w.text(), u"0"_s);
}

// A start typed into the table is the file's own in the run: its stamp starts there, and the
// file before it keeps the chain's clock.
TEST_F(WindowRunTest, ARunStampsTheStartTypedInTheTable) {
    start_with_tools();
    // Soft subtitles keep the stamp as text, so the times can be read back from the outputs
    // instead of being judged by pixels.
    set_mode(OutputMode::SoftSubtitle);
    app->settings().var_weekday.set(bool_text(false));
    ASSERT_TRUE(app->inputs().add({clip(u"a.mp4"_s), clip(u"b.mp4"_s)}));
    app->settings().var_outdir.set(out());
    FileTableModel& table = app->table();
    // Row 1 is the second file, since rows count from 0. The edit goes through the model's
    // setData, the way a table view passes on what is typed into a cell.
    ASSERT_TRUE(table.setData(table.index(1, static_cast<int>(FileColumn::Start)),
                              u"2030-01-02 03:04:05"_s));
    EXPECT_EQ(table.index(1, static_cast<int>(FileColumn::Source)).data().toString(), u"手动"_s);
    run_button()->click();
    ASSERT_TRUE(wait_for([&] { return !dialogs.shown.empty(); }));
    EXPECT_EQ(dialogs.take_shown(), QStringList{u"info|完成|全部处理完成！"_s});
    const QString first = first_subtitle_track(out() + u"/a.mkv"_s);
    const QString second = first_subtitle_track(out() + u"/b.mkv"_s);
    EXPECT_TRUE(first.contains(u"2024-05-13 08:00:00"_s)) << first.toStdString();
    EXPECT_TRUE(second.contains(u"2030-01-02 03:04:05"_s)) << second.toStdString();
    // The clips last 1 second, so a start taken from the chain would still bear this date; its
    // absence shows that the typed start replaced the chain's clock for the whole track.
    EXPECT_FALSE(second.contains(u"2024-05-13"_s)) << second.toStdString();
}

TEST_F(WindowRunTest, ClosingWithoutARunAsksNothing) {
    start_with_tools();
    window.close();
    // The counterpart of the test that closes during a run: with nothing under way, no box of any
    // kind may appear and the window closes at once.
    EXPECT_EQ(dialogs.take_shown(), QStringList());
    EXPECT_FALSE(window.isVisible());
}

// A chain cannot go on after a file whose length is unknown: the table says so, and the run names
// those files before it starts. "No" starts nothing; "yes" runs the files the table could plan,
// with its starts, and never a file that is no video or whose start would be a guess.
TEST_F(WindowRunTest, AChainAfterAFileOfUnknownLengthRunsOnlyWhatTheTablePlanned) {
    start_with_tools();
    set_mode(OutputMode::SoftSubtitle);
    app->settings().var_weekday.set(bool_text(false));
    const QString notes = work.filePath(u"src/2 notes.mp4"_s);
    QDir().mkpath(work.filePath(u"src"_s));
    write_file(notes, "shopping list, not a video\n");
    ASSERT_TRUE(app->inputs().add({clip(u"1 a.mp4"_s, 2), notes, clip(u"3 b.mp4"_s)}));
    app->settings().var_outdir.set(out());
    ASSERT_TRUE(wait_for([&] { return app->inputs().probes_pending() == 0; }));
    FileTableModel& table = app->table();
    table.replan();
    const auto cell = [&](int row, FileColumn column) {
        return table.index(row, static_cast<int>(column)).data().toString();
    };
    EXPECT_EQ(cell(0, FileColumn::Start), u"2024-05-13 08:00:00"_s);
    EXPECT_EQ(cell(2, FileColumn::Start), u"无"_s);
    dialogs.yes = false;
    run_button()->click();
    const QStringList refused = dialogs.take_shown();
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].startsWith(
        u"ask|确认|2 个文件无法处理：\n\n不是可读的视频：2 notes.mp4\n3 b.mp4："_s))
        << refused[0].toStdString();
    EXPECT_TRUE(refused[0].contains(u"2 notes.mp4 的时长未知"_s)) << refused[0].toStdString();
    EXPECT_FALSE(app->run().busy());
    EXPECT_EQ(files_in(out()), QStringList());

    dialogs.yes = true;
    run_button()->click();
    EXPECT_EQ(dialogs.take_shown(), refused);
    ASSERT_TRUE(wait_for([&] { return !app->run().busy() && !dialogs.shown.empty(); }));
    EXPECT_EQ(dialogs.take_shown(), QStringList{u"info|完成|全部处理完成！"_s});
    EXPECT_EQ(files_in(out()), QStringList{u"1 a.mkv"_s});
    const QString stamp = first_subtitle_track(out() + u"/1 a.mkv"_s);
    EXPECT_TRUE(stamp.contains(u"2024-05-13 08:00:00"_s)) << stamp.toStdString();
    EXPECT_EQ(state_of(notes), u"已跳过"_s);
    EXPECT_EQ(state_of(work.filePath(u"src/3 b.mp4"_s)), u"已跳过"_s);
}

// Only files go into a run's plan; when none can run, the run is refused and names them.
TEST_F(WindowRunTest, AListOfNoVideosIsRefusedNamingThem) {
    start_with_tools();
    const QString notes = touch(u"notes.mp4"_s);
    ASSERT_TRUE(app->inputs().add({notes}));
    ASSERT_TRUE(wait_for([&] { return app->inputs().probes_pending() == 0; }));
    run_button()->click();
    EXPECT_EQ(dialogs.take_shown(),
              QStringList{u"error|错误|没有可以处理的文件：\n\n不是可读的视频：notes.mp4"_s});
    EXPECT_FALSE(app->run().busy());
}

// 重试失败项 takes the entries of the last run that are still listed: after 清空 there are none.
TEST_F(WindowRunTest, RetryTakesOnlyEntriesStillListed) {
    start_with_tools();
    set_mode(OutputMode::BurnIn);
    const QString broken = cut_off(u"broken.mp4"_s);
    ASSERT_TRUE(app->inputs().add({broken, clip(u"fine.mp4"_s)}));
    app->settings().var_outdir.set(out());
    run_button()->click();
    ASSERT_TRUE(wait_for([&] { return !app->run().busy() && !dialogs.shown.empty(); }));
    dialogs.take_shown();
    QPushButton* retry = window.findChild<RunBlock*>()->btn_retry;
    ASSERT_TRUE(retry->isEnabled());

    // Taking the failed file out leaves nothing to retry; adding it again makes a new entry.
    app->inputs().remove_rows({0});
    EXPECT_FALSE(retry->isEnabled());
    ASSERT_TRUE(app->inputs().add({broken}));
    EXPECT_FALSE(retry->isEnabled());
    app->inputs().clear();
    EXPECT_FALSE(retry->isEnabled());
    retry->click();
    app->run().on_retry();
    EXPECT_FALSE(app->run().busy());
    EXPECT_EQ(dialogs.take_shown(), QStringList());
}

struct ProbeCase {
    ChainMode mode;
    const char* name;
    friend void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }
};

class WindowRunProbes : public WindowRunTest, public testing::WithParamInterface<ProbeCase> {};

// What the list read of a file when it was added is what the run uses: each file is probed once.
// (The reading claims 3 s for each 1 s clip, so a stamp that runs 3 s shows the run used it.) A
// file changed since is read again before the run plans it.
TEST_P(WindowRunProbes, EachFileIsProbedOnce) {
    auto probes = std::make_shared<std::atomic<int>>(0);
    AppStartup startup = startup_with_tools();
    startup.probe = [probes](const QString& ffprobe, const QString& video) {
        ++*probes;
        ProbeInfo info = probe_media(ffprobe, video);
        info.duration = 3.0;
        return info;
    };
    start_accepted(startup);
    app->settings().var_start.set(u"2024-05-13 08:00:00"_s);
    app->settings().var_mode.set(choice_label(GetParam().mode));
    set_mode(OutputMode::SoftSubtitle);
    const QStringList files{clip(u"a.mp4"_s), clip(u"b.mp4"_s), clip(u"c.mp4"_s)};
    ASSERT_TRUE(app->inputs().add(files));
    app->settings().var_outdir.set(out());
    run_button()->click(); // while the files are read: the run waits for them
    ASSERT_TRUE(wait_for([&] { return !app->run().busy() && !dialogs.shown.empty(); }));
    EXPECT_EQ(dialogs.take_shown(), QStringList{u"info|完成|全部处理完成！"_s});
    EXPECT_EQ(files_in(out()), (QStringList{u"a.mkv"_s, u"b.mkv"_s, u"c.mkv"_s}));
    EXPECT_EQ(probes->load(), 3);
    const QString stamp = first_subtitle_track(out() + u"/c.mkv"_s);
    EXPECT_GE(stamp.count(u"Dialogue:"_s), 3) << stamp.toStdString();

    // b changes: only b is read again.
    ASSERT_EQ(make_blue_clip(files[1], 2, true, {u"-c:v"_s, u"libx264"_s}), QString());
    app->settings().var_overwrite.set(bool_text(true));
    run_button()->click();
    ASSERT_TRUE(wait_for([&] { return !app->run().busy() && !dialogs.shown.empty(); }));
    EXPECT_EQ(dialogs.take_shown(), QStringList{u"info|完成|全部处理完成！"_s});
    EXPECT_EQ(probes->load(), 4);
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowRunProbes,
                         testing::Values(ProbeCase{ChainMode::Chain, "chain"},
                                         ProbeCase{ChainMode::FixedStart, "fixed"},
                                         ProbeCase{ChainMode::FileTime, "file_time"}));

// A setting changed during a run reaches the files not yet started, with the starts the table
// shows then; the file under way keeps its plan.
TEST_F(WindowRunTest, ASettingChangedDuringARunReachesTheFilesNotYetStarted) {
    start_with_tools();
    set_mode(OutputMode::BurnIn);
    app->settings().var_parallel.set(u"1"_s);
    app->settings().var_mode.set(choice_label(ChainMode::FixedStart));
    const QString first = slow(u"1 slow.mp4"_s, 30);
    // A file left out of the run, then deleted during it, changes nothing for the others.
    const QString notes = work.filePath(u"src/3 notes.mp4"_s);
    write_file(notes, "not a video\n");
    ASSERT_TRUE(app->inputs().add({first, clip(u"2 next.mp4"_s), notes}));
    app->settings().var_outdir.set(out());
    app->settings().var_output_mode.set(choice_label(OutputMode::BurnIn));
    ASSERT_TRUE(wait_for([&] { return app->inputs().probes_pending() == 0; }));
    run_button()->click();
    ASSERT_TRUE(app->run().busy());
    ASSERT_TRUE(wait_for([&] { return under_way(first); }));
    EXPECT_EQ(dialogs.take_shown().size(), 1U) << "the file left out is named";
    ASSERT_TRUE(QFile::remove(notes));
    // Soft from here on, with another start.
    set_mode(OutputMode::SoftSubtitle);
    app->settings().var_weekday.set(bool_text(false));
    app->settings().var_start.set(u"2031-02-03 04:05:06"_s);
    ASSERT_TRUE(wait_for([&] { return !app->run().busy() && !dialogs.shown.empty(); }, 60000));
    EXPECT_EQ(dialogs.take_shown(), QStringList{u"info|完成|全部处理完成！"_s});
    EXPECT_EQ(files_in(out()), (QStringList{u"1 slow.mp4"_s, u"2 next.mkv"_s}));
    const QString stamp = first_subtitle_track(out() + u"/2 next.mkv"_s);
    EXPECT_TRUE(stamp.contains(u"2031-02-03 04:05:06"_s)) << stamp.toStdString();
    EXPECT_EQ(app->table().index(1, static_cast<int>(FileColumn::Start)).data().toString(),
              u"2031-02-03 04:05:06"_s);
}

} // namespace
} // namespace korvel::test
