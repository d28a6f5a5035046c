/*
 * Tests how font files become the lists a user chooses from, and which folders are searched for
 * them. The scan tests put small files into a temporary folder, while the sorting and picking
 * tests hand name and path pairs straight to catalogue_from_fonts and need no disk. A catalogue
 * carries two lists, the full one and a Chinese one, and both open with the system default entry.
 * Picking a font returns a new catalogue and leaves the old one alone. The folder rules run
 * against a made-up platform, environment and file system, so each platform's order can be checked
 * on any machine; the last test asks the real system.
 */
#include "fonts/font_catalogue.h"
#include "fonts/font_folders.h"

#include "support/test_support.h"

#include <QDir>

using namespace Qt::StringLiterals;
using namespace korvel;
using korvel::test::write_file;

namespace {

// Keeps the order of the list, so comparing the names also checks the sorting.
QStringList names_of(const FontChoices& list) {
    QStringList names;
    for (const FontChoice& font : list)
        names << font.display_name;
    return names;
}

const QString BASE = QString::fromUtf16(SYSTEM_DEFAULT_FONT);

class FontScan : public ::testing::Test {
protected:
    // The content is just the word "font", so these tests hold only while the scan goes by file
    // names and does not open the fonts.
    QString add(const QString& relative) {
        const QString path = dir.filePath(relative);
        write_file(path, "font");
        return path;
    }
    QTemporaryDir dir;
};

// Of the twelve files seven count as fonts. The text file, the two mixed-case extensions, the bare
// ".ttf" and the name without an extension are left out.
TEST_F(FontScan, GroupsSortsAndBuildsBothLists) {
    for (const QString& name :
         {u"a/msyh.ttc"_s, u"a/simhei.ttf"_s, u"a/Deng.ttf"_s, u"a/方正兰亭黑.TTF"_s,
          u"a/zeta.OTF"_s, u"a/Alpha.otf"_s, u"a/NotoSansCJKsc-Regular.otf"_s, u"a/readme.txt"_s,
          u"a/mixed.Ttf"_s, u"a/upper.tTF"_s, u"a/.ttf"_s, u"a/noext"_s})
        add(name);
    const FontCatalogue catalogue = scan_fonts_dir({dir.filePath(u"a"_s)});

    // Recommended first (msyh by "MSYH", simhei by "SimHei", Noto by "Noto Sans CJK" does not
    // match the file name, which lacks the blanks), then the Chinese-named, then the rest.
    EXPECT_EQ(names_of(catalogue.all),
              (QStringList{BASE, u"msyh"_s, u"simhei"_s, u"方正兰亭黑"_s, u"Alpha"_s, u"Deng"_s,
                           u"NotoSansCJKsc-Regular"_s, u"zeta"_s}));
    // The Chinese list keeps the recommended and Chinese-named groups in the same order and drops
    // the rest.
    EXPECT_EQ(names_of(catalogue.cn), (QStringList{BASE, u"msyh"_s, u"simhei"_s, u"方正兰亭黑"_s}));
    EXPECT_EQ(catalogue.all[1].path, dir.filePath(u"a/msyh.ttc"_s));
    EXPECT_EQ(catalogue.all[0].path, QString());
}

TEST_F(FontScan, FirstFolderWinsAndOwnFilesComeBeforeSubfolders) {
    const QString system = add(u"sys/msyh.ttc"_s);
    add(u"local/msyh.ttc"_s);
    const QString top = add(u"local/Same.ttf"_s);
    add(u"local/deeper/Same.otf"_s);
    const FontCatalogue catalogue =
        scan_fonts_dir({dir.filePath(u"sys"_s), dir.filePath(u"local"_s)});
    ASSERT_EQ(names_of(catalogue.all), (QStringList{BASE, u"msyh"_s, u"Same"_s}));
    EXPECT_EQ(catalogue.all[1].path, system);
    EXPECT_EQ(catalogue.all[2].path, top);
}

// A folder that does not exist is passed over without an error.
TEST_F(FontScan, MissingFoldersGiveOnlyTheBaseChoice) {
    const FontCatalogue catalogue = scan_fonts_dir({dir.filePath(u"nowhere"_s)});
    EXPECT_EQ(catalogue.all, (FontChoices{{BASE, QString()}}));
    EXPECT_EQ(catalogue.cn, catalogue.all);
}

// Neither name is recommended or Chinese, so the Chinese list would hold the default entry alone;
// it falls back to the full list instead.
TEST(FontCatalogue, WithoutChineseFontsBothListsAreTheFullList) {
    const FontCatalogue catalogue =
        catalogue_from_fonts({{u"Deng"_s, u"/f/Deng.ttf"_s}, {u"Arial"_s, u"/f/Arial.ttf"_s}});
    EXPECT_EQ(names_of(catalogue.all), (QStringList{BASE, u"Arial"_s, u"Deng"_s}));
    EXPECT_EQ(catalogue.cn, catalogue.all);
}

TEST(FontCatalogue, SortsByCodePoint) {
    // Upper case before lower case, Latin before Chinese, and a character beyond the basic plane
    // (stored as a surrogate pair) after every basic-plane character such as U+FF21.
    const QString beyond = QString::fromUcs4(U"\U00020000x");
    const FontCatalogue catalogue = catalogue_from_fonts({{u"b"_s, u"/b"_s},
                                                          {beyond, u"/x"_s},
                                                          {u"Ｂ"_s, u"/fw"_s},
                                                          {u"宋"_s, u"/s"_s},
                                                          {u"B"_s, u"/B"_s}});
    // 宋 leads because the group is compared before the code point. The others are in one group and
    // follow as U+0042, U+0062, U+FF22 and U+20000. Comparing UTF-16 units would put the last
    // before U+FF22, as its first surrogate is 0xD840.
    EXPECT_EQ(names_of(catalogue.all),
              (QStringList{BASE, u"宋"_s, u"B"_s, u"b"_s, u"Ｂ"_s, beyond}));
    EXPECT_TRUE(code_point_less(u"Ｂ"_s, beyond));
    EXPECT_FALSE(code_point_less(beyond, u"Ｂ"_s));
    EXPECT_TRUE(code_point_less(u"ab"_s, u"abc"_s));
    // Equal names must not be less than each other, as a sort needs a strict ordering.
    EXPECT_FALSE(code_point_less(u"ab"_s, u"ab"_s));
}

// Keywords match anywhere in the name and in either case. They are tried first, so 思源黑体 Bold is
// recommended although its characters alone would make it Chinese. One character in the range is
// enough for the Chinese group.
TEST(FontCatalogue, ClassifiesByKeywordThenChineseCharacters) {
    struct Case {
        QString name;
        FontGroup group;
    };
    const Case cases[] = {
        {u"msyh"_s, FontGroup::Recommended},
        {u"MICROSOFT YAHEI UI"_s, FontGroup::Recommended},
        {u"vonwaonbitmap-16px"_s, FontGroup::Recommended},
        {u"SourceHanSans"_s, FontGroup::Other}, // the keyword has a blank
        {u"思源黑体 Bold"_s, FontGroup::Recommended},
        {u"方正兰亭黑"_s, FontGroup::Chinese},
        {u"x一"_s, FontGroup::Chinese}, // U+4E00 starts the range
        {u"鿿"_s, FontGroup::Chinese}, // U+9FFF ends it
        {u"䷿"_s, FontGroup::Other},    // U+4DFF lies below it
        {u"ꀀ"_s, FontGroup::Other},    // U+A000 lies above it
        {u"Deng"_s, FontGroup::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classify_font(c.name), c.group) << c.name.toStdString();
}

TEST(FontCatalogue, AcceptsOnlyAllLowerOrAllUpperExtensions) {
    for (const QString& name : {u"a.ttf"_s, u"a.OTF"_s, u"a.b.TTC"_s})
        EXPECT_TRUE(has_font_extension(name)) << name.toStdString();
    // A name needs something before the dot, so ".ttf" fails just as "ttf" does. Only the last dot
    // counts, which is why "a.b.TTC" passes above.
    for (const QString& name : {u"a.Ttf"_s, u"a.tTF"_s, u"a.woff"_s, u".ttf"_s, u"ttf"_s})
        EXPECT_FALSE(has_font_extension(name)) << name.toStdString();
    EXPECT_EQ(font_display_name(u"/x/y/msyh.ttc"_s), u"msyh"_s);
    EXPECT_EQ(font_display_name(u"/x/My.Font.ttf"_s), u"My.Font"_s);
}

class FontPick : public ::testing::Test {
protected:
    // The full list is the default entry, msyh and Deng; the Chinese list lacks Deng. The tests
    // below index into these positions.
    FontCatalogue catalogue =
        catalogue_from_fonts({{u"msyh"_s, u"/sys/msyh.ttc"_s}, {u"Deng"_s, u"/sys/Deng.ttf"_s}});
};

TEST_F(FontPick, AppendsANewFontToTheFullListOnly) {
    const FontCatalogue picked = add_picked_font(catalogue, u"/home/me/MyFont.ttf"_s);
    EXPECT_EQ(names_of(picked.all), (QStringList{BASE, u"msyh"_s, u"Deng"_s, u"MyFont"_s}));
    EXPECT_EQ(picked.cn, catalogue.cn);
    EXPECT_EQ(picked.all.back().path, u"/home/me/MyFont.ttf"_s);
    // The lists handed out before stay as they were.
    EXPECT_EQ(names_of(catalogue.all), (QStringList{BASE, u"msyh"_s, u"Deng"_s}));
}

TEST_F(FontPick, UpdatesAListedNameInPlaceInTheFullListOnly) {
    const FontCatalogue picked = add_picked_font(catalogue, u"/other/msyh.ttf"_s);
    EXPECT_EQ(names_of(picked.all), names_of(catalogue.all));
    EXPECT_EQ(picked.all[1].path, u"/other/msyh.ttf"_s);
    // The Chinese list keeps the old path, so from here on the same name leads to different files
    // depending on the list on offer.
    EXPECT_EQ(picked.cn[1].path, u"/sys/msyh.ttc"_s);
}

// The name matches a recommended keyword, yet the font stands last in both lists: a picked font is
// appended, not sorted in.
TEST_F(FontPick, PutsVonwaonFontsIntoBothLists) {
    const FontCatalogue picked = add_picked_font(catalogue, u"/d/VonwaonBitmap-16px.ttf"_s);
    EXPECT_EQ(picked.all.back(),
              (FontChoice{u"VonwaonBitmap-16px"_s, u"/d/VonwaonBitmap-16px.ttf"_s}));
    EXPECT_EQ(picked.cn.back(), picked.all.back());
}

// A path that ends in a slash has an empty file name. The second call is there to read the
// message, which EXPECT_THROW does not give access to.
TEST_F(FontPick, RefusesAFileWithoutAName) {
    EXPECT_THROW(add_picked_font(catalogue, u"/d/"_s), FontNameError);
    try {
        add_picked_font(catalogue, u"/d/"_s);
    } catch (const FontNameError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), u"无法识别字体文件名称"_s);
    }
}

