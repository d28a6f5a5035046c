#include "cli/text_table.h"

#include "support/media_clips.h"
#include "support/raw_names.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <map>

using namespace Qt::StringLiterals;
using korvel::test::run_cli;

namespace {

// The files' modification time: they were copied off the card later in the day.
const QDateTime COPIED = QDateTime(QDate(2024, 5, 13), QTime(10, 0, 0), Qt::UTC);

struct Row {
    std::string start; // "" for null
    std::string source;
    std::string note; // "" for null, else a part of it
};

class TimesCommand : public testing::Test {
protected:
    QTemporaryDir root;
    QString at(const QString& relative) const { return QDir(root.path()).filePath(relative); }

    // A two-second clip with the given output options (tags), dated COPIED.
    QString clip(const QString& relative, const QStringList& options = {}) {
        QString path = at(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_EQ(korvel::test::make_clip(path, 2, true, false,
                                          QStringList{u"-c:v"_s, u"libx264"_s} + options),
                  QString());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(COPIED, QFileDevice::FileModificationTime));
        return path;
    }

    // The camera habits of a day's clips, in one folder.
    void day_of_clips() {
        clip(u"day/20240513_083000_F.mp4"_s);      // dashcam name
        clip(u"day/PXL_20240513_003000123.mp4"_s); // Pixel: UTC name
        clip(u"day/IMG_0001.MOV"_s,
             {u"-metadata"_s, // iPhone
              u"com.apple.quicktime.creationdate=2024-05-13T08:30:00+0800"_s, u"-metadata"_s,
              u"creation_time=2024-05-13T00:30:02Z"_s, u"-movflags"_s, u"use_metadata_tags"_s});
        clip(u"day/phone.mp4"_s, {u"-metadata"_s, u"creation_time=2024-05-13T06:30:00Z"_s});
        // An Android phone names the start and stamps creation_time at the end (UTC).
        clip(u"day/VID_20240513_090000.mp4"_s,
             {u"-metadata"_s, u"creation_time=2024-05-13T07:00:02Z"_s});
        clip(u"day/untimed.mp4"_s);
    }

