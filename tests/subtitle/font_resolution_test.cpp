/*
 * Checks how a chosen font name turns into a family name plus a file path, and how job settings
 * turn into the style of an output stamp. In the fixture tests, resolve() hands the choice, the
 * list `all` and a fake family lookup to resolve_output_font; the lookup logs its arguments in
 * `asked` and answers from `families`. A test can thus compare both the result and whether the
 * lookup ran. The tests after these use no fixture.
 */
#include "subtitle/font_resolution.h"

#include "fonts/font_family.h"
#include "support/test_support.h"

#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// A font folder with two readable files; the family lookup is a stand-in that records its calls.
class FontResolution : public testing::Test {
protected:
    void SetUp() override {
        korvel::test::write_file(msyh, "x");
        korvel::test::write_file(pixel, "x");
        // "gone" points to a path that is not written, so it is listed without a file behind it.
        // The contents "x" are no font, which is enough because the fake lookup does not open the
        // files.
        all = {{u"系统默认"_s, QString()},
               {u"msyh"_s, msyh},
               {u"VonwaonBitmap-16px"_s, pixel},
               {u"gone"_s, dir.filePath(u"gone.ttf"_s)}};
    }
    ResolvedFont resolve(const QString& choice, long long size = 32) {
        // The lambda's own `size` hides the outer one, so `asked` holds the size that
        // resolve_output_font passes on, not the one the test gave: 0 goes in and 36 is logged.
        return resolve_output_font(choice, size, all, [this](const QString& path, int size) {
            asked.push_back({path, size});
            if (path == pixel)
                throw std::runtime_error("unreadable");
            return families.value(path);
        });
    }

    // Must stay above `msyh` and `pixel`: members are initialised in declaration order, and both
    // paths come from this directory. `families` in turn needs `msyh`.
    QTemporaryDir dir;
    const QString msyh = dir.filePath(u"msyh.ttc"_s);
    const QString pixel = dir.filePath(u"VonwaonBitmap-16px.ttf"_s);
    FontChoices all;
    QMap<QString, QString> families{{msyh, u"Microsoft YaHei"_s}};
    std::vector<std::pair<QString, int>> asked;
};

TEST_F(FontResolution, SystemDefaultHasNoFile) {
    for (const QString& choice : {u"系统默认"_s, u"  系统默认 "_s, QString(), u"  "_s}) {
        EXPECT_EQ(resolve(choice), (ResolvedFont{u"Microsoft YaHei"_s, QString()}))
            << choice.toStdString();
    }
    // The empty log shows that the family above is a built-in answer, not the equal entry in
    // `families`.
    EXPECT_TRUE(asked.empty());
}

TEST_F(FontResolution, ListedFileGivesItsFamilyName) {
    EXPECT_EQ(resolve(u" msyh "_s), (ResolvedFont{u"Microsoft YaHei"_s, msyh}));
    EXPECT_EQ(asked, (std::vector<std::pair<QString, int>>{{msyh, 32}}));
}

TEST_F(FontResolution, SizeZeroAsksAt36) {
    resolve(u"msyh"_s, 0);
    EXPECT_EQ(asked, (std::vector<std::pair<QString, int>>{{msyh, 36}}));
}

TEST_F(FontResolution, WithoutAFamilyTheChoiceNameStays) {
    families[msyh] = QString(); // a font with no family name
    EXPECT_EQ(resolve(u"msyh"_s), (ResolvedFont{u"msyh"_s, msyh}));
    // The lookup throws for this path: the file is still returned, the choice name stands in for
    // the family, and the exception's text lands in the third field.
    EXPECT_EQ(resolve(u"VonwaonBitmap-16px"_s),
              (ResolvedFont{u"VonwaonBitmap-16px"_s, pixel, u"unreadable"_s}));
}

