#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace korvel {

// What a font's licence lets a file carry of it, by the OS/2 table's embedding bits.
enum class EmbedRule { Subset, Whole, Refused };

struct EmbedPermission {
    EmbedRule rule = EmbedRule::Subset;
    QString reason; // for a refusal: why, as the user reads it
};

// Restricted-licence embedding (no other usage bit beside it) and bitmap-only embedding refuse:
// a stamp needs outlines. "No subsetting" asks for the whole font.
EmbedPermission embed_permission(std::uint16_t fs_type);

// The embedding bits of one face of a font file. Throws FontFileError.
std::uint16_t font_fs_type(const QByteArray& font, int face_index);

// The face cut down to the glyphs of `characters` (code points), keeping every name record so
// that the family name still matches. A collection gives the one face as a plain font. Throws
// FontFileError.
QByteArray subset_font(const QByteArray& font, int face_index,
                       const std::vector<char32_t>& characters);

} // namespace korvel
