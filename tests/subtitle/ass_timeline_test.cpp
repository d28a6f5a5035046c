/*
 * Checks the writer that turns a stamp style and a list of timed texts into an ASS subtitle file.
 * Most tests call ass_timeline_bytes and compare the result with lines put together by the helpers
 * here, either whole or at its end, where the last event stands. Others give hostile or extreme
 * values to the font, colour, number and text fields and make sure that the file keeps its line
 * and field structure. The parameterised tests cover colours, times and override tags one value at
 * a time. The AssFile tests write real files, and the last of them passes one through FFmpeg and
 * back.
 */
#include "subtitle/ass_timeline.h"

#include "support/media_clips.h"
#include "support/test_support.h"

#include <QDir>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// Serves twice: as a line of the expected file and, split at its commas, as the number of fields
// each style line must have.
const QString style_format =
    u"Format: Name,Fontname,Fontsize,PrimaryColour,SecondaryColour,OutlineColour,BackColour,"
    u"Bold,Italic,Underline,StrikeOut,ScaleX,ScaleY,Spacing,Angle,BorderStyle,Outline,Shadow,"
    u"Alignment,MarginL,MarginR,MarginV,Encoding"_s;

// The expected file: byte-order mark, then the lines joined by the line break.
QByteArray file_of(const QStringList& lines, const char* eol = "\n") {
    // The break stands between lines only, so the expected file has none after its last line.
    return "\xEF\xBB\xBF" + lines.join(QString::fromLatin1(eol)).toUtf8();
}

// Gives the 12 lines that come before the events. Tests rely on the positions: the style line is
// at index 8, and the first event would be at index 12.
QStringList head_lines(int width, int height, const QString& style_line) {
    return {u"[Script Info]"_s,
            u"ScriptType: v4.00+"_s,
            u"PlayResX: "_s + QString::number(width),
            u"PlayResY: "_s + QString::number(height),
            u"ScaledBorderAndShadow: yes"_s,
            QString(),
            u"[V4+ Styles]"_s,
            style_format,
            style_line,
            QString(),
            u"[Events]"_s,
            u"Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text"_s};
}

// A style as the writer gets it: the font resolved to a family name.
StampStyle writer_style() {
    StampStyle style;
    style.font_choice = u"Microsoft YaHei"_s;
    style.size_px = 36;
    style.x_px = 20;
    style.y_px = 20;
    return style;
}

// The style behind the two byte-exact examples; it differs from writer_style in size and position
// only.
StampStyle example_style() {
    StampStyle style = writer_style();
    style.size_px = 32;
    style.x_px = 50;
    style.y_px = 50;
    return style;
}

TEST(AssTimeline, RunningClockExampleIsByteExact) {
    const std::vector<TimeEvent> events{{0, 1000, u"2024-05-13 星期一 08:30:00"_s},
                                        {1000, 2000, u"2024-05-13 星期一 08:30:01"_s},
                                        {2000, 2500, u"2024-05-13 星期一 08:30:02"_s}};
    const QStringList lines =
        head_lines(1920, 1080,
                   u"Style: st_time,Microsoft YaHei,32,&HFFFFFF&,&H000000FF,&H000000&,"
                   u"&H7F000000,0,0,0,0,100,100,0,0,1,2,0,7,10,10,10,1"_s) +
        QStringList{u"Dialogue: 0,0:00:00.00,0:00:01.00,st_time,,0,0,0,,{\\pos(50,50)\\fscx100"
                    u"\\fscy100}2024-05-13 星期一 08:30:00"_s,
                    u"Dialogue: 0,0:00:01.00,0:00:02.00,st_time,,0,0,0,,{\\pos(50,50)\\fscx100"
                    u"\\fscy100}2024-05-13 星期一 08:30:01"_s,
                    u"Dialogue: 0,0:00:02.00,0:00:02.50,st_time,,0,0,0,,{\\pos(50,50)\\fscx100"
                    u"\\fscy100}2024-05-13 星期一 08:30:02"_s};
    EXPECT_EQ(ass_timeline_bytes(1920, 1080, example_style(), events, Platform::Other),
              file_of(lines));
    // The platform changes nothing but the line break: with Windows each one is written as CR LF,
    // and the rest of the bytes stay the same.
    EXPECT_EQ(ass_timeline_bytes(1920, 1080, example_style(), events, Platform::Windows),
              file_of(lines, "\r\n"));
}

