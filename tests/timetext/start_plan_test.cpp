/*
 * Runs plan_starts over lists of FileFacts and checks the rows it returns, one for each file in
 * order. A row carries a start, its source, an end, the gap from the previous file's end, and a
 * note; table() flattens them to text so that a whole plan is compared at once. inputs.manual goes
 * by file index, and a typed start there wins over what the mode would give.
 */
#include "timetext/dtparse.h"
#include "timetext/file_clock.h"

#include "support/test_support.h"

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

Instant at(const char* text) {
    return dtparse(QString::fromUtf8(text));
}

FileFacts clip(const char* path, std::optional<double> duration, double first_picture_s = 0) {
    FileFacts facts;
    facts.path = QString::fromUtf8(path);
    facts.duration = duration;
    facts.first_picture_s = first_picture_s;
    return facts;
}

// Each row as one line: start, source, end, gap in seconds and the note.
QStringList table(const std::vector<StartRow>& rows) {
    QStringList lines;
    // A missing value shows as "-", which sets it apart from a gap of 0. outside_calendar isn't
    // part of the line and needs its own check. The single arg() call fills all places together,
    // so a % in a note isn't substituted again.
    for (const StartRow& row : rows)
        lines << u"%1 | %2 | %3 | %4 | %5"_s.arg(
            row.start ? instant_text(*row.start) : u"-"_s, start_source_text(row.source),
            row.end ? instant_text(*row.end) : u"-"_s,
            row.gap_us ? QString::number(static_cast<double>(*row.gap_us) / 1e6) : u"-"_s,
            row.note);
    return lines;
}

StartPlanInputs inputs_for(ChainMode mode) {
    StartPlanInputs inputs;
    inputs.mode = mode;
    inputs.base = at("2024-05-13 08:00:00");
    inputs.gap_seconds = 300;
    inputs.rules.zone = QTimeZone(QByteArrayLiteral("Asia/Shanghai"));
    return inputs;
}

TEST(PlanStarts, ChainRunsFromTheFirstPictureAndStopsAtAnUnknownLength) {
    StartPlanInputs inputs = inputs_for(ChainMode::Chain);
    inputs.manual = {std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     at("2024-05-13 09:00:00")};
    // a.mp4 runs 60.5 s but its first picture comes at 0.5 s, so its clock covers 60 s and ends at
    // 08:01:00; 300 s later b.mp4 starts at 08:06:00. c.ts still gets a start, but without an end
    // d.mp4 has nothing to follow. The typed start at index 4 restarts the chain at e.mp4, and
    // f.mp4, past the end of manual, follows it.
    const std::vector<FileFacts> files = {
        clip("a.mp4", 60.5, 0.5), clip("b.mp4", 30.0), clip("/trip/c.ts", std::nullopt),
        clip("d.mp4", 10.0),      clip("e.mp4", 20.0), clip("f.mp4", 15.0)};
    const QString broken = u"c.ts 的时长未知，之后的文件无法接续计时"_s;
    EXPECT_EQ(table(plan_starts(files, inputs)),
              QStringList({
                  u"2024-05-13 08:00:00.000000 | 链式顺延 | 2024-05-13 08:01:00.000000 | - | "_s,
                  u"2024-05-13 08:06:00.000000 | 链式顺延 | 2024-05-13 08:06:30.000000 | 300 | "_s,
                  u"2024-05-13 08:11:30.000000 | 链式顺延 | - | 300 | "_s,
                  u"- | 无 | - | - | "_s + broken,
                  u"2024-05-13 09:00:00.000000 | 手动 | 2024-05-13 09:00:20.000000 | - | "_s,
                  u"2024-05-13 09:05:20.000000 | 链式顺延 | 2024-05-13 09:05:35.000000 | 300 | "_s,
              }));
}

TEST(PlanStarts, ChainRebasesOnATypedStart) {
    StartPlanInputs inputs = inputs_for(ChainMode::Chain);
    inputs.gap_seconds = -5;
    // The typed start replaces the chained 08:00:55, and its +08:00 carries on to c.mp4. Against
    // a.mp4's end of 08:01:00 its gap is -3660 s. c.mp4 then starts at 07:00:25, 5 s before b.mp4
    // ends, since a negative gap is an overlap.
    inputs.manual = {std::nullopt, at("2024-05-13 07:00:00+0800")};
    const std::vector<FileFacts> files = {clip("a.mp4", 60.0), clip("b.mp4", 30.0),
                                          clip("c.mp4", 10.0)};
    EXPECT_EQ(table(plan_starts(files, inputs)),
              QStringList({
                  u"2024-05-13 08:00:00.000000 | 链式顺延 | 2024-05-13 08:01:00.000000 | - | "_s,
                  u"2024-05-13 07:00:00.000000+08:00 | 手动 | 2024-05-13 07:00:30.000000+08:00 | "
                  "-3660 | "_s,
                  u"2024-05-13 07:00:25.000000+08:00 | 链式顺延 | 2024-05-13 "
                  "07:00:35.000000+08:00 | -5 | "_s,
              }));
}

