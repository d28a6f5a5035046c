/*
 * Reads a font's embedding flags with FreeType, turns such flags into a rule (refused, whole or
 * subset), and cuts a font down to a set of characters with HarfBuzz. The flags font_fs_type
 * returns are the input embed_permission expects. No state is kept between calls, and the font
 * bytes are only borrowed, so they must stay unchanged while a call runs. Fonts that cannot be
 * read or reduced end in FontFileError.
 */
#include "fonts/font_embedding.h"

#include "fonts/font_family.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-subset.h>
#include <hb.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// Bits of the fsType field in a font's OS/2 table.
constexpr std::uint16_t RESTRICTED = 0x0002;
constexpr std::uint16_t USAGE_BITS = 0x000E;
constexpr std::uint16_t NO_SUBSETTING = 0x0100;
constexpr std::uint16_t BITMAP_ONLY = 0x0200;

// The destroy function is a template argument, so the smart pointers store no function pointer.
template <auto Destroy> struct Deleter {
    template <typename T> void operator()(T* p) const { Destroy(p); }
};
using Blob = std::unique_ptr<hb_blob_t, Deleter<hb_blob_destroy>>;
using Face = std::unique_ptr<hb_face_t, Deleter<hb_face_destroy>>;
using SubsetInput = std::unique_ptr<hb_subset_input_t, Deleter<hb_subset_input_destroy>>;

// The blob borrows the bytes, which outlive it.
Blob blob_of(const QByteArray& font) {
    return Blob(hb_blob_create(font.constData(), static_cast<unsigned>(font.size()),
                               HB_MEMORY_MODE_READONLY, nullptr, nullptr));
}

} // namespace

EmbedPermission embed_permission(std::uint16_t fs_type) {
    // Refuses only when the restricted bit is the sole usage bit: 0x0002 is refused, while 0x000A
    // also has a more permissive bit and passes.
    if ((fs_type & USAGE_BITS) == RESTRICTED)
        return {EmbedRule::Refused, u"字体的授权不允许嵌入"_s};
    if ((fs_type & BITMAP_ONLY) != 0)
        return {EmbedRule::Refused, u"字体的授权只允许嵌入点阵，不允许嵌入轮廓"_s};
    // Tested after both refusals, so 0x0300 is refused as bitmap-only, while 0x0104 gives Whole.
    if ((fs_type & NO_SUBSETTING) != 0)
        return {EmbedRule::Whole, QString()};
    return {EmbedRule::Subset, QString()};
}

std::uint16_t font_fs_type(const QByteArray& font, int face_index) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        throw FontFileError("字体引擎无法启动");
    FT_Face face = nullptr;
    const FT_Error error =
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(font.constData()),
                           static_cast<FT_Long>(font.size()), face_index, &face);
    if (error != 0) {
        // No face exists on this path, so the library is all there is to release.
        FT_Done_FreeType(library);
        throw FontFileError("不是可读的字体");
    }
    const std::uint16_t flags = FT_Get_FSType_Flags(face);
    // The face belongs to the library and has to go first.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return flags;
}

QByteArray subset_font(const QByteArray& font, int face_index,
                       const std::vector<char32_t>& characters) {
    const Blob blob = blob_of(font);
    const Face face(hb_face_create(blob.get(), static_cast<unsigned>(face_index)));
    // HarfBuzz returns an empty face rather than null for data it cannot read, so the glyph count
    // is the test.
    if (hb_face_get_glyph_count(face.get()) == 0)
        throw FontFileError("不是可读的字体");
    const SubsetInput input(hb_subset_input_create_or_fail());
    if (!input)
        throw FontFileError("内存不足，无法精简字体");
    hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
    for (const char32_t c : characters)
        hb_set_add(unicodes, c);
    // Every name in every language: a player may match the family by any of them.
    for (const auto which : {HB_SUBSET_SETS_NAME_ID, HB_SUBSET_SETS_NAME_LANG_ID}) {
        hb_set_t* set = hb_subset_input_set(input.get(), which);
        // Clearing first matters: inverting the default set would drop exactly the names it holds.
        // An inverted empty set holds everything.
        hb_set_clear(set);
        hb_set_invert(set);
    }
    // Keeps the name records in non-Unicode encodings too.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_NAME_LEGACY);
    const Face subset(hb_subset_or_fail(face.get(), input.get()));
    if (!subset)
        throw FontFileError("字体无法精简");
    const Blob bytes(hb_face_reference_blob(subset.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(bytes.get(), &length);
    if (data == nullptr || length == 0)
        throw FontFileError("字体无法精简");
    // Copies the data, since the blob is released on return.
    return QByteArray(data, static_cast<qsizetype>(length));
}

} // namespace korvel