// A font file can name its family anything: a name that would break the style line is not taken.
TEST_F(FontResolution, AFamilyTheStyleLineCannotHoldLeavesTheChoiceName) {
    for (const QString& family : {u"Evil,300,&H0000FF&"_s, u"Two\nLines"_s}) {
        families[msyh] = family;
        EXPECT_EQ(resolve(u"msyh"_s), (ResolvedFont{u"msyh"_s, msyh})) << family.toStdString();
    }
}

TEST_F(FontResolution, UnlistedOrMissingFilesGiveOnlyAName) {
    EXPECT_EQ(resolve(u"MyFont.ttf"_s), (ResolvedFont{u"MyFont"_s, QString()}));
    EXPECT_EQ(resolve(u"Font 1.5.otf"_s), (ResolvedFont{u"Font 1.5"_s, QString()}));
    // Only a last suffix is cut: "Font 1.5.otf" keeps its inner dot, and a name whose sole dot
    // comes first stays whole.
    EXPECT_EQ(resolve(u".hidden"_s), (ResolvedFont{u".hidden"_s, QString()}));
    EXPECT_EQ(resolve(u"gone"_s), (ResolvedFont{u"gone"_s, QString()}));
    EXPECT_EQ(resolve(u"MSYH"_s), (ResolvedFont{u"MSYH"_s, QString()})); // exact names only
    EXPECT_TRUE(asked.empty());
}

TEST(FontResolutionWithFreeType, RealFileGivesItsFamily) {
    const QString dejavu = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"_s;
    if (!QFileInfo::exists(dejavu))
        GTEST_SKIP() << "needs the DejaVu fonts";
    const FontChoices all{{u"DejaVuSans"_s, dejavu}};
    EXPECT_EQ(resolve_output_font(u"DejaVuSans"_s, 32, all, font_family_name),
              (ResolvedFont{u"DejaVu Sans"_s, dejavu}));
}

TEST(OutputStampStyle, TakesEveryStyleSetting) {
    JobSettings settings;
    settings.var_time_size = 48;
    settings.var_time_color = u" #abcdef "_s;
    settings.var_time_outline = u"#102030"_s;
    settings.var_time_outline_w = 3;
    settings.var_time_spacing = 4;
    settings.var_time_scale = 1.25;
    settings.var_time_opacity = 0.5;
    settings.var_time_x = 100;
    settings.var_time_y = 200;
    StampStyle style = output_stamp_style(read_stamp_style(settings), u"Noto Sans CJK SC"_s);
    EXPECT_EQ(style.font_choice, u"Noto Sans CJK SC"_s);
    EXPECT_EQ(style.size_px, 48);
    // The colour passes through with its surrounding spaces.
    EXPECT_EQ(style.color, u" #abcdef "_s);
    EXPECT_EQ(style.outline, u"#102030"_s);
    EXPECT_EQ(style.outline_width_px, 3);
    EXPECT_EQ(style.spacing_px, 0); // letter spacing is off
    EXPECT_EQ(style.scale, 1.25);
    EXPECT_EQ(style.opacity, 0.5);
    EXPECT_EQ(style.x_px, 100);
    EXPECT_EQ(style.y_px, 200);

    settings.var_time_spacing_en = true;
    EXPECT_EQ(output_stamp_style(read_stamp_style(settings), QString()).spacing_px, 4);
}

TEST(OutputStampStyle, NumbersOutsideTheirRangesFail) {
    // Fresh settings in each round keep it to one bad value at a time. The members in one list
    // must share a type, hence a second loop for the fractional settings.
    for (auto member : {&JobSettings::var_time_size, &JobSettings::var_time_x}) {
        JobSettings settings;
        settings.*member = -1;
        EXPECT_THROW(output_stamp_style(read_stamp_style(settings), QString()), SettingReadError);
    }
    for (auto member : {&JobSettings::var_time_scale, &JobSettings::var_time_opacity}) {
        JobSettings settings;
        settings.*member = -1.0;
        EXPECT_THROW(output_stamp_style(read_stamp_style(settings), QString()), SettingReadError);
    }
}

} // namespace
