#include "fonts/font_family.h"
#include "preview/builtin_font.h"

#include "support/test_support.h"

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

class FontFamily : public ::testing::Test {
protected:
    void SetUp() override {
        known = dir.filePath(u"字体 known.ttf"_s);
        test::write_file(known, QByteArray(reinterpret_cast<const char*>(builtin_font_bytes),
                                           static_cast<qsizetype>(builtin_font_size)));
    }
    QTemporaryDir dir;
    QString known;
};

TEST_F(FontFamily, ReadsTheFamilyOfTheFirstFace) {
    EXPECT_EQ(font_family_name(known, 36), u"DejaVu Sans Mono"_s);
}

TEST_F(FontFamily, FailsForFilesThatAreNoFontAndForBadSizes) {
    const QString text = dir.filePath(u"notes.ttf"_s);
    test::write_file(text, "not a font");
    struct Case {
        QString path;
        int size;
    };
    for (const Case& c : {Case{text, 36}, Case{dir.filePath(u"missing.ttf"_s), 36}, Case{known, 0},
                          Case{known, -3}}) {
        try {
            font_family_name(c.path, c.size);
            ADD_FAILURE() << "no failure for " << c.path.toStdString() << " at " << c.size;
        } catch (const FontFileError& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.path.toStdString()));
        }
    }
}

} // namespace
