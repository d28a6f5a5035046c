/*
 * Checks which font load_font settles on and how the resulting Font measures text. The choice is
 * tested with a table of requests whose font sources are lambdas, so the outcome does not depend
 * on the fonts installed on the machine. The order of the names asked for and the handling of
 * relative paths have tests of their own. The measurements are compared with values taken straight
 * from FreeType for the same file and size, not with fixed numbers.
 */
#include "preview/font.h"

#include "preview/known_font.h"

#include <QDir>

#include <ft2build.h>
#include FT_FREETYPE_H

using namespace Qt::StringLiterals;
using namespace korvel;
using korvel::test::known_font;
using korvel::test::known_font_path;

namespace {

// What the loader gives for a request: the file it opened and the size it drew at.
struct LoadCase {
    const char* label;
    QString request; // "known", "missing", "broken" or "" (resolved in the test)
    int size;
    QStringList found;     // bare names the font folders hold
    bool cjk;              // whether fontconfig names a font
    QString expected_file; // "known", "fallback", "cjk" or "" for the built-in font
    int expected_size;
    friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.label; }
};

// Gives each case a fresh folder with two copies of the known font and one file that is no font.
// The copies differ only in their paths, so Font::file() tells which step of the chain was taken.
class LoadFont : public ::testing::TestWithParam<LoadCase> {
protected:
    void SetUp() override {
        const QByteArray bytes = korvel::test::read_file(known_font_path());
        fallback = dir.filePath(u"folder/SimHei.ttf"_s);
        cjk = dir.filePath(u"cjk.ttc"_s);
        broken = dir.filePath(u"broken.ttf"_s);
        korvel::test::write_file(fallback, bytes);
        korvel::test::write_file(cjk, bytes);
        korvel::test::write_file(broken, "no font here");
    }
    // Turns the table's words into paths, which exist only once the fixture has made its folder.
    // Other text passes through unchanged, so an empty request stays empty, and an empty expected
    // file matches the built-in font.
    QString resolve(const QString& name) const {
        if (name == u"known"_s)
            return known_font_path();
        if (name == u"fallback"_s)
            return fallback;
        if (name == u"cjk"_s)
            return cjk;
        if (name == u"broken"_s)
            return broken;
        if (name == u"missing"_s)
            return dir.filePath(u"missing.ttf"_s);
        return name;
    }
    QTemporaryDir dir;
    QString fallback, cjk, broken;
};

TEST_P(LoadFont, FollowsTheFallbackChain) {
    const LoadCase& c = GetParam();
    QStringList asked;
    FontSources sources;
    // Whichever listed name is found, the answer is the same file, so this table shows that a
    // named font was taken but not which name matched.
    sources.find_by_file_name = [&](const QString& name) {
        asked << name;
        return c.found.contains(name) ? fallback : QString();
    };
    // An empty FontFace stands for fontconfig having no answer, which sends the loader on to the
    // built-in font.
    sources.default_cjk_font = [&] { return c.cjk ? FontFace{cjk, 0} : FontFace{}; };
    const Font font = load_font(resolve(c.request), c.size, sources);
    EXPECT_EQ(font.file(), resolve(c.expected_file));
    EXPECT_EQ(font.is_builtin(), c.expected_file.isEmpty());
    EXPECT_EQ(font.pixel_size(), c.expected_size);
}

// The order of preference is the requested file, a named font, fontconfig's font, then the
// built-in one. A size of zero, below zero or above the maximum skips the whole chain, even when
// the requested file is good, and the built-in font keeps its own size whatever was asked.
INSTANTIATE_TEST_SUITE_P(
    Requests, LoadFont,
    ::testing::Values(
        LoadCase{"existing_file", u"known"_s, 40, {u"msyh.ttc"_s}, true, u"known"_s, 40},
        LoadCase{"missing_file_takes_a_named_font",
                 u"missing"_s,
                 30,
                 {u"SimHei.ttf"_s},
                 true,
                 u"fallback"_s,
                 30},
        LoadCase{"unreadable_file_takes_a_named_font",
                 u"broken"_s,
                 30,
                 {u"arial.ttf"_s},
                 true,
                 u"fallback"_s,
                 30},
        LoadCase{"empty_name_takes_a_named_font",
                 QString(),
                 20,
                 {u"msyh.ttc"_s},
                 false,
                 u"fallback"_s,
                 20},
        LoadCase{"no_named_font_takes_fontconfig", u"missing"_s, 30, {}, true, u"cjk"_s, 30},
        LoadCase{"nothing_takes_the_builtin_font",
                 u"missing"_s,
                 30,
                 {},
                 false,
                 QString(),
                 BUILTIN_FONT_PIXEL_SIZE},
        LoadCase{"size_zero_takes_the_builtin_font",
                 u"known"_s,
                 0,
                 {u"msyh.ttc"_s},
                 true,
                 QString(),
                 BUILTIN_FONT_PIXEL_SIZE},
        LoadCase{"negative_size_takes_the_builtin_font",
                 u"known"_s,
                 -5,
                 {},
                 true,
                 QString(),
                 BUILTIN_FONT_PIXEL_SIZE},
        LoadCase{"huge_size_takes_the_builtin_font",
                 u"known"_s,
                 MAX_FONT_PIXEL_SIZE + 1,
                 {},
                 true,
                 QString(),
                 BUILTIN_FONT_PIXEL_SIZE}));