TEST(PlanStarts, FixedStartGivesEveryFileTheBase) {
    StartPlanInputs inputs = inputs_for(ChainMode::FixedStart);
    inputs.manual = {std::nullopt, std::nullopt, at("2024-05-14 10:00:00")};
    // b.mp4 starts 60 s before a.mp4 ends, hence -60; gap_seconds plays no part in this mode.
    // b.mp4's length is unknown, so c.mp4 has no gap to show.
    const std::vector<FileFacts> files = {clip("a.mp4", 60.0), clip("b.mp4", std::nullopt),
                                          clip("c.mp4", 10.0)};
    EXPECT_EQ(table(plan_starts(files, inputs)),
              QStringList({
                  u"2024-05-13 08:00:00.000000 | 固定起点 | 2024-05-13 08:01:00.000000 | - | "_s,
                  u"2024-05-13 08:00:00.000000 | 固定起点 | - | -60 | "_s,
                  u"2024-05-14 10:00:00.000000 | 手动 | 2024-05-14 10:00:10.000000 | - | "_s,
              }));
}

TEST(PlanStarts, TxtListShorterThanTheFilesLeavesTheRestWithout) {
    StartPlanInputs inputs = inputs_for(ChainMode::TxtList);
    // Times go to files by index, so b.mp4's typed 08:30 displaces the listed 09:00 instead of
    // pushing it on to c.mp4. The gap of 1740 s runs from 08:01:00 to 08:30:00.
    inputs.txt_instants = {at("2024-05-13 08:00:00"), at("2024-05-13 09:00:00")};
    inputs.manual = {std::nullopt, at("2024-05-13 08:30:00")};
    const std::vector<FileFacts> files = {clip("a.mp4", 60.0), clip("b.mp4", 60.0),
                                          clip("c.mp4", 60.0), clip("d.mp4", 60.0)};
    const QString none = u"- | 无 | - | - | TXT 列表只有 2 个时间，这个文件没有"_s;
    EXPECT_EQ(table(plan_starts(files, inputs)),
              QStringList({
                  u"2024-05-13 08:00:00.000000 | TXT | 2024-05-13 08:01:00.000000 | - | "_s,
                  u"2024-05-13 08:30:00.000000 | 手动 | 2024-05-13 08:31:00.000000 | 1740 | "_s,
                  none,
                  none,
              }));
}

TEST(PlanStarts, FileTimePutsMixedOffsetsOnOneTimeLine) {
    StartPlanInputs inputs = inputs_for(ChainMode::FileTime);
    inputs.rules.offset_us = 10'000'000; // never moves the typed start
    // 02:40:00+0200 is 08:40:00 in Shanghai, 380 s after the third file's end at 08:33:40. It also
    // beats the 09:00:00 in the fourth file's name.
    inputs.manual = {std::nullopt, std::nullopt, std::nullopt, at("2024-05-13 02:40:00+0200")};
    FileFacts iphone = clip("IMG_0421.MOV", 60.0);
    iphone.apple_creation_date = u"2024-05-13T08:30:00+0800"_s;
    // The name says 08:32:30, and creation_time is 08:33:31 in Shanghai. Name plus 60 s of length
    // is 08:33:30, one second off, so the tag is taken as the end of recording and the name gives
    // the start, 08:32:40 once the 10 s are added.
    FileFacts phone = clip("VID_20240513_083230.mp4", 60.0);
    phone.creation_time = u"2024-05-13T00:33:31.000000Z"_s;
    FileFacts unknown = clip("clip.mp4", 60.0);
    const std::vector<FileFacts> files = {iphone,
                                          clip("PXL_20240513_003200000.mp4", 60.0),
                                          phone,
                                          clip("20240513_090000.mp4", std::nullopt),
                                          clip("20240513_090500.mp4", 60.0),
                                          unknown};
    EXPECT_EQ(
        table(plan_starts(files, inputs)),
        QStringList({
            u"2024-05-13 08:30:10.000000+08:00 | QuickTime 创建日期 | "
            "2024-05-13 08:31:10.000000+08:00 | - | "_s,
            u"2024-05-13 08:32:10.000000+08:00 | 文件名 | 2024-05-13 08:33:10.000000+08:00 | 60 | "
            "文件名里是 UTC 时间，已换算到所选时区"_s,
            u"2024-05-13 08:32:40.000000 | 文件名 | 2024-05-13 08:33:40.000000 | -30 | "
            "creation_time 约等于文件名时间加时长，标记的是录制结束"_s,
            u"2024-05-13 02:40:00.000000+02:00 | 手动 | - | 380 | "_s,
            u"2024-05-13 09:05:10.000000 | 文件名 | 2024-05-13 09:06:10.000000 | - | "_s,
            u"- | 无 | - | - | 文件里找不到录制时间"_s,
        }));
}

