/*
 * Checks how a font's bytes are cut down to the characters in use, and how its licence bits decide
 * whether it goes in whole, as a subset or not at all. FreeType acts as the independent reader: a
 * subset is opened again through a small wrapper and compared with the full font it was cut from.
 * The licence checks write chosen bits into a real font, read them back and hand them to the
 * embedding rule.
 */
#include "fonts/font_embedding.h"
#include "fonts/font_family.h"

#include "support/font_bytes.h"
#include "support/test_support.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// What FreeType sees in a font's bytes: its family and which characters have a glyph.
class FaceView {
public:
    // FreeType reads a memory face from the caller's buffer without copying it, so the bytes are
    // held as a member for as long as the face is open. A failed open is reported but does not
    // stop the test; face_ then stays null.
    explicit FaceView(const QByteArray& bytes, int index = 0) : bytes_(bytes) {
        EXPECT_EQ(FT_Init_FreeType(&library_), 0);
        EXPECT_EQ(FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes_.constData()),
                                     FT_Long(bytes_.size()), index, &face_),
                  0);
    }
    ~FaceView() {
        // The face belongs to the library and has to go before it.
        if (face_ != nullptr)
            FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    FaceView(const FaceView&) = delete;
    FaceView& operator=(const FaceView&) = delete;

    QString family() const { return face_ ? QString::fromUtf8(face_->family_name) : QString(); }
    // Glyph index 0 is FreeType's answer for a character the font does not map.
    bool has(char32_t c) const { return face_ && FT_Get_Char_Index(face_, c) != 0; }

private:
    QByteArray bytes_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

std::vector<char32_t> code_points(const QString& text) {
    std::vector<char32_t> out;
    for (const char32_t c : text.toUcs4())
        out.push_back(c);
    return out;
}

struct SubsetCase {
    const char* font;
    int face;
    QString used;
    QString unused; // characters the full font draws, which the subset must not
    qint64 most_bytes;
};

TEST(FontSubset, KeepsExactlyTheUsedGlyphsAndTheFamily) {
    const SubsetCase cases[] = {
        {test::WQY_MICROHEI, 0, u"2024-05-13 08:30:00 星期一 行车记录"_s, u"9A二三天Z"_s,
         40 * 1024},
        {test::DEJAVU_SANS, 0, u"2024/05/13 08:30:00 Mon"_s, u"9AZxé"_s, 32 * 1024},
    };
    for (const SubsetCase& c : cases) {
        SCOPED_TRACE(c.font);
        const QByteArray whole = test::read_file(QString::fromUtf8(c.font));
        ASSERT_FALSE(whole.isEmpty());
        const QByteArray subset = subset_font(whole, c.face, code_points(c.used));
        const FaceView full(whole, c.face);
        // The subset is opened at face 0, whichever face of the source it was cut from.
        const FaceView cut(subset);
        EXPECT_EQ(cut.family(), full.family());
        for (const char32_t ch : c.used.toUcs4())
            EXPECT_TRUE(cut.has(ch)) << uint32_t(ch);
        // The full font must draw these characters, or their absence from the subset would prove
        // nothing.
        for (const char32_t ch : c.unused.toUcs4()) {
            EXPECT_TRUE(full.has(ch)) << uint32_t(ch);
            EXPECT_FALSE(cut.has(ch)) << uint32_t(ch);
        }
        EXPECT_LT(subset.size(), c.most_bytes);
        // Less than a twentieth of the source: a font of 800,000 bytes may leave at most 39,999.
        EXPECT_LT(subset.size() * 20, whole.size());
    }
}

TEST(FontSubset, RefusesBytesThatAreNoFont) {
    EXPECT_THROW(subset_font(QByteArray(4096, 'x'), 0, {U'1'}), FontFileError);
    EXPECT_THROW(font_fs_type(QByteArray(4096, 'x'), 0), FontFileError);
}

TEST(FontEmbedding, FollowsTheLicenceBits) {
    struct Case {
        std::uint16_t fs_type;
        EmbedRule rule;
    };
    // Bits combine: 0x0108 is editable plus no subsetting and gives the whole font, while 0x0102
    // is restricted plus no subsetting and stays refused.
    const Case cases[] = {
        {0x0000, EmbedRule::Subset},                                // installable
        {0x0002, EmbedRule::Refused},                               // restricted licence
        {0x0004, EmbedRule::Subset},                                // preview and print
        {0x0008, EmbedRule::Subset},                                // editable
        {0x0006, EmbedRule::Subset},                                // the less restrictive bit wins
        {0x0100, EmbedRule::Whole},                                 // no subsetting
        {0x0108, EmbedRule::Whole},   {0x0200, EmbedRule::Refused}, // bitmaps only
        {0x0102, EmbedRule::Refused},
    };
    const QByteArray dejavu = test::read_file(QString::fromUtf8(test::DEJAVU_SANS));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fs_type);
        const QByteArray patched = test::with_fs_type(dejavu, c.fs_type);
        ASSERT_FALSE(patched.isEmpty());
        EXPECT_EQ(font_fs_type(patched, 0), c.fs_type);
        const EmbedPermission permission = embed_permission(font_fs_type(patched, 0));
        EXPECT_EQ(permission.rule, c.rule);
        // A reason is given exactly when the font is refused.
        EXPECT_EQ(permission.reason.isEmpty(), c.rule != EmbedRule::Refused);
    }
}

} // namespace
