/*
 * Feeds hand-made progress messages to a RunDisplay and checks what it then has to show:
 * percentages, labels, row texts, the closing box and the time left. An announcement opens a run
 * and clears what the last one left, file messages move it along, and a closing message ends it.
 * Each handle call returns a step that tells whether the run ended, which box to show and whether
 * to open the output folder. No window or event loop takes part, and time is passed in as an
 * argument, so the results do not hang on the machine's speed.
 */
#include "gui/run/run_display.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

using Clock = RunDisplay::Clock;
// Value-initialised, so it is the clock's epoch. Messages are handled at t0, and time passes only
// where a test asks for the time left at t0 plus some seconds.
const Clock::time_point t0{};

// The third member, the files' lengths, stays empty, so the files weigh the same in the total. The
// case that needs lengths builds its RunAnnouncement itself.
ProgressMessage announce(int count, std::map<int, QString> names = {}) {
    return RunAnnouncement{count, std::move(names), {}};
}
// The index is optional because a percentage may come without its file; such a message must leave
// the total and the count of files under way alone.
ProgressMessage file(std::optional<int> index, int percent, const QString& name = {}) {
    return FileProgress{index, percent, name};
}
ProgressMessage total(int percent) {
    return TotalProgress{percent};
}

ProgressMessage file_done(int index) {
    return FileDone{index};
}
// The error text is left empty, which is enough for the labels; tests that read the summary build
// FileFailed with a text.
ProgressMessage file_failed(int index) {
    return FileFailed{index, {}};
}

// The messages go in order to a fresh display, and the three expected values hold after the last
// of them.
struct LabelCase {
    const char* what;
    std::vector<ProgressMessage> messages;
    int total_percent;
    QString total_label;
    QString run_label;
    // GoogleTest finds this by argument-dependent lookup and names a failing case by its text
    // instead of dumping the struct's bytes.
    friend void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.what; }
};

class RunDisplayLabels : public testing::TestWithParam<LabelCase> {};

TEST_P(RunDisplayLabels, FollowTheMessages) {
    const LabelCase& c = GetParam();
    RunDisplay display;
    for (const ProgressMessage& message : c.messages)
        display.handle(message, t0);
    EXPECT_EQ(display.total_percent(), c.total_percent);
    EXPECT_EQ(display.total_label(), c.total_label);
    EXPECT_EQ(display.run_label(), c.run_label);
}

// Percentages are cut, not rounded: files at 50 and 25 give 37.5, shown as 37, and 3.6 of 11 gives
// 32.7, shown as 32. A failed file leaves the divisor of the total, but the label still counts it
// among the 12. The run label stays empty until an announcement has told the number of files.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunDisplayLabels,
    testing::Values(LabelCase{"nothing yet", {}, 0, u"总进度：0%"_s, QString()},
                    LabelCase{"announced", {announce(12)}, 0, u"总进度：0%"_s, u"0/12 完成"_s},
                    LabelCase{"two files side by side",
                              {announce(2), file(1, 50, u"a"_s), file(2, 25, u"b"_s)},
                              37,
                              u"总进度：37%"_s,
                              u"0/2 完成，2 个进行中"_s},
                    LabelCase{"a file at 100 % is under way until it is done",
                              {announce(3), file(1, 100, u"a"_s)},
                              33,
                              u"总进度：33%"_s,
                              u"0/3 完成，1 个进行中"_s},
                    // Eleven files stay in the run: (3 + 0.5 + 0.1) / 11.
                    LabelCase{"done, failed and under way",
                              {announce(12), file_done(1), file_done(2), file_done(3), file(4, 50),
                               file(5, 10), file_failed(6)},
                              32,
                              u"总进度：32%"_s,
                              u"3/12 完成，1 个失败，2 个进行中"_s},
                    // 2 s of 62 s.
                    LabelCase{"the total weighs the files' lengths",
                              {RunAnnouncement{2, {}, {{1, 60.0}, {2, 2.0}}}, file_done(2)},
                              3,
                              u"总进度：3%"_s,
                              u"1/2 完成"_s},
                    LabelCase{"a total of 60 while the files are known is ignored",
                              {announce(2), file(1, 10), total(60)},
                              5,
                              u"总进度：5%"_s,
                              u"0/2 完成，1 个进行中"_s},
                    LabelCase{"a total of 100 shows",
                              {announce(2), file(1, 10), total(100)},
                              100,
                              u"总进度：100%"_s,
                              u"0/2 完成，1 个进行中"_s},
                    LabelCase{"a percentage without an index",
                              {announce(2), file(std::nullopt, 70, u"x"_s)},
                              0,
                              u"总进度：0%"_s,
                              u"0/2 完成"_s},
                    LabelCase{"an index before any announcement",
                              {file(3, 20, u"x"_s)},
                              0,
                              u"总进度：0%"_s,
                              QString()},
                    LabelCase{"a new announcement starts over",
                              {announce(2), file(1, 90, u"a"_s), file_done(2), announce(3)},
                              0,
                              u"总进度：0%"_s,
                              u"0/3 完成"_s}));