    // times --json by file name.
    std::map<QString, nlohmann::json> json_rows(const QStringList& args, int exit_code = 0) {
        const auto result = run_cli(QStringList{u"times"_s, u"--json"_s} + args);
        EXPECT_EQ(result.exit_code, exit_code) << result.err.toStdString();
        std::map<QString, nlohmann::json> rows;
        for (const QByteArray& line : result.out.split('\n')) {
            if (line.isEmpty())
                continue;
            const nlohmann::json row = nlohmann::json::parse(line.toStdString());
            EXPECT_TRUE(row.contains("rate") && row["rate"].is_number()) << line.toStdString();
            EXPECT_EQ(row.size(), 7U) << line.toStdString();
            rows[QFileInfo(QString::fromStdString(row["file"].get<std::string>())).fileName()] =
                row;
        }
        return rows;
    }
};

Row row_of(const nlohmann::json& row) {
    return {row["start"].is_null() ? std::string() : row["start"].get<std::string>(),
            row["source"].get<std::string>(),
            row["note"].is_null() ? std::string() : row["note"].get<std::string>()};
}

// Each clip's clock comes from its own habit: the QuickTime date with its offset before the
// creation_time beside it, a dashcam's local name, a Pixel's UTC name and a phone's UTC
// creation_time in the footage zone (summer time in Berlin), the modification time less the
// length for a clip with nothing else. A phone's creation_time that lies one length after its
// name's time is said to mark the end. The correction moves every start.
TEST_F(TimesCommand, EachClipStartsByItsOwnClock) {
    day_of_clips();
    const auto rows =
        json_rows({u"--set"_s, u"mode=file"_s, u"--set"_s, u"time_zone=Europe/Berlin"_s, u"--set"_s,
                   u"clock_offset=+00:01:30"_s, at(u"day"_s)});
    const std::map<QString, Row> expected{
        {u"20240513_083000_F.mp4"_s, {"2024-05-13 08:31:30.000000", "name", ""}},
        {u"PXL_20240513_003000123.mp4"_s, {"2024-05-13 02:31:30.123000+02:00", "name", "UTC"}},
        {u"IMG_0001.MOV"_s, {"2024-05-13 08:31:30.000000+08:00", "quicktime", ""}},
        {u"phone.mp4"_s, {"2024-05-13 08:31:30.000000+02:00", "creation_time", ""}},
        {u"VID_20240513_090000.mp4"_s, {"2024-05-13 09:01:30.000000", "name", "标记的是录制结束"}},
        {u"untimed.mp4"_s, {"2024-05-13 12:01:28.000000+02:00", "mtime", "只有修改时间"}},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (const auto& [name, want] : expected) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(rows.contains(name));
        const nlohmann::json& row = rows.at(name);
        const Row got = row_of(row);
        EXPECT_EQ(got.start, want.start);
        EXPECT_EQ(got.source, want.source);
        if (want.note.empty())
            EXPECT_EQ(got.note, "") << row.dump();
        else
            EXPECT_THAT(got.note, testing::HasSubstr(want.note)) << row.dump();
        EXPECT_NEAR(row["duration"].get<double>(), 2.0, 0.05);
        EXPECT_EQ(row["end"].is_null(), row["start"].is_null());
    }
}

// Three GBK names, two Latin-1 names, an emoji and a CJK character beyond U+FFFF in one folder
// given by a relative name: each is a row of its own, by the name it shows; an emoji named on the
// command line is read too.
TEST_F(TimesCommand, NamesThatAreNotUtf8AndEmojiAreEachTheirOwnRow) {
    korvel::test::RawNamedFiles raw;
    QStringList expected;
    for (const korvel::test::ForeignName& name : korvel::test::FOREIGN_NAMES) {
        raw.rename(clip(u"in/made.mp4"_s), at(u"in"_s), name.bytes + ".mp4");
        expected << name.shown + u".mp4"_s;
    }
    for (const QString& name : {u"行车📷.mp4"_s, u"\U00020087.mp4"_s}) {
        clip(u"in/"_s + name);
        expected << name;
    }
    const QString home = QDir::currentPath();
    QDir::setCurrent(root.path());
    const auto folder_rows = json_rows({u"in"_s});
    const auto named_rows = json_rows({u"in/行车📷.mp4"_s});
    QDir::setCurrent(home);
    QStringList names;
    for (const auto& [name, row] : folder_rows) {
        names << name;
        EXPECT_NEAR(row["duration"].get<double>(), 2.0, 0.05) << name.toStdString();
    }
    expected.sort();
    names.sort();
    EXPECT_EQ(names, expected);
    EXPECT_EQ(named_rows.size(), 1U);
    EXPECT_TRUE(named_rows.contains(u"行车📷.mp4"_s));
}

// The other modes show their computed starts; a TXT list shorter than the files shows which have
// none; an input that is no video is named and the command fails, after printing the rest.
TEST_F(TimesCommand, OtherModesShowTheirStarts) {
    clip(u"a.mp4"_s);
    clip(u"b.mp4"_s);
    korvel::test::write_file(at(u"one.txt"_s), "2024-05-13 09:00:00\n");
    const struct {
        QStringList settings;
        Row a, b;
    } cases[] = {
        {{u"mode=chain"_s, u"start=2024-05-13 08:00:00"_s, u"gap=00:00:10"_s},
         {"2024-05-13 08:00:00.000000", "chain", ""},
         {"2024-05-13 08:00:12.000000", "chain", ""}},
        {{u"mode=fixed"_s, u"start=2024-05-13 08:00:00"_s},
         {"2024-05-13 08:00:00.000000", "fixed", ""},
         {"2024-05-13 08:00:00.000000", "fixed", ""}},
        {{u"mode=txt"_s, u"txt="_s + at(u"one.txt"_s)},
         {"2024-05-13 09:00:00.000000", "txt", ""},
         {"", "none", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.join(u' ').toStdString());
        QStringList args;
        for (const QString& setting : c.settings)
            args << u"--set"_s << setting;
        const auto rows = json_rows(args + QStringList{at(u"a.mp4"_s), at(u"b.mp4"_s)});
        ASSERT_EQ(rows.size(), 2U);
        for (const auto& [name, want] : {std::pair{u"a.mp4"_s, c.a}, std::pair{u"b.mp4"_s, c.b}}) {
            const Row got = row_of(rows.at(name));
            EXPECT_EQ(got.start, want.start) << name.toStdString();
            EXPECT_EQ(got.source, want.source) << name.toStdString();
        }
    }
    const auto result = run_cli({u"times"_s, u"--json"_s, at(u"a.mp4"_s), at(u"missing.mp4"_s)});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_THAT(result.err.toStdString(), testing::HasSubstr("以下 1 个输入不会被处理"));
    EXPECT_THAT(result.err.toStdString(), testing::HasSubstr("missing.mp4"));
    EXPECT_EQ(result.out.count('\n'), 1);
}

// A zone that does not exist refuses, as a run would, before any file is read.
// A clip cut off inside its data claims ten seconds and plays five: the next clip of the chain
// starts where it really ends.
TEST_F(TimesCommand, AChainGoesOnWhereACutClipEnds) {
    const QString whole = at(u"whole.mp4"_s);
    ASSERT_EQ(korvel::test::make_clip(whole, 10, true, true,
                                      {u"-c:v"_s, u"libx264"_s, u"-movflags"_s, u"+faststart"_s}),
              QString());
    const QByteArray bytes = korvel::test::read_file(whole);
    korvel::test::write_file(at(u"a.mp4"_s), bytes.left(bytes.size() / 2));
    clip(u"b.mp4"_s);
    const auto rows =
        json_rows({u"--set"_s, u"mode=chain"_s, u"--set"_s, u"gap=00:00:00"_s, u"--set"_s,
                   u"start=2024-05-13 08:00:00"_s, at(u"a.mp4"_s), at(u"b.mp4"_s)});
    ASSERT_EQ(rows.size(), 2U);
    const double played = rows.at(u"a.mp4"_s)["duration"].get<double>();
    EXPECT_GT(played, 3.0);
    EXPECT_LT(played, 7.0);
    EXPECT_EQ(rows.at(u"a.mp4"_s)["end"], rows.at(u"b.mp4"_s)["start"]);
    const QString second_start = QString::fromStdString(rows.at(u"b.mp4"_s)["start"]);
    EXPECT_TRUE(second_start.startsWith(u"2024-05-13 08:00:0"_s)) << second_start.toStdString();
}

// An Android timelapse (one picture a second played at 30) and slow motion (120 played at 30):
// their clocks run ×30 and ×0.25, and a chain goes on from where each clock ends.
TEST_F(TimesCommand, TimelapseAndSlowMotionRunAtTheirCaptureRate) {
    const QStringList tagged{u"-r"_s, u"30"_s, u"-movflags"_s, u"use_metadata_tags"_s,
                             u"-metadata"_s};
    clip(u"a_timelapse.mp4"_s, tagged + QStringList{u"com.android.capture.fps=1"_s});
    clip(u"b_slow.mp4"_s, tagged + QStringList{u"com.android.capture.fps=120"_s});
    clip(u"c_plain.mp4"_s);
    ASSERT_EQ(korvel::test::probe_entries(at(u"a_timelapse.mp4"_s),
                                          u"format_tags=com.android.capture.fps"_s),
              u"1"_s);
    const QStringList chain{u"--set"_s,        u"mode=chain"_s, u"--set"_s,
                            u"gap=00:00:00"_s, u"--set"_s,      u"start=2024-05-13 08:00:00"_s};
    const QStringList files{at(u"a_timelapse.mp4"_s), at(u"b_slow.mp4"_s), at(u"c_plain.mp4"_s)};
    auto rows = json_rows(chain + files);
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows.at(u"a_timelapse.mp4"_s)["rate"], 30.0);
    EXPECT_EQ(rows.at(u"a_timelapse.mp4"_s)["end"], "2024-05-13 08:01:00.000000");
    EXPECT_EQ(rows.at(u"b_slow.mp4"_s)["rate"], 0.25);
    EXPECT_EQ(rows.at(u"b_slow.mp4"_s)["end"], "2024-05-13 08:01:00.500000");
    EXPECT_EQ(rows.at(u"c_plain.mp4"_s)["rate"], 1.0);
    EXPECT_EQ(rows.at(u"c_plain.mp4"_s)["end"], "2024-05-13 08:01:02.500000");
    // A rate typed for every file, and the table's column.
    rows = json_rows(chain + QStringList{u"--set"_s, u"clock_rate=1/4"_s} + files);
    EXPECT_EQ(rows.at(u"a_timelapse.mp4"_s)["end"], "2024-05-13 08:00:00.500000");
    const auto table = run_cli(QStringList{u"times"_s} + chain + files);
    EXPECT_EQ(table.exit_code, 0);
    EXPECT_THAT(table.out.toStdString(), testing::HasSubstr("速率"));
    EXPECT_THAT(table.out.toStdString(), testing::HasSubstr("×30"));
    EXPECT_THAT(table.out.toStdString(), testing::HasSubstr("×0.25"));
    const auto refused = run_cli(QStringList{u"times"_s, u"--set"_s, u"clock_rate=fast"_s} + files);
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_THAT(refused.err.toStdString(), testing::HasSubstr("时钟速率"));
}

TEST_F(TimesCommand, UnknownZoneIsRefused) {
    clip(u"a.mp4"_s);
    const QStringList zone{u"--set"_s, u"mode=file"_s, u"--set"_s, u"time_zone=Europe/Atlantis"_s};
    for (const QStringList& args :
         {QStringList{u"times"_s} + zone + QStringList{at(u"a.mp4"_s)},
          QStringList{u"run"_s} + zone + QStringList{u"-o"_s, at(u"out"_s), at(u"a.mp4"_s)}}) {
        const auto result = run_cli(args);
        const QString command = args.first();
        EXPECT_EQ(result.exit_code, 2) << command.toStdString();
        EXPECT_THAT(result.err.toStdString(), testing::HasSubstr("Europe/Atlantis"));
        EXPECT_TRUE(result.out.isEmpty());
    }
}

// A word that names no zone was once read as UTC without a word (00:30+00:00 where Shanghai gives
// 08:30+08:00): now it refuses, naming what would fit, and the zones the database holds, UTC,
// fixed offsets and the system's zone keep reading.
TEST_F(TimesCommand, ZoneWordsAreRefusedNamingWhatWouldFit) {
    clip(u"phone.mp4"_s, {u"-metadata"_s, u"creation_time=2024-05-13T00:30:00Z"_s});
    struct Case {
        QString zone;
        int exit_code;
        std::string shown; // the start, or a part of the refusal
    };
    const Case cases[] = {
        {u"CST"_s, 2,
         "\"CST\" 是时区缩写，可指不同的时区；请改用 IANA 时区名：Asia/Shanghai、"
         "America/Chicago"},
        {u"Beijing"_s, 2, "时区不认识：\"Beijing\"；可改用 Asia/Shanghai"},
        {u"Shanghai"_s, 2, "时区不认识：\"Shanghai\"；可改用 Asia/Shanghai"},
        {u"China"_s, 2, "时区不认识：\"China\"；可改用 Asia/Shanghai"},
        {u"Asia/Shanghai"_s, 0, "2024-05-13 08:30:00.000000+08:00"},
        {u"+08:00"_s, 0, "2024-05-13 08:30:00.000000+08:00"},
        {u"EST"_s, 0, "2024-05-12 19:30:00.000000-05:00"},
        {u"UTC"_s, 0, "2024-05-13 00:30:00.000000+00:00"},
        {QString(), 0, ""},
    };
    for (const Case& c : cases) {
        const auto result = run_cli({u"times"_s, u"--json"_s, u"--set"_s, u"mode=file"_s,
                                     u"--set"_s, u"time_zone="_s + c.zone, at(u"phone.mp4"_s)});
        EXPECT_EQ(result.exit_code, c.exit_code) << c.zone.toStdString();
        if (c.exit_code != 0) {
            EXPECT_THAT(result.err.toStdString(), testing::HasSubstr(c.shown));
            EXPECT_TRUE(result.out.isEmpty());
        } else {
            EXPECT_THAT(result.out.toStdString(), testing::HasSubstr(c.shown));
        }
    }
    // A run refuses before it starts, and writes nothing.
    const auto run = run_cli(
        {u"run"_s, u"--set"_s, u"time_zone=Beijing"_s, u"-o"_s, at(u"out"_s), at(u"phone.mp4"_s)});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_THAT(run.err.toStdString(), testing::HasSubstr("可改用 Asia/Shanghai"));
    EXPECT_TRUE(QDir(at(u"out"_s)).isEmpty());
}

// A name whose clock would run past 9999-12-31 is that file's problem: `times` shows it with its
// reason and the others with their starts, `plan` plans every file and names it, and a run of
// the plan or of the folder fails it alone.
TEST_F(TimesCommand, AClockPastTheCalendarIsThatFilesProblemOnly) {
    clip(u"day/20240513_083000.mp4"_s);
    clip(u"day/99991231_235959.mp4"_s);
    clip(u"day/20240513_090000.mp4"_s);
    const QStringList settings{u"--set"_s, u"mode=file"_s, u"--set"_s, u"time_zone=UTC"_s};
    const std::string beyond = "结束时间超出可表示的范围（公元 1 年至 9999 年），无法加时间戳";

    const auto table = run_cli(QStringList{u"times"_s} + settings + QStringList{at(u"day"_s)});
    EXPECT_EQ(table.exit_code, 0) << table.err.toStdString();
    EXPECT_EQ(table.out.count('\n'), 4) << table.out.toStdString();
    EXPECT_THAT(table.out.toStdString(), testing::HasSubstr(beyond));
    auto rows = json_rows(settings + QStringList{at(u"day"_s)});
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[u"99991231_235959.mp4"_s]["start"], "9999-12-31 23:59:59.000000");
    EXPECT_TRUE(rows[u"99991231_235959.mp4"_s]["end"].is_null());
    EXPECT_EQ(rows[u"99991231_235959.mp4"_s]["note"], beyond);
    EXPECT_EQ(rows[u"20240513_090000.mp4"_s]["start"], "2024-05-13 09:00:00.000000");