TEST(AssTimeline, StaticExampleIsByteExact) {
    StampStyle style = example_style();
    style.color = u"#FF8000"_s;
    style.opacity = 0.5;
    style.scale = 1.5;
    style.spacing_px = 3;
    // A negative outline width is written as 0: the field after border style 1 in the expected
    // line.
    style.outline_width_px = -1;
    style.x_px = 1100;
    style.y_px = 650;
    const QStringList lines =
        head_lines(1280, 720,
                   u"Style: st_time,Microsoft YaHei,32,&H0080FF&,&H000000FF,&H000000&,"
                   u"&H7F000000,0,0,0,0,100,100,3,0,1,0,0,7,10,10,10,1"_s) +
        QStringList{u"Dialogue: 0,0:00:00.00,0:00:02.50,st_time,,0,0,0,,{\\pos(1100,650)"
                    u"\\alpha&H80&\\fscx150\\fscy150}2024-05-13 星期一 08:30:00"_s};
    // MacOS gets the plain line feed, like Other.
    EXPECT_EQ(ass_timeline_bytes(1280, 720, style, {{0, 2500, u"2024-05-13 星期一 08:30:00"_s}},
                                 Platform::MacOS),
              file_of(lines));
}

// With no events the file is still complete: it stops right after the event format line, without a
// break behind it.
TEST(AssTimeline, WithoutEventsTheFileEndsWithTheEventFormat) {
    StampStyle style = writer_style();
    style.font_choice.clear(); // written as the default family
    const QByteArray bytes = ass_timeline_bytes(640, 360, style, {}, Platform::Windows);
    EXPECT_EQ(bytes, file_of(head_lines(640, 360,
                                        u"Style: st_time,Microsoft YaHei,36,&HFFFFFF&,&H000000FF,"
                                        u"&H000000&,&H7F000000,0,0,0,0,100,100,0,0,1,2,0,7,10,"
                                        u"10,10,1"_s),
                             "\r\n"));
}

TEST(AssTimeline, NumbersBeyondIntKeepTheirSignAtItsEnd) {
    StampStyle style = writer_style();
    // 2^40 has 32 zero bits at its low end, so cutting it down to an int would give 0. The writer
    // limits it to the nearest int instead: 2147483647 for the large values, -2147483648 for the
    // negative ones.
    style.size_px = 1LL << 40;
    style.spacing_px = -(1LL << 40);
    style.x_px = -(1LL << 40);
    style.y_px = 1LL << 40;
    const QString bytes =
        QString::fromUtf8(ass_timeline_bytes(10, 10, style, {{0, 0, u"t"_s}}, Platform::Other));
    EXPECT_TRUE(bytes.contains(u",2147483647,&HFFFFFF&,"_s)) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains(u",100,100,-2147483648,0,1,"_s)) << bytes.toStdString();
    EXPECT_TRUE(bytes.endsWith(u"{\\pos(-2147483648,2147483647)\\fscx100\\fscy100}t"_s))
        << bytes.toStdString();
}