TEST_F(FontPick, AChoiceNamesTheFileOfTheListOnOffer) {
    const FontCatalogue picked = add_picked_font(catalogue, u"/home/me/MyFont.ttf"_s);
    const FontChoices& offered = font_choices_on_offer(picked, true);
    // With true the Chinese list is on offer, which lacks MyFont. A choice that is not in the list
    // comes back unchanged, as if it were a path; the default entry gives an empty path.
    EXPECT_EQ(font_path_from_choice(offered, u"MyFont"_s), u"MyFont"_s);
    EXPECT_EQ(font_path_from_choice(offered, u"msyh"_s), u"/sys/msyh.ttc"_s);
    EXPECT_EQ(font_path_from_choice(offered, BASE), QString());
    EXPECT_EQ(font_path_from_choice(font_choices_on_offer(picked, false), u"MyFont"_s),
              u"/home/me/MyFont.ttf"_s);
}

struct FolderCase {
    const char* label;
    Platform platform;
    std::map<std::string, QString> env;
    QStringList fontconfig;
    QStringList existing;
    QStringList expected;
    friend void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.label; }
};

class FontFolderRules : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FontFolderRules, NamesTheExistingFoldersInOrder) {
    const FolderCase& c = GetParam();
    FontFolderSearch search;
    search.platform = c.platform;
    // A variable missing from the case reads as an empty string, which is how the search sees one
    // that is not set.
    search.getenv = [&c](const char* name) {
        const auto it = c.env.find(name);
        return it == c.env.end() ? QString() : it->second;
    };
    search.home_dir = u"/Users/me"_s;
    search.fontconfig_dirs = c.fontconfig;
    search.program_dir = c.platform == Platform::Windows ? u"D:\\app"_s : u"/opt/app"_s;
    // Compares whole strings, so a folder counts as existing only if the search builds it with
    // exactly the expected separators.
    search.is_dir = [&c](const QString& path) { return c.existing.contains(path); };
    EXPECT_EQ(font_search_folders(search), c.expected);
}

