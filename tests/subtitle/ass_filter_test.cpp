/*
 * Checks how file paths are written into the argument of FFmpeg's ass filter, first as plain
 * strings and then by drawing a stamp on a real frame. Two steps build the argument: the path is
 * escaped for the option syntax, then set in single quotes for the filter graph. The platform is
 * passed in, so the Windows rules can be tested on any system, while the real run relies on the
 * default.
 */
#include "subtitle/ass_filter.h"

#include "subtitle/ass_timeline.h"
#include "subtitle/font_cache.h"
#include "support/media_clips.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

struct EscapeCase {
    const char* what;
    Platform platform;
    QString path;
    QString escaped;
    friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.what; }
};

class EscapePath : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapePath, FfmpegReadsTheSamePathBack) {
    // This is the path before it is quoted, so a quote has one backslash here and more in the
    // finished filter.
    EXPECT_EQ(ff_filter_escape_path(GetParam().path, GetParam().platform), GetParam().escaped);
}

// On Windows a backslash separates folders and becomes a slash, and dot segments are resolved;
// elsewhere it belongs to the name and is doubled. Brackets, commas and semicolons stay as they
// are because the quotes added later cover them. Each blank at the end is escaped, since FFmpeg
// would otherwise trim it from the value.
INSTANTIATE_TEST_SUITE_P(
    Paths, EscapePath,
    testing::Values(
        EscapeCase{"windows_drive", Platform::Windows, u"C:\\a\\b.ass"_s, u"C\\:/a/b.ass"_s},
        EscapeCase{"windows_normalised", Platform::Windows, u"D:/x\\.\\y\\..\\z.ass"_s,
                   u"D\\:/x/z.ass"_s},
        EscapeCase{"windows_network", Platform::Windows, u"\\\\nas\\share\\f.ass"_s,
                   u"//nas/share/f.ass"_s},
        EscapeCase{"windows_quote", Platform::Windows,
                   u"C:\\Users\\O'Brien\\AppData\\Local\\Temp\\TS_001.ass"_s,
                   u"C\\:/Users/O\\'Brien/AppData/Local/Temp/TS_001.ass"_s},
        EscapeCase{"plain", Platform::Other, u"/tmp/TS_001.ass"_s, u"/tmp/TS_001.ass"_s},
        EscapeCase{"blanks_and_chinese", Platform::MacOS, u"/Users/我/My Fonts"_s,
                   u"/Users/我/My Fonts"_s},
        EscapeCase{"graph_characters_stay", Platform::Other, u"/t/[a],b;c"_s, u"/t/[a],b;c"_s},
        EscapeCase{"option_syntax", Platform::Other, u"/t/a=b:c'd\\e"_s,
                   u"/t/a\\=b\\:c\\'d\\\\e"_s},
        EscapeCase{"trailing_blank", Platform::Other, u"/t/fonts  "_s, u"/t/fonts\\ \\ "_s}));

TEST(EscapePathRelative, IsTakenFromTheCurrentFolder) {
    EXPECT_EQ(ff_filter_escape_path(u"sub/../TS_001.ass"_s, Platform::Other),
              QDir::currentPath() + u"/TS_001.ass"_s);
}

TEST(AssFilter, WindowsExamples) {
    const QString ass = u"C:\\Users\\me\\AppData\\Local\\Temp\\TS_001.ass"_s;
    const QString cache = u"C:\\Users\\me\\AppData\\Local\\Temp\\TS_fonts_cache"_s;
    EXPECT_EQ(build_ass_filter(ass, std::nullopt, Platform::Windows),
              u"ass='C\\:/Users/me/AppData/Local/Temp/TS_001.ass'"_s);
    // An empty folder name counts the same as none: the fontsdir option is left out.
    EXPECT_EQ(build_ass_filter(ass, QString(), Platform::Windows),
              u"ass='C\\:/Users/me/AppData/Local/Temp/TS_001.ass'"_s);
    EXPECT_EQ(build_ass_filter(ass, cache, Platform::Windows),
              u"ass='C\\:/Users/me/AppData/Local/Temp/TS_001.ass':fontsdir='C\\:/Users/me/"
              u"AppData/Local/Temp/TS_fonts_cache'"_s);
}