// One message that ends a run, with the box it must bring and whether the output folder opens.
struct EndCase {
    const char* what;
    ProgressMessage message;
    RunBox box;
    bool opens_folder;
    friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.what; }
};

class RunDisplayEnd : public testing::TestWithParam<EndCase> {};

TEST_P(RunDisplayEnd, ClosesTheRunWithItsBox) {
    RunDisplay display;
    // The run has to be open first; otherwise running() being false after the message would prove
    // nothing.
    display.handle(announce(1), t0);
    EXPECT_TRUE(display.running());
    const RunDisplayStep step = display.handle(GetParam().message, t0);
    EXPECT_TRUE(step.run_ended);
    EXPECT_FALSE(display.running());
    // step.box is optional and an empty one equals no RunBox, so this also checks that there is a
    // box.
    EXPECT_EQ(step.box, GetParam().box);
    EXPECT_EQ(step.open_output_folder, GetParam().opens_folder);
}

// Only RunDone opens the folder, and an error without a text falls back to a general one.
// RunFailed has its own test below, because its box is built from what happened to each file.
INSTANTIATE_TEST_SUITE_P(
    Ends, RunDisplayEnd,
    testing::Values(EndCase{"done",
                            RunDone{},
                            {RunBox::Kind::Information, u"完成"_s, u"全部处理完成！"_s},
                            true},
                    EndCase{"error with a text",
                            RunError{u"硬字幕失败：a"_s},
                            {RunBox::Kind::Error, u"错误"_s, u"硬字幕失败：a"_s},
                            false},
                    EndCase{"error without a text",
                            RunError{QString()},
                            {RunBox::Kind::Error, u"错误"_s, u"处理失败"_s},
                            false},
                    EndCase{"canceled",
                            RunCanceled{},
                            {RunBox::Kind::Information, u"已取消"_s, u"处理已被用户取消。"_s},
                            false}));

// A run with failures ends with its summary: in a box, and in a line for the progress area.
TEST(RunDisplay, AFailedRunEndsWithItsSummary) {
    RunDisplay display;
    display.handle(announce(3, {{1, u"a.mp4"_s}, {2, u"b.mp4"_s}, {3, u"c.mp4"_s}}), t0);
    EXPECT_EQ(display.summary(), QString());
    display.handle(FileDone{1}, t0);
    display.handle(FileFailed{2, u"坏了"_s}, t0);
    // Unstarted files arrive as paths, not indexes, and the box prints those paths whole. A failed
    // file is shown by its place and its announced name instead, as in "[2/3] b.mp4".
    display.handle(FilesNotStarted{QStringList{u"/v/c.mp4"_s}}, t0);
    const RunDisplayStep step = display.handle(RunFailed{}, t0);
    EXPECT_TRUE(step.run_ended);
    EXPECT_FALSE(step.open_output_folder);
    EXPECT_EQ(step.box, (RunBox{RunBox::Kind::Error, u"处理未全部完成"_s,
                                u"完成 1 个，失败 1 个，未开始 1 个（共 3 个）\n\n"
                                u"失败的文件：\n[2/3] b.mp4：坏了\n\n"
                                u"未开始处理的文件：\n  /v/c.mp4\n"_s}));
    EXPECT_EQ(display.summary(), u"上次处理：完成 1 个，失败 1 个，未开始 1 个（共 3 个）"_s);
    // File 3 had no message under its own index, yet it counts as unfinished along with the failed
    // file 2.
    EXPECT_EQ(display.tally().unfinished(), (std::vector<int>{2, 3}));
}

