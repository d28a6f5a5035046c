#pragma once

#include "fonts/font_folders.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace korvel {

// A glyph that FreeType cannot load or draw; what() is the user's text.
class GlyphError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A box in pixels: left and top inclusive, right and bottom exclusive.
struct TextBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const TextBox&, const TextBox&) = default;
};

// The coverage of one rendered glyph (0 none, 255 full), placed relative to its pen position on
// the baseline: the bitmap's top-left pixel lies at (pen x + left, baseline - top).
struct GlyphImage {
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<std::uint8_t> coverage; // rows * width
};

// A glyph of a laid-out text: its index and the pixel position of its pen on the baseline,
// relative to the text's anchor (left end, ascender line).
struct PlacedGlyph {
    unsigned index = 0;
    int x = 0;
    int baseline = 0;
};

struct FontEngine;

// A face loaded at a pixel size, or the built-in font at its own size. Rendered glyphs are kept,
// so that redrawing the same text costs little. A font belongs to the thread that uses it.
class Font {
public:
    explicit Font(std::shared_ptr<FontEngine> engine);

    const QString& file() const; // "" for the built-in font
    int pixel_size() const;      // the size the face is drawn at
    bool is_builtin() const;
    int ascent() const;       // from the ascender line down to the baseline
    int line_spacing() const; // from one line's baseline to the next

    // The glyphs of the text laid out from the anchor (0, 0) at the left end of the ascender
    // line; line breaks (LF, CR LF, CR) start new lines. Throws GlyphError.
    std::vector<PlacedGlyph> layout(const QString& text) const;

    // The box that the text drawn at the anchor (0, 0) takes: from the pen's start or the ink,
    // whichever lies further out, and down to the lowest ink. An empty text has an empty box.
    // Throws GlyphError.
    TextBox bbox(const QString& text) const;

    // The glyph's coverage. Throws GlyphError.
    const GlyphImage& glyph(unsigned index) const;

private:
    std::shared_ptr<FontEngine> engine_;
};

// Where the loader looks beyond the named file.
struct FontSources {
    std::function<QString(const QString& file_name)> find_by_file_name; // "" when not found
    std::function<FontFace()> default_cjk_font; // an empty path when there is none
};

// The system's font folders and fontconfig's Chinese sans-serif, each asked once per process.
FontSources system_font_sources();

// Larger sizes are refused like sizes of 0 or less: a glyph that size would take gigabytes.
inline constexpr int MAX_FONT_PIXEL_SIZE = 4096;

// Loads a font file at a pixel size, falling back when it cannot: the named file (a path, or a
// name relative to the working folder), then msyh.ttc, msyh.ttf, SimHei.ttf, Arial.ttf and
// arial.ttf from the font folders, then the system's Chinese sans-serif font, and finally the
// built-in font at its own size. Never fails.
Font load_font(const QString& path_or_name, int pixel_size, const FontSources& sources);
Font load_font(const QString& path_or_name, int pixel_size);

Font builtin_font();

} // namespace korvel