// Without WINDIR the Windows search falls back to C:\Windows. The linux case lists
// /usr/share/fonts twice but expects it once, drops the missing /home/me/.fonts, and ignores
// WINDIR although /win/Fonts exists. No name function is given, so the tests are numbered and the
// label shows through PrintTo.
INSTANTIATE_TEST_SUITE_P(
    Platforms, FontFolderRules,
    ::testing::Values(
        FolderCase{
            "windows",
            Platform::Windows,
            {{"WINDIR", u"E:\\Win"_s}, {"LOCALAPPDATA", u"C:\\Users\\me\\AppData\\Local"_s}},
            {},
            {u"E:\\Win\\Fonts"_s, u"C:\\Users\\me\\AppData\\Local\\Microsoft\\Windows\\Fonts"_s,
             u"D:\\app\\fonts"_s},
            {u"E:\\Win\\Fonts"_s, u"C:\\Users\\me\\AppData\\Local\\Microsoft\\Windows\\Fonts"_s,
             u"D:\\app\\fonts"_s}},
        FolderCase{"windows_defaults",
                   Platform::Windows,
                   {},
                   {},
                   {u"C:\\Windows\\Fonts"_s},
                   {u"C:\\Windows\\Fonts"_s}},
        FolderCase{"macos",
                   Platform::MacOS,
                   {},
                   {},
                   {u"/System/Library/Fonts"_s, u"/Users/me/Library/Fonts"_s, u"/opt/app/fonts"_s},
                   {u"/System/Library/Fonts"_s, u"/Users/me/Library/Fonts"_s, u"/opt/app/fonts"_s}},
        FolderCase{"linux",
                   Platform::Other,
                   {{"WINDIR", u"/win"_s}},
                   {u"/usr/share/fonts"_s, u"/home/me/.fonts"_s, u"/usr/share/fonts"_s},
                   {u"/usr/share/fonts"_s, u"/opt/app/fonts"_s, u"/win/Fonts"_s},
                   {u"/usr/share/fonts"_s, u"/opt/app/fonts"_s}}));

TEST(FontFolders, TheSystemSearchEndsWithTheProgramFolder) {
    QTemporaryDir program;
    // The folder has to exist, because the search leaves out missing ones.
    QDir(program.path()).mkdir(u"fonts"_s);
    ProgramLocation location;
    location.executable_dir = program.path();
    const FontFolders folders = system_font_folders(location);
    ASSERT_FALSE(folders.isEmpty());
    // Compared as QDir, so two spellings of the same folder still count as equal.
    EXPECT_EQ(QDir(folders.last()), QDir(program.filePath(u"fonts"_s)));
}

} // namespace