// Warnings do not stop a run: each file keeps its texts, and the closing box names every kind
// once with its files (the first ten by name), whatever the run came to.
TEST(RunDisplay, WarningsShowInTheFilesAndOnceAKindInTheClosingBox) {
    RunDisplay display;
    std::map<int, QString> names;
    // Twelve files, so that eleven can share one warning, one more than the box names before it
    // ends the list with 等, while file 12 stays without any.
    for (int index = 1; index <= 12; ++index)
        names[index] = u"f%1.mp4"_s.arg(index);
    display.handle(announce(12, names), t0);
    for (int index = 1; index <= 11; ++index)
        display.handle(FileWarning{index, WarningKind::TurnedPictureBurnedIn, u"转了"_s}, t0);
    display.handle(FileWarning{2, WarningKind::FontNotEmbedded, u"没有字体"_s}, t0);
    display.handle(FileWarning{3, WarningKind::StampPlacement, u"移进来了"_s}, t0);
    // The same kind twice for one file: the file keeps both texts, but the closing box counts it
    // once, as "1 个文件".
    display.handle(FileWarning{3, WarningKind::StampPlacement, u"又移进来了"_s}, t0);
    EXPECT_EQ(display.file_warning_texts(3),
              (QStringList{u"转了"_s, u"移进来了"_s, u"又移进来了"_s}));
    EXPECT_EQ(display.file_warning_texts(12), QStringList());
    // The font warning arrived before the stamp ones yet stands last here, so the kinds do not
    // follow the order of arrival.
    const QString warnings =
        u"警告：\n"
        u"画面带有旋转，MKV 内封无法保持画面方向，已改为硬字幕输出（11 个文件）："
        u"f1.mp4、f2.mp4、f3.mp4、f4.mp4、f5.mp4、f6.mp4、f7.mp4、f8.mp4、f9.mp4、f10.mp4 等\n"
        u"时间戳超出画面，已移入画面内或超出部分不显示（1 个文件）：f3.mp4\n"
        u"输出未嵌入字体（1 个文件）：f2.mp4\n"_s;
    EXPECT_EQ(display.warnings_text(), warnings);

    // A copy, so that one set of warnings can be taken to two different endings: this one fails,
    // and the original finishes below.
    RunDisplay failed = display;
    failed.handle(FileFailed{12, u"坏了"_s}, t0);
    const std::optional<RunBox> summary = failed.handle(RunFailed{}, t0).box;
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->kind, RunBox::Kind::Error);
    // A warning alone does not make a file started: files 1 to 11 had nothing else, so they count
    // as unstarted.
    EXPECT_THAT(summary->text.toStdString(),
                testing::StartsWith("完成 0 个，失败 1 个，未开始 11 个（共 12 个）\n"));
    // No FilesNotStarted came, so the unstarted files are listed by their announced names, f11.mp4
    // last, and the warnings close the text.
    EXPECT_THAT(summary->text.toStdString(),
                testing::EndsWith("] f11.mp4\n\n" + warnings.toStdString()));
    for (int index = 1; index <= 12; ++index)
        display.handle(FileDone{index}, t0);
    const RunDisplayStep step = display.handle(RunDone{}, t0);
    // Warnings turn the closing box from Information to Warning, but the run still counts as done
    // and the folder opens.
    EXPECT_EQ(step.box,
              (RunBox{RunBox::Kind::Warning, u"完成"_s, u"全部处理完成！\n\n"_s + warnings}));
    EXPECT_TRUE(step.open_output_folder);
    // The next run starts clean.
    display.handle(announce(1), t0);
    EXPECT_EQ(display.warnings_text(), QString());
    EXPECT_EQ(display.handle(RunDone{}, t0).box,
              (RunBox{RunBox::Kind::Information, u"完成"_s, u"全部处理完成！"_s}));
}