    const QString plan_file = at(u"plan.json"_s);
    const auto plan = run_cli(QStringList{u"plan"_s} + settings +
                              QStringList{u"-o"_s, at(u"out"_s), at(u"day"_s)});
    EXPECT_EQ(plan.exit_code, 0) << plan.err.toStdString();
    EXPECT_THAT(
        plan.err.toStdString(),
        testing::HasSubstr("警告：计时超出可表示的范围（公元 1 年至 9999 年），运行时会失败：" +
                           at(u"day/99991231_235959.mp4"_s).toStdString()));
    const nlohmann::json planned = nlohmann::json::parse(plan.out.toStdString());
    EXPECT_EQ(planned["files"].size(), 3U);
    korvel::test::write_file(plan_file, plan.out);

    for (const QStringList& run :
         {QStringList{u"run"_s, u"--plan"_s, plan_file, u"--set"_s, u"continue_on_error=1"_s},
          QStringList{u"run"_s} + settings +
              QStringList{u"--set"_s, u"continue_on_error=1"_s, u"--set"_s, u"overwrite=1"_s,
                          u"-o"_s, at(u"out"_s), at(u"day"_s)}}) {
        const auto result = run_cli(run);
        EXPECT_EQ(result.exit_code, 1) << result.err.toStdString();
        EXPECT_THAT(result.out.toStdString(), testing::HasSubstr("失败 [3/3] 99991231_235959.mp4"));
        EXPECT_EQ(QDir(at(u"out"_s)).entryList(QDir::Files),
                  QStringList({u"20240513_083000.mp4"_s, u"20240513_090000.mp4"_s}));
    }
}