TEST(AssFilter, QuoteClosesAndReopensTheQuotedValue) {
    // The option step turns O'Brien into O\'Brien. Inside the quoted value that quote then becomes
    // '\'' (close, escaped quote, reopen), which gives O\'\''Brien.
    EXPECT_EQ(
        build_ass_filter(u"C:\\Users\\O'Brien\\TS_001.ass"_s, std::nullopt, Platform::Windows),
        u"ass='C\\:/Users/O\\'\\''Brien/TS_001.ass'"_s);
}

// The real ass filter, fed through folders whose names the filter syntax would otherwise take
// apart. The frame must show the stamp (white on black) and nothing else: a name that escaped
// its quotes would either lose the file or fill the frame with its own drawing.
struct FolderCase {
    const char* what;
    const char* name;
    friend void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.what; }
};

class BurnIn : public testing::TestWithParam<FolderCase> {};

TEST_P(BurnIn, ThroughAnOddlyNamedFolder) {
    QTemporaryDir root;
    const QString folder = root.filePath(QString::fromUtf8(GetParam().name));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString ass = QDir(folder).filePath(u"TS_001.ass"_s);
    StampStyle style;
    style.font_choice = u"DejaVu Sans"_s;
    style.size_px = 40;
    style.x_px = 5;
    style.y_px = 5;
    // The event covers the first second, so the stamp is already visible in the first frame, the
    // one that is read.
    build_ass_timeline(ass, 160, 90, style, {{0, 1000, u"88:88"_s}});

    std::optional<QString> fonts_dir;
    const QString system_font = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"_s;
    // Without this font file the test still runs, but with no font folder in the filter and with
    // whatever font the renderer finds.
    if (QFile::exists(system_font)) {
        const QString font = QDir(folder).filePath(u"DejaVuSans.ttf"_s);
        ASSERT_TRUE(QFile::copy(system_font, font));
        fonts_dir = prepare_libass_fontsdir(font, folder);
        // The cache lies inside the oddly named folder, so the second path of the filter has to
        // survive the same characters.
        ASSERT_EQ(fonts_dir, QDir(folder).filePath(u"TS_fonts_cache"_s));
    }

    // Written outside the odd folder, so that just the filter argument carries the difficult name.
    const QString raw = root.filePath(u"frame.gray"_s);
    ASSERT_EQ(korvel::test::run_ffmpeg(
                  {u"-f"_s, u"lavfi"_s, u"-i"_s, u"color=c=black:size=160x90:rate=5:duration=0.4"_s,
                   u"-vf"_s, build_ass_filter(ass, fonts_dir), u"-frames:v"_s, u"1"_s, u"-f"_s,
                   u"rawvideo"_s, u"-pix_fmt"_s, u"gray"_s, raw}),
              QString());
    const QByteArray pixels = korvel::test::read_file(raw);
    // Gray has one byte per pixel, so a single frame is exactly 160 * 90 = 14400 bytes.
    ASSERT_EQ(pixels.size(), 160 * 90);
    const auto bright = std::count_if(pixels.begin(), pixels.end(),
                                      [](char p) { return static_cast<unsigned char>(p) > 200; });
    EXPECT_GT(bright, 50) << "the stamp was not drawn";
    // The limit is 3600 pixels. A drawbox that took effect from the folder name would fill all
    // 14400.
    EXPECT_LT(bright, 160 * 90 / 4) << "something other than the stamp was drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, BurnIn,
    testing::Values(FolderCase{"quote", "O'Brien"}, FolderCase{"equals", "a=b"},
                    FolderCase{"colon", "c:d"}, FolderCase{"backslash", "back\\slash"},
                    FolderCase{"filter_injection", "x',drawbox=t=fill:c=white,'"},
                    FolderCase{"graph_characters", "[in];,semi"},
                    FolderCase{"chinese_and_blank", "中文 目录"}));

} // namespace