// A clock that would run past 9999-12-31 is that file's problem alone: its row says so and the
// others keep their starts. In a chain the files after it have none until a typed start.
TEST(PlanStarts, AClockPastTheCalendarMarksOnlyItsFile) {
    const QString beyond = u"结束时间超出可表示的范围（公元 1 年至 9999 年），无法加时间戳"_s;
    StartPlanInputs inputs = inputs_for(ChainMode::FixedStart);
    // One minute is left before the calendar ends, so 30 s fit and 120 s don't. 1e13 s would be
    // 1e19 microseconds, more than a signed 64-bit integer holds, and must still give a marked
    // row. Both marked rows keep their start and lose the end.
    inputs.base = at("9999-12-31 23:59:00");
    std::vector<StartRow> rows =
        plan_starts({clip("a.mp4", 30.0), clip("b.mp4", 120.0), clip("c.mp4", 1e13)}, inputs);
    EXPECT_EQ(table(rows),
              QStringList({
                  u"9999-12-31 23:59:00.000000 | 固定起点 | 9999-12-31 23:59:30.000000 | - | "_s,
                  u"9999-12-31 23:59:00.000000 | 固定起点 | - | -30 | "_s + beyond,
                  u"9999-12-31 23:59:00.000000 | 固定起点 | - | - | "_s + beyond,
              }));
    EXPECT_EQ((std::vector<bool>{rows[0].outside_calendar, rows[1].outside_calendar,
                                 rows[2].outside_calendar}),
              (std::vector<bool>{false, true, true}));

    // b.mp4 would end 10 s into the year 10000, so c.mp4 and d.mp4 both name it as the place where
    // the chain broke. e.mp4 has a typed start but no gap, there being no end before it.
    inputs.mode = ChainMode::Chain;
    inputs.gap_seconds = 0;
    inputs.manual = {std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     at("2024-05-13 08:00:00")};
    rows = plan_starts({clip("a.mp4", 30.0), clip("b.mp4", 40.0), clip("c.mp4", 10.0),
                        clip("d.mp4", 10.0), clip("e.mp4", 10.0)},
                       inputs);
    const QString after_b =
        u"b.mp4 之后的起始时间超出可表示的范围（公元 1 年至 9999 年），无法接续计时"_s;
    EXPECT_EQ(table(rows),
              QStringList({
                  u"9999-12-31 23:59:00.000000 | 链式顺延 | 9999-12-31 23:59:30.000000 | - | "_s,
                  u"9999-12-31 23:59:30.000000 | 链式顺延 | - | 0 | "_s + beyond,
                  u"- | 无 | - | - | "_s + after_b,
                  u"- | 无 | - | - | "_s + after_b,
                  u"2024-05-13 08:00:00.000000 | 手动 | 2024-05-13 08:00:10.000000 | - | "_s,
              }));

    // An end that fits, but a gap that carries the next start past the calendar.
    inputs.gap_seconds = 3600;
    inputs.manual.clear();
    rows = plan_starts({clip("a.mp4", 30.0), clip("b.mp4", 10.0)}, inputs);
    // a.mp4 ends at 23:59:30, and only the added hour leaves the calendar, so the note falls on
    // b.mp4. value(1) gives an empty string if the row is missing, which fails the check instead
    // of reading out of bounds.
    EXPECT_EQ(table(rows).value(1),
              u"- | 无 | - | - | a.mp4 之后的起始时间超出可表示的范围（公元 1 年至 9999 年），"
              u"无法接续计时"_s);
    EXPECT_FALSE(rows[0].outside_calendar);

    // Files stand alone in this mode: the first runs 5 s from 23:59:59 past the end, and the
    // second still gets its start and end.
    inputs.mode = ChainMode::FileTime;
    rows =
        plan_starts({clip("99991231_235959.mp4", 5.0), clip("20240513_083000.mp4", 5.0)}, inputs);
    EXPECT_EQ(table(rows),
              QStringList({
                  u"9999-12-31 23:59:59.000000 | 文件名 | - | - | "_s + beyond,
                  u"2024-05-13 08:30:00.000000 | 文件名 | 2024-05-13 08:30:05.000000 | - | "_s,
              }));
}

} // namespace