// The plain table lines its columns up in a terminal, wide characters counted twice, and marks an
// overlap: the rear camera's clip starts a second after the front one's, which runs two.
TEST_F(TimesCommand, TableLinesUpItsColumns) {
    clip(u"20240513_083000_F.mp4"_s);
    clip(u"20240513_083001_R.mp4"_s);
    clip(u"录像 20240513_083010.mp4"_s);
    const auto result =
        run_cli({u"times"_s, u"--set"_s, u"mode=file"_s, at(u"20240513_083000_F.mp4"_s),
                 at(u"20240513_083001_R.mp4"_s), at(u"录像 20240513_083010.mp4"_s)});
    EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
    const QStringList lines = QString::fromUtf8(result.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    const auto column = [](const QString& line, const QString& text) {
        const qsizetype found = line.indexOf(text);
        return found < 0 ? -1 : korvel::cli::terminal_width(line.left(found));
    };
    const int start_column = column(lines[0], u"起始"_s);
    ASSERT_GT(start_column, 0);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(column(lines[i], u"2024-05-13 08:"_s), start_column) << lines[i].toStdString();
        EXPECT_EQ(column(lines[i], u"文件名"_s), column(lines[0], u"来源"_s))
            << lines[i].toStdString();
    }
    EXPECT_TRUE(lines[1].contains(u"0:00:02"_s)) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(u"-0:00:01 重叠"_s)) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].contains(u"+0:00:07"_s)) << lines[3].toStdString();
}