TEST(AssTimeline, TextKeepsEverythingButBraces) {
    // Braces would open an override block, in which {\b1} is a command and not text, so they
    // become parentheses. With the braces gone \b needs no further change, while \N would still
    // break the line and gets an invisible character after its backslash.
    const QString text = u"{A}\\N 😀 ünï {\\b1}"_s;
    // The second event holds %1 and %2, which QString::arg would take for places to fill in; they
    // must come out as they went in.
    const QByteArray bytes = ass_timeline_bytes(
        10, 10, writer_style(), {{0, 0, text}, {0, 0, u"%1 %2"_s}}, Platform::Other);
    EXPECT_TRUE(bytes.endsWith(
        u"\\fscy100}(A)\\\u2060N 😀 ünï (\\b1)\nDialogue: 0,0:00:00.00,0:00:00.00,st_time,,0,0,0,,"
        u"{\\pos(20,20)\\fscx100\\fscy100}%1 %2"_s.toUtf8()))
        << bytes.toStdString();
}

struct TextCase {
    const char* what;
    QString text;
    QString written;
};

// What the subtitle reader would take as a line end, a line break, a hard space or the end of
// the text shows as given instead.
TEST(AssTimeline, TextIsWrittenSoThatItShowsAsGiven) {
    // U+2060, the word joiner, has no width. Placed between the backslash and the letter, it keeps
    // the reader from seeing an escape and leaves the visible text as typed.
    const QString joiner(QChar(0x2060));
    // Only a backslash before n, h or N gets the joiner; the other backslashes stay as they are.
    // CR, LF and CR LF each become one \N, so "b\r\nc" has a single break. A backslash typed
    // before a real line break stays in front of the \N written for it. A NUL is dropped.
    const TextCase cases[] = {
        {"backslash_n_as_typed", u"C:\\New"_s, u"C:\\"_s + joiner + u"New"_s},
        {"every_reader_escape", u"\\n\\h\\N"_s,
         u"\\"_s + joiner + u"n\\"_s + joiner + u"h\\"_s + joiner + u"N"_s},
        {"other_backslashes", u"\\x\\ \\"_s, u"\\x\\ \\"_s},
        {"line_breaks", u"a\nb\r\nc\rd"_s, u"a\\Nb\\Nc\\Nd"_s},
        {"backslash_before_a_line_break", u"a\\\nb"_s, u"a\\\\Nb"_s},
        {"nul", u"a"_s + QChar(0) + u"b"_s, u"ab"_s},
    };
    for (const TextCase& c : cases) {
        const QByteArray bytes =
            ass_timeline_bytes(10, 10, writer_style(), {{0, 0, c.text}}, Platform::Other);
        EXPECT_TRUE(bytes.endsWith((u"\\fscy100}"_s + c.written).toUtf8()))
            << c.what << ": " << bytes.toStdString();
    }
}

// Each text contains what would be a complete second event if its line breaks reached the file.
TEST(AssTimeline, ALineBreakInTheTextAddsNoDialogueLine) {
    const QString injected =
        u"12:00\nDialogue: 0,0:00:00.00,9:00:00.00,st_time,,0,0,0,,{\\pos(0,0)}X\r\n"_s;
    const QByteArray bytes = ass_timeline_bytes(
        10, 10, writer_style(), {{0, 1000, injected}, {1000, 2000, injected}}, Platform::Windows);
    // Two events must give two Dialogue lines, however many the texts imitate.
    EXPECT_EQ(bytes.count("\r\nDialogue: "), 2) << bytes.toStdString();
    // 12 head lines and 2 events make 14 lines with 13 breaks between them, one more than the head
    // has lines. The breaks inside the texts are written as \N and do not count.
    EXPECT_EQ(bytes.count('\n'), head_lines(10, 10, QString()).size() + 1);
}

TEST(AssTimeline, FontAndColourTextsAreCopiedLiterally) {
    StampStyle style = writer_style();
    style.font_choice = u"%2 字体 %1"_s;
    // bgr takes the six characters as three pairs and reverses them, so %1%2%3 becomes %3%2%1. If
    // the line were filled in by successive arg() calls, the markers in the font or colour would
    // be replaced by later values.
    style.color = u"%1%2%3"_s;
    const QByteArray bytes = ass_timeline_bytes(10, 10, style, {}, Platform::Other);
    EXPECT_THAT(bytes.toStdString(),
                testing::HasSubstr(u"Style: st_time,%2 字体 %1,36,&H%3%2%1&,"_s.toStdString()));
}

