/*
 * Runs the `ass` and `filter` commands as a user would and checks exit codes, messages and output.
 * The `ass` tests pass options through a fixture that adds an output path in a temporary folder,
 * then compare the written file or make sure that none was written. Exit code 2 stands for refused
 * input and 1 for a file that could not be written. The `filter` test reads the printed value from
 * standard output and needs no file.
 */
#include "subtitle/ass_timeline.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using korvel::test::run_cli;

namespace {

class AssCommand : public testing::Test {
protected:
    // Puts `-o` and the fixture's path after the given options, so a test that needs another
    // output path calls run_cli itself.
    korvel::test::RunResult ass(const QStringList& extra) {
        return run_cli(QStringList{u"ass"_s} + extra + QStringList{u"-o"_s, out});
    }
    QString text() const { return QString::fromUtf8(korvel::test::read_file(out)); }

    QTemporaryDir dir;
    // Must stay declared after `dir`: members are initialised in order of declaration, and this
    // path is built from the folder.
    const QString out = dir.filePath(u"TS_001.ass"_s);
};

// Both examples of the file format, through the settings, the events and the writer; a custom
// place with no reference size stands where X/Y say (the second example moved left, so that
// its stamp fits the picture and is not pulled inside).
TEST_F(AssCommand, RunningClockWithDefaultSettings) {
    const auto result =
        ass({u"--width"_s, u"1920"_s, u"--height"_s, u"1080"_s, u"--duration"_s, u"2.5"_s,
             u"--start"_s, u"2024-05-13 08:30:00"_s, u"--set"_s, u"pos_time=自定义"_s});
    ASSERT_EQ(result.exit_code, 0) << result.err.toStdString();
    const QByteArray bytes = korvel::test::read_file(out);
    // The byte-order mark has to be the very first thing in the file, so the raw bytes are
    // compared here and not the decoded text.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\n"
                                 "PlayResY: 1080\n"));
    EXPECT_TRUE(bytes.contains(
        "\nStyle: st_time,Microsoft YaHei,32,&HFFFFFF&,&H000000FF,&H000000&,&H7F000000,0,0,0,0,"
        "100,100,0,0,1,2,0,7,10,10,10,1\n\n[Events]\n"));
    // 2.5 seconds give three events, one for each second begun; the last is cut at the duration,
    // 2.50, and not at 3.00. As the match is at the end of the file, it also proves that no line
    // break follows the last event.
    EXPECT_TRUE(bytes.endsWith(
        u"Effect, Text\n"
        u"Dialogue: 0,0:00:00.00,0:00:01.00,st_time,,0,0,0,,{\\pos(50,50)\\fscx100\\fscy100}"
        u"2024-05-13 星期一 08:30:00\n"
        u"Dialogue: 0,0:00:01.00,0:00:02.00,st_time,,0,0,0,,{\\pos(50,50)\\fscx100\\fscy100}"
        u"2024-05-13 星期一 08:30:01\n"
        u"Dialogue: 0,0:00:02.00,0:00:02.50,st_time,,0,0,0,,{\\pos(50,50)\\fscx100\\fscy100}"
        u"2024-05-13 星期一 08:30:02"_s.toUtf8()))
        << bytes.toStdString();
}

TEST_F(AssCommand, StaticStampWithStyleSettings) {
    // The colour, opacity and scale come out changed: #FF8000 is written as 0080FF with red and
    // blue swapped, opacity 0.5 as alpha 80 in hexadecimal, and scale 1.5 as 150 percent in the
    // event's override block. The scale fields of the style line stay at 100.
    const QStringList sets{u"time_kind=静态时间"_s, u"time_color=#FF8000"_s, u"time_opacity=0.5"_s,
                           u"time_scale=1.5"_s,     u"time_spacing_en=1"_s,  u"time_spacing=3"_s,
                           u"time_outline_w=0"_s,   u"time_x=100"_s,         u"time_y=650"_s,
                           u"pos_time=自定义"_s};
    QStringList args{u"--width"_s,    u"1280"_s, u"--height"_s, u"720"_s,
                     u"--duration"_s, u"2.5"_s,  u"--start"_s,  u"2024-05-13 08:30:00"_s};
    for (const QString& set : sets)
        args << u"--set"_s << set;
    const auto result = ass(args);
    ASSERT_EQ(result.exit_code, 0) << result.err.toStdString();
    const QStringList lines = text().split(u'\n');
    // Twelve fixed lines, with the style at index 8, and then a single event, since a static stamp
    // has one text for the whole duration.
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[2], u"PlayResX: 1280"_s);
    EXPECT_EQ(lines[3], u"PlayResY: 720"_s);
    EXPECT_EQ(lines[8], u"Style: st_time,Microsoft YaHei,32,&H0080FF&,&H000000FF,&H000000&,"
                        u"&H7F000000,0,0,0,0,100,100,3,0,1,0,0,7,10,10,10,1"_s);
    EXPECT_EQ(lines[12], u"Dialogue: 0,0:00:00.00,0:00:02.50,st_time,,0,0,0,,{\\pos(100,650)"
                         u"\\alpha&H80&\\fscx150\\fscy150}2024-05-13 星期一 08:30:00"_s);
}

TEST_F(AssCommand, UnlistedFontNameLosesItsExtension) {
    // The spaces around the name are dropped along with `.ttf`. The call also shows two inputs
    // that are accepted: a duration of 0 and a start without a time of day.
    const auto result =
        ass({u"--set"_s, u"time_font= no-such-font.ttf "_s, u"--width"_s, u"64"_s, u"--height"_s,
             u"48"_s, u"--duration"_s, u"0"_s, u"--start"_s, u"2024-05-13"_s});
    ASSERT_EQ(result.exit_code, 0) << result.err.toStdString();
    EXPECT_EQ(text().split(u'\n')[8].section(u',', 1, 1), u"no-such-font"_s);
}