// Every lookup fails here, so the loader has to go through its complete list. Both spellings of
// Arial are asked for, which matters where file names are case-sensitive.
TEST(LoadFontOrder, TriesTheNamedFontsInTheirOrder) {
    QStringList asked;
    FontSources sources{[&](const QString& name) {
                            asked << name;
                            return QString();
                        },
                        [] { return FontFace{}; }};
    load_font(QString(), 20, sources);
    EXPECT_EQ(asked, (QStringList{u"msyh.ttc"_s, u"msyh.ttf"_s, u"SimHei.ttf"_s, u"Arial.ttf"_s,
                                  u"arial.ttf"_s}));
}

TEST(LoadFontOrder, ResolvesARelativeNameAgainstTheWorkingFolder) {
    const QString old = QDir::currentPath();
    // The working folder belongs to the whole process, so it is put back before the checks.
    QDir::setCurrent(QFileInfo(known_font_path()).absolutePath());
    const Font font = load_font(u"known.ttf"_s, 24, korvel::test::no_font_sources());
    QDir::setCurrent(old);
    EXPECT_FALSE(font.is_builtin());
    EXPECT_EQ(font.pixel_size(), 24);
}

// FreeType itself, asked directly, as the measure of what the font's metrics are.
struct FreeTypeGlyph {
    int ascent = 0, advance = 0, left = 0, top = 0, width = 0, rows = 0;
};

FreeTypeGlyph freetype_glyph(const QString& path, int size, char32_t c) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FreeTypeGlyph g;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, QFile::encodeName(path).constData(), 0, &face), 0);
    // A width of 0 tells FreeType to use the height for both.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    // Rendering is needed because the bitmap's width and rows are read below. Embedded bitmaps are
    // ignored, so the measures come from the outline.
    FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP);
    // FreeType counts in 64ths of a pixel. Adding 63 before the shift rounds up: 2304 gives 36,
    // while 2305 gives 37. The advance below is shifted without it and so rounds down.
    g.ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    g.advance = static_cast<int>(face->glyph->advance.x >> 6);
    g.left = face->glyph->bitmap_left;
    g.top = face->glyph->bitmap_top;
    g.width = static_cast<int>(face->glyph->bitmap.width);
    g.rows = static_cast<int>(face->glyph->bitmap.rows);
    // The numbers have been copied out by now, as the glyph belongs to the face. The face goes
    // before the library that owns it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return g;
}

TEST(FontMetrics, BoxesFollowFreeType) {
    const Font font = known_font(40);
    const FreeTypeGlyph h = freetype_glyph(known_font_path(), 40, U'H');
    EXPECT_EQ(font.ascent(), h.ascent);
    const TextBox box = font.bbox(u"H"_s);
    // The box counts downwards from the top of the line, with the baseline at the ascent. With an
    // ascent of 36, a top of 29 and 29 rows, it runs from 7 to 36. The right edge is the larger of
    // advance and ink, so overhanging ink stays inside.
    EXPECT_EQ(box, (TextBox{0, h.ascent - h.top, std::max(h.advance, h.left + h.width),
                            h.ascent - h.top + h.rows}));
    // A blank has no ink: its box is its advance.
    const FreeTypeGlyph blank = freetype_glyph(known_font_path(), 40, U' ');
    EXPECT_EQ(font.bbox(u" "_s).width(), blank.advance);
    EXPECT_EQ(font.bbox(QString()), TextBox{});
    // A second line lies one line spacing lower.
    EXPECT_EQ(font.bbox(u"H\nH"_s).bottom, box.bottom + font.line_spacing());
    // A carriage return with its line feed counts as one break and adds no width.
    EXPECT_EQ(font.bbox(u"H\r\nH"_s), font.bbox(u"H\nH"_s));
}

} // namespace