TEST(AssTimeline, ALineBreakInTheFontNameAddsNoLine) {
    StampStyle style = writer_style();
    // Each comma and each control character becomes one space, so CR LF and a double comma leave
    // two spaces in the expected name.
    style.font_choice = u"Arial\n[Events]\r\nDialogue: 0,0:00:00.00,9:00:00.00,st_time,,0,0,0,,X"_s;
    const QByteArray bytes = ass_timeline_bytes(10, 10, style, {}, Platform::Other);
    EXPECT_EQ(bytes, file_of(head_lines(10, 10,
                                        u"Style: st_time,Arial [Events]  Dialogue: 0 0:00:00.00 "
                                        u"9:00:00.00 st_time  0 0 0  X,36,&HFFFFFF&,&H000000FF,"
                                        u"&H000000&,&H7F000000,0,0,0,0,100,100,0,0,1,2,0,7,10,10,"
                                        u"10,1"_s)));
}

// Whatever the font name holds, the style line keeps its 23 fields and every value after the
// name: a comma in the name must not make the size, the colours or the angle.
TEST(AssTimeline, TheFontNameCannotShiftTheStyleFields) {
    // A NUL turns into a space here, whereas in an event's text it is dropped. Braces stay, since
    // a style line has no override blocks.
    const std::pair<QString, QString> cases[] = {
        {u"Evil,300,&H0000FF&"_s, u"Evil 300 &H0000FF&"_s},
        {u"A,B,,C"_s, u"A B  C"_s},
        {u"Tab\tand\x7F"_s, u"Tab and "_s},
        {u"Nul"_s + QChar(0) + u"Byte"_s, u"Nul Byte"_s},
        {u"思源黑体 {1} (x)"_s, u"思源黑体 {1} (x)"_s},
    };
    const QString after_name = u"36,&HFFFFFF&,&H000000FF,&H000000&,&H7F000000,0,0,0,0,100,100,0,0,"
                               u"1,2,0,7,10,10,10,1"_s;
    for (const auto& [font, written] : cases) {
        StampStyle style = writer_style();
        style.font_choice = font;
        const QStringList lines =
            QString::fromUtf8(ass_timeline_bytes(10, 10, style, {}, Platform::Other)).split(u'\n');
        // Asserted, not just expected, because lines[8] below would be out of range if the file
        // had too few lines.
        ASSERT_EQ(lines.size(), 12) << font.toStdString();
        const QStringList fields = lines[8].split(u',');
        EXPECT_EQ(fields.size(), style_format.split(u',').size()) << font.toStdString();
        // value() gives an empty string when the field is missing, so a wrong field count shows as
        // a failed comparison and not as an access out of range.
        EXPECT_EQ(fields.value(1), written);
        EXPECT_EQ(lines[8], u"Style: st_time,"_s + written + u',' + after_name);
    }
}

struct ColourCase {
    QString color;
    QString ass;
    friend void PrintTo(const ColourCase& c, std::ostream* os) {
        *os << '"' << c.color.toStdString() << '"';
    }
};

class Bgr : public testing::TestWithParam<ColourCase> {};

// ASS writes a colour as blue, green, red, the reverse of #RRGGBB.
TEST_P(Bgr, SwapsRedAndBlue) {
    EXPECT_EQ(bgr(GetParam().color), GetParam().ass);
}