TEST_F(AssCommand, BadInputIsRefused) {
    const QStringList good{u"--width"_s,    u"64"_s, u"--height"_s, u"48"_s,
                           u"--duration"_s, u"1"_s,  u"--start"_s,  u"2024-05-13"_s};
    // Works on a copy of `good` and replaces the value behind one option, so each case has exactly
    // one fault. The option must be present in `good`: for a missing one indexOf gives -1, and the
    // value would overwrite the first element.
    auto with = [&good](const QString& option, const QString& value) {
        QStringList args = good;
        args[args.indexOf(option) + 1] = value;
        return args;
    };
    // Besides the bad values, good.mid(2) leaves out `--width` and its value, and the last case
    // adds an argument that belongs to no option.
    for (const QStringList& args :
         {with(u"--width"_s, u"0"_s), with(u"--height"_s, u"tall"_s),
          with(u"--duration"_s, u"-1"_s), with(u"--duration"_s, u"inf"_s),
          with(u"--start"_s, u"yesterday"_s), good.mid(2), good + QStringList{u"extra"_s}}) {
        const auto result = ass(args);
        EXPECT_EQ(result.exit_code, 2) << args.join(u' ').toStdString();
        // The cases share one output path, so a file written by an earlier case would show up here
        // as well.
        EXPECT_FALSE(QFile::exists(out));
    }
    const auto bad_number = ass(good + QStringList{u"--set"_s, u"time_size=big"_s});
    EXPECT_EQ(bad_number.exit_code, 2);
    EXPECT_THAT(bad_number.err.toStdString(),
                testing::HasSubstr("setting 'time_size' takes a whole number from 8 to 512, "
                                   "got 'big'"));
    EXPECT_FALSE(QFile::exists(out));

    // The folder `no` does not exist. The options are valid, so the failure comes from writing and
    // has its own exit code.
    const auto unwritable =
        run_cli(QStringList{u"ass"_s} + good + QStringList{u"-o"_s, dir.filePath(u"no/x.ass"_s)});
    EXPECT_EQ(unwritable.exit_code, 1);
    EXPECT_THAT(unwritable.err.toStdString(), testing::HasSubstr("x.ass"));
}

// A font name with a comma would move the size, colours and angle of the style line: refused
// with the value named, given on the command line or carried by a preset, and no file written.
TEST_F(AssCommand, AFontNameTheStyleLineCannotHoldIsRefused) {
    const QStringList good{u"--width"_s,    u"64"_s, u"--height"_s, u"48"_s,
                           u"--duration"_s, u"1"_s,  u"--start"_s,  u"2024-05-13"_s};
    const QString preset = dir.filePath(u"evil.json"_s);
    // Unrefused, the first name would put 300 in the size field and &H0000FF& in the colour field;
    // the second would start a new line.
    for (const QString& font : {u"Evil,300,&H0000FF&"_s, u"Arial\nDialogue: 0"_s}) {
        const auto set = ass(good + QStringList{u"--set"_s, u"time_font="_s + font});
        EXPECT_EQ(set.exit_code, 2) << font.toStdString();
        EXPECT_THAT(set.err.toStdString(),
                    testing::HasSubstr(u"setting 'time_font' takes a font name without commas "
                                       u"or control characters, got '%1'"_s.arg(font)
                                           .toStdString()));
        EXPECT_FALSE(QFile::exists(out));

        // dump() escapes the line break, so the preset is valid JSON and the refusal concerns the
        // font name, not the parsing.
        nlohmann::ordered_json record = {{"time_style", {{"font", font.toStdString()}}}};
        korvel::test::write_file(preset, QByteArray::fromStdString(record.dump()));
        const auto carried = ass(good + QStringList{u"--preset"_s, preset});
        EXPECT_EQ(carried.exit_code, 2) << font.toStdString();
        EXPECT_THAT(carried.err.toStdString(), testing::HasSubstr("字体名称不能含有逗号"));
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST(FilterCommand, PrintsTheFilterValue) {
    const auto plain = run_cli({u"filter"_s, u"/tmp/TS_001.ass"_s});
    EXPECT_EQ(plain.exit_code, 0);
    EXPECT_EQ(plain.out, QByteArray("ass='/tmp/TS_001.ass'\n"));
    // FFmpeg reads the value twice, first as a filter graph and then as the filter's options. In
    // O\'\''Brien the first reading ends the quoted part, takes \' as a quote and opens a new
    // quoted part, which leaves O\'Brien for the second reading to turn into O'Brien. The colon
    // needs a backslash for the second reading only, where it would otherwise separate options.
    const auto with_fonts = run_cli({u"filter"_s, u"/t/O'Brien/TS_001.ass"_s, u"/t/f:c"_s});
    EXPECT_EQ(with_fonts.out,
              QByteArray("ass='/t/O\\'\\''Brien/TS_001.ass':fontsdir='/t/f\\:c'\n"));
    // After `--` a leading dash no longer marks an option. The relative name is printed with the
    // current folder in front.
    const auto relative = run_cli({u"filter"_s, u"--"_s, u"-x.ass"_s});
    EXPECT_EQ(relative.out, (u"ass='"_s + QDir::currentPath() + u"/-x.ass'\n"_s).toUtf8());
    for (const QStringList& args :
         {QStringList{u"filter"_s}, QStringList{u"filter"_s, u"a"_s, u"b"_s, u"c"_s}}) {
        EXPECT_EQ(run_cli(args).exit_code, 2);
    }
}

} // namespace