TEST(RunDisplay, ProgressMessagesChangeNoButtonsAndShowNoBox) {
    RunDisplay display;
    // The last element is wrapped by hand because a braced list in a range-for needs elements of
    // one type; the helpers already return ProgressMessage.
    for (const ProgressMessage& message :
         {announce(2), file(1, 50), total(50), ProgressMessage{FileDone{1}}}) {
        const RunDisplayStep step = display.handle(message, t0);
        EXPECT_FALSE(step.run_ended);
        EXPECT_FALSE(step.box.has_value());
    }
}

// Every file's state through a run in which one file fails, one finishes, one is under way
// and one is never started; then a cancelled run.
TEST(RunDisplay, EveryFileShowsWhereItStands) {
    RunDisplay display;
    display.handle(announce(4), t0);
    EXPECT_EQ(display.file_state_text(1), u"等待"_s);
    display.handle(file(1, 37), t0);
    display.handle(file(2, 10), t0);
    EXPECT_EQ(display.file_state_text(1), u"处理中 37%"_s);
    EXPECT_EQ(display.file_state_text(2), u"处理中 10%"_s);
    // Reaching 100 % does not finish a file; the state turns to 完成 with FileDone.
    display.handle(file(2, 100), t0);
    display.handle(FileDone{2}, t0);
    display.handle(FileFailed{3, u"x"_s}, t0);
    // The announcement gave no names, so this path cannot be matched to one; file 4 must still
    // show as not started.
    display.handle(FilesNotStarted{QStringList{u"/v/d.mp4"_s}}, t0);
    EXPECT_EQ(display.file_state_text(1), u"处理中 37%"_s); // still under way after the failure
    EXPECT_EQ(display.file_state_text(2), u"完成"_s);
    EXPECT_EQ(display.file_state_text(3), u"失败"_s);
    EXPECT_EQ(display.file_state_text(4), u"未开始"_s);

    // The new announcement wipes the old states: file 2 was done before, yet it ends this run as
    // not started. Cancelling marks only the file under way as cancelled.
    display.handle(announce(2), t0);
    display.handle(file(1, 20), t0);
    display.handle(RunCanceled{}, t0);
    EXPECT_EQ(display.file_state_text(1), u"已取消"_s);
    EXPECT_EQ(display.file_state_text(2), u"未开始"_s);
}

// The estimate is the elapsed time multiplied by the share left over the share done, so it needs a
// run that is open and has moved past 0 %.
TEST(RunDisplay, TimeLeftFollowsTheMeanRate) {
    RunDisplay display;
    EXPECT_EQ(display.time_left(t0), QString());
    display.handle(announce(2), t0);
    EXPECT_EQ(display.time_left(t0 + std::chrono::seconds(5)), QString()); // no progress yet
    display.handle(file(1, 50), t0);
    // 25 % after 100 s: 300 s to go.
    EXPECT_EQ(display.time_left(t0 + std::chrono::seconds(100)), u"剩余约 5 分 0 秒"_s);
    // Both files at 50 make a total of 50 %, so another 100 s remain, which is 1 分 40 秒.
    display.handle(file(2, 50), t0);
    EXPECT_EQ(display.time_left(t0 + std::chrono::seconds(100)), u"剩余约 1 分 40 秒"_s);
    display.handle(RunDone{}, t0);
    EXPECT_EQ(display.time_left(t0 + std::chrono::seconds(100)), QString());
}

// Below a minute only seconds show, below an hour minutes and seconds, and from 3600 on hours and
// minutes without seconds. A negative value reads as 0 秒.
TEST(RunDisplay, TimeLeftTexts) {
    const struct {
        long long seconds;
        QString text;
    } cases[] = {{0, u"0 秒"_s},           {59, u"59 秒"_s},         {60, u"1 分 0 秒"_s},
                 {200, u"3 分 20 秒"_s},   {3599, u"59 分 59 秒"_s}, {3600, u"1 小时 0 分"_s},
                 {3900, u"1 小时 5 分"_s}, {-4, u"0 秒"_s}};
    for (const auto& c : cases)
        EXPECT_EQ(time_left_text(c.seconds), c.text) << c.seconds;
}

} // namespace
