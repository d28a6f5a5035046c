#pragma once

#include <cstddef>

namespace korvel {

// The font compiled into the program (DejaVu Sans Mono, see builtin_font_LICENSE.txt), so that
// the font loader always ends with a font.
extern const unsigned char builtin_font_bytes[];
extern const std::size_t builtin_font_size;

// The built-in font is drawn at this size whatever size was asked for.
inline constexpr int BUILTIN_FONT_PIXEL_SIZE = 16;

} // namespace korvel