// Spaces around the value and leading # signs are removed first, then six characters must remain;
// with 3, 0 or 7 the result is white. The characters keep their case and are not checked to be
// hexadecimal digits, as #GGHHII shows.
INSTANTIATE_TEST_SUITE_P(Colours, Bgr,
                         testing::Values(ColourCase{u"#FF8000"_s, u"&H0080FF&"_s},
                                         ColourCase{u" #abcdef "_s, u"&Hefcdab&"_s},
                                         ColourCase{u"##123456"_s, u"&H563412&"_s},
                                         ColourCase{u"#FFF"_s, u"&HFFFFFF&"_s},
                                         ColourCase{u""_s, u"&HFFFFFF&"_s},
                                         ColourCase{u"123456"_s, u"&H563412&"_s},
                                         ColourCase{u"#GGHHII"_s, u"&HIIHHGG&"_s},
                                         ColourCase{u"#1234567"_s, u"&HFFFFFF&"_s}));

struct TimeCase {
    long long ms;
    QString text;
    friend void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.ms << "ms"; }
};

class AssTime : public testing::TestWithParam<TimeCase> {};

// The format counts hundredths, and the thousandths are cut off, not rounded: 999 ms stays at
// 0.99. Rounding would turn 59999 ms into 60.00 seconds and need a carry into the minutes.
TEST_P(AssTime, DropsTheLastDigit) {
    EXPECT_EQ(ass_time(GetParam().ms), GetParam().text);
}

// The hours have no leading zero and no upper limit: they do not wrap at 24, and 360000000000 ms
// is 100000 hours.
INSTANTIATE_TEST_SUITE_P(
    Times, AssTime,
    testing::Values(TimeCase{0, u"0:00:00.00"_s}, TimeCase{999, u"0:00:00.99"_s},
                    TimeCase{1005, u"0:00:01.00"_s}, TimeCase{59999, u"0:00:59.99"_s},
                    TimeCase{3599990, u"0:59:59.99"_s}, TimeCase{3600000, u"1:00:00.00"_s},
                    TimeCase{36000123, u"10:00:00.12"_s}, TimeCase{86400000, u"24:00:00.00"_s},
                    TimeCase{360000000000, u"100000:00:00.00"_s}));

// Transparency and scale as written in the override block.
struct TagCase {
    double opacity;
    double scale;
    QString block;
    friend void PrintTo(const TagCase& c, std::ostream* os) {
        *os << "opacity " << c.opacity << " scale " << c.scale;
    }
};

class OverrideTags : public testing::TestWithParam<TagCase> {};

// The event's text is the single letter t, so the file must end with the override block followed
// by that letter.
TEST_P(OverrideTags, RoundTiesToEven) {
    StampStyle style = writer_style();
    style.opacity = GetParam().opacity;
    style.scale = GetParam().scale;
    const QByteArray bytes = ass_timeline_bytes(10, 10, style, {{0, 0, u"t"_s}}, Platform::Other);
    EXPECT_TRUE(bytes.endsWith((GetParam().block + u't').toUtf8())) << bytes.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Values, OverrideTags,
    testing::Values(TagCase{1.0, 1.0, u"{\\pos(20,20)\\fscx100\\fscy100}"_s},
                    TagCase{0.95, 1.15, u"{\\pos(20,20)\\alpha&H0D&\\fscx115\\fscy115}"_s},
                    TagCase{0.5, 1.5, u"{\\pos(20,20)\\alpha&H80&\\fscx150\\fscy150}"_s},
                    TagCase{0.0, 0.125, u"{\\pos(20,20)\\alpha&HFF&\\fscx12\\fscy12}"_s},
                    TagCase{-1.0, 0.0, u"{\\pos(20,20)\\alpha&H1FE&\\fscx0\\fscy0}"_s},
                    TagCase{1.5, 2.0, u"{\\pos(20,20)\\fscx200\\fscy200}"_s},
                    TagCase{0.998, 0.005, u"{\\pos(20,20)\\alpha&H01&\\fscx0\\fscy0}"_s}));

// Each test gets a folder of its own, which QTemporaryDir deletes with its content when the
// fixture goes away.
class AssFile : public testing::Test {
protected:
    QTemporaryDir dir;
    const std::vector<TimeEvent> events{{0, 1000, u"第一秒"_s}, {1000, 1500, u"第二秒"_s}};
};