// A run in the file-time mode stamps each clip from the start the table shows for it.
TEST_F(TimesCommand, RunStampsTheStartsTheTableShows) {
    day_of_clips();
    const QStringList settings{u"--set"_s, u"mode=file"_s,
                               u"--set"_s, u"time_zone=Europe/Berlin"_s,
                               u"--set"_s, u"clock_offset=+00:01:30"_s};
    const auto rows = json_rows(settings + QStringList{at(u"day"_s)});
    ASSERT_EQ(rows.size(), 6U);
    const auto run = run_cli(QStringList{u"run"_s} + settings +
                             QStringList{u"--set"_s, u"output_mode=soft"_s, u"--set"_s,
                                         u"weekday=false"_s, u"-o"_s, at(u"out"_s), at(u"day"_s)});
    ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
    for (const auto& [name, row] : rows) {
        SCOPED_TRACE(name.toStdString());
        const QString stamped = korvel::test::first_subtitle_track(
            at(u"out/"_s + QFileInfo(name).completeBaseName() + u".mkv"_s));
        const qsizetype first_event = stamped.indexOf(u"Dialogue:"_s);
        ASSERT_GE(first_event, 0) << stamped.toStdString();
        // The stamp's clock shows whole seconds of the start.
        const QString start = QString::fromStdString(row["start"].get<std::string>()).left(19);
        const QString event = stamped.mid(first_event).section(u'\n', 0, 0);
        EXPECT_TRUE(event.contains(start)) << event.toStdString();
    }
}

} // namespace