TEST_F(AssFile, ReplacesAnyFileAndLeavesNoTemporaryFile) {
    const QString path = dir.filePath(u"TS_001.ass"_s);
    // The old file is far longer than the new one, so old bytes left behind the new content would
    // make the comparison fail.
    korvel::test::write_file(path, QByteArray(100000, 'x'));
    build_ass_timeline(path, 320, 240, writer_style(), events);
    // build_ass_timeline takes no platform and uses the one it runs on, so the expected bytes are
    // made with host_platform().
    EXPECT_EQ(korvel::test::read_file(path),
              ass_timeline_bytes(320, 240, writer_style(), events, host_platform()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"TS_001.ass"_s});
}

TEST_F(AssFile, UnwritablePlaceFailsWithTheFileName) {
    const QString path = dir.filePath(u"no such folder/TS_002.ass"_s);
    try {
        build_ass_timeline(path, 320, 240, writer_style(), events);
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // fails the test through GoogleTest.
        FAIL() << "writing into a missing folder must fail";
    } catch (const AssWriteError& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr("TS_002.ass"));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A folder stands where the file should go. The write has to fail without removing the folder or
// what it holds, and without leaving a temporary file beside it, which the listing of plain files
// would show.
TEST_F(AssFile, AFolderInTheWayIsLeftAsItWas) {
    const QString path = dir.filePath(u"TS_003.ass"_s);
    ASSERT_TRUE(QDir().mkpath(path + u"/inside"_s));
    EXPECT_THROW(build_ass_timeline(path, 320, 240, writer_style(), events), AssWriteError);
    EXPECT_TRUE(QFileInfo(path + u"/inside"_s).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

TEST_F(AssFile, FfmpegMuxesItAsTheDefaultSubtitle) {
    const QString clip = dir.filePath(u"clip.mp4"_s);
    const QString ass = dir.filePath(u"TS_001.ass"_s);
    const QString out = dir.filePath(u"out.mkv"_s);
    // make_clip and run_ffmpeg return an empty string on success; otherwise the text they return
    // appears in the failure message.
    ASSERT_EQ(korvel::test::make_clip(clip, 1.5, true, false), QString());
    build_ass_timeline(ass, 64, 48, writer_style(), events);
    // The question mark in 0:a? makes the audio optional, so the command also works for a clip
    // without sound. Video and audio are copied, and only the subtitle goes through an encoder.
    ASSERT_EQ(korvel::test::run_ffmpeg({u"-i"_s, clip, u"-i"_s, ass, u"-map"_s, u"0:v:0"_s,
                                        u"-map"_s, u"0:a?"_s, u"-map"_s, u"1:0"_s, u"-c:v"_s,
                                        u"copy"_s, u"-c:a"_s, u"copy"_s, u"-c:s"_s, u"ass"_s,
                                        u"-disposition:s:0"_s, u"default"_s, out}),
              QString());
    // One line for the codec and one for the disposition, where 1 marks the stream as default.
    EXPECT_EQ(
        korvel::test::probe_entries(out, u"stream=codec_name:stream_disposition=default"_s, u"s"_s),
        u"ass\n1"_s);
    // The events come back out of the container with their times and texts.
    const QString extracted = dir.filePath(u"back.ass"_s);
    ASSERT_EQ(korvel::test::run_ffmpeg({u"-i"_s, out, u"-map"_s, u"0:s:0"_s, extracted}),
              QString());
    const QString back = QString::fromUtf8(korvel::test::read_file(extracted));
    // The second event is the one compared: its start and end, 1000 and 1500 ms, both differ from
    // 0, so lost or shifted times would show.
    EXPECT_THAT(back.toStdString(),
                testing::HasSubstr("Dialogue: 0,0:00:01.00,0:00:01.50,st_time,,0,0,0,,"
                                   "{\\pos(20,20)\\fscx100\\fscy100}第二秒"));
}

} // namespace
