/*
 * Opens font faces with FreeType, lays out text with them and renders their glyphs into coverage
 * images. load_font() goes through its sources until open_engine() accepts one, and wraps the
 * engine in a Font. Font::layout() turns text into glyph indices and pen positions, bbox()
 * measures that layout, and glyph() hands out the pixels. They share the engine's glyph cache,
 * which is filled on first use without a lock. Pen arithmetic stays in FreeType's 26.6 units, 64
 * to the pixel, until a position is stored.
 */
#include "preview/font.h"

#include "fonts/font_file_data.h"
#include "preview/builtin_font.h"

#include <QFileInfo>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <algorithm>
#include <mutex>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace korvel {

// Owns the FreeType library, one face at one size and the glyphs rendered from it. Copies of a
// Font share one engine, and with it the cache.
struct FontEngine {
    // Declared first so that it is destroyed last: the face reads from it.
    std::unique_ptr<FontFileData> data;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    QString file;
    int size = 0;
    bool builtin = false;
    int ascent = 0;
    int line_spacing = 0;

    struct Glyph {
        FT_Pos advance = 0; // 26.6
        GlyphImage fill;
    };
    // Keyed by glyph index, not by character. References to its elements survive later insertions,
    // so glyph() can hand them out.
    std::unordered_map<unsigned, Glyph> glyphs;

    FontEngine() = default;
    FontEngine(const FontEngine&) = delete;
    FontEngine& operator=(const FontEngine&) = delete;
    // The face goes before its library, since closing the library also frees the faces still open
    // in it. Either may be null when open_engine() gave up midway.
    ~FontEngine() {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }

    const Glyph& glyph(unsigned index);
};

namespace {

GlyphError glyph_error(unsigned index) {
    return GlyphError(u"无法绘制字形 %1"_s.arg(index).toStdString());
}

GlyphImage image_from_bitmap(const FT_Bitmap& bitmap, int left, int top) {
    GlyphImage image;
    image.left = left;
    image.top = top;
    image.width = static_cast<int>(bitmap.width);
    image.rows = static_cast<int>(bitmap.rows);
    image.coverage.assign(static_cast<std::size_t>(image.width) * image.rows, 0);
    for (int y = 0; y < image.rows; ++y) {
        // Source rows lie pitch bytes apart, which may include padding, while the coverage rows
        // are packed at exactly the width.
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        std::uint8_t* out = image.coverage.data() + static_cast<std::size_t>(y) * image.width;
        for (int x = 0; x < image.width; ++x) {
            // One bit per pixel, highest bit first: x = 10 reads byte 1 with the mask 0x20.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays != 256)
                out[x] =
                    static_cast<std::uint8_t>(row[x] * 255 / std::max(1, bitmap.num_grays - 1));
            else
                out[x] = row[x];
        }
    }
    return image;
}

// Renders an outline glyph (taking ownership) into a coverage image.
GlyphImage render_outline(FT_Glyph glyph, unsigned index) {
    // The last argument frees the outline once the bitmap has replaced it in `glyph`. On failure
    // the outline is still there and has to be freed here.
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(glyph);
        throw glyph_error(index);
    }
    const auto* bitmap_glyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
    GlyphImage image =
        image_from_bitmap(bitmap_glyph->bitmap, bitmap_glyph->left, bitmap_glyph->top);
    FT_Done_Glyph(glyph);
    return image;
}

// Whether the glyph slot holds an outline after loading the glyph the way drawing does.
bool load_outline(FT_Face face, unsigned index) {
    // Ignoring embedded bitmaps makes a font that has both kinds use its outlines.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        return true;
    return false;
}

} // namespace

const FontEngine::Glyph& FontEngine::glyph(unsigned index) {
    if (const auto it = glyphs.find(index); it != glyphs.end())
        return it->second;
    Glyph entry;
    if (load_outline(face, index)) {
        // Read from the slot, whose advance is in 26.6; a copied FT_Glyph counts its own in 16.16.
        entry.advance = face->glyph->advance.x;
        FT_Glyph copy = nullptr;
        if (FT_Get_Glyph(face->glyph, &copy) != 0)
            throw glyph_error(index);
        entry.fill = render_outline(copy, index);
    } else {
        // Bitmap-only fonts: take the strike FreeType offers.
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            throw glyph_error(index);
        entry.advance = face->glyph->advance.x;
        entry.fill = image_from_bitmap(face->glyph->bitmap, face->glyph->bitmap_left,
                                       face->glyph->bitmap_top);
    }
    // Reached only by a glyph that rendered, so a failure leaves nothing in the cache and the next
    // call tries again.
    return glyphs.emplace(index, std::move(entry)).first->second;
}

Font::Font(std::shared_ptr<FontEngine> engine) : engine_(std::move(engine)) {}

const QString& Font::file() const {
    return engine_->file;
}
int Font::pixel_size() const {
    return engine_->size;
}
bool Font::is_builtin() const {
    return engine_->builtin;
}
int Font::ascent() const {
    return engine_->ascent;
}
int Font::line_spacing() const {
    return engine_->line_spacing;
}

std::vector<PlacedGlyph> Font::layout(const QString& text) const {
    std::vector<PlacedGlyph> placed;
    placed.reserve(static_cast<std::size_t>(text.size()));
    FT_Face face = engine_->face;
    const bool kerning = FT_HAS_KERNING(face);
    // The pen keeps its fraction and is rounded only for each stored position. With advances of
    // 602 (about 9.4 pixels) the glyphs stand at 0, 9 and 19; rounding each advance would put the
    // third at 18.
    FT_Pos pen = 0;
    int baseline = engine_->ascent;
    unsigned previous = 0;
    // Whole code points, so that a surrogate pair yields one glyph instead of two.
    const QList<uint> code_points = text.toUcs4();
    for (qsizetype i = 0; i < code_points.size(); ++i) {
        const uint c = code_points[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < code_points.size() && code_points[i + 1] == u'\n')
                ++i;
            pen = 0;
            // Index 0 switches kerning off for the next glyph, so none is applied across a line
            // break.
            previous = 0;
            baseline += engine_->line_spacing;
            continue;
        }
        // A character the face lacks gives index 0, whose glyph is placed like any other.
        const unsigned index = FT_Get_Char_Index(face, c);
        if (kerning && previous != 0) {
            FT_Vector delta{0, 0};
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta) == 0)
                pen += delta.x;
        }
        const FontEngine::Glyph& glyph = engine_->glyph(index);
        placed.push_back({index, static_cast<int>((pen + 32) >> 6), baseline});
        pen += glyph.advance;
        previous = index;
    }
    return placed;
}

TextBox Font::bbox(const QString& text) const {
    if (text.isEmpty())
        return {};
    const std::vector<PlacedGlyph> glyphs = layout(text);
    int left = 0, right = 0;
    int top = 0, bottom = 0;
    bool any_ink = false;
    for (const PlacedGlyph& g : glyphs) {
        const FontEngine::Glyph& entry = engine_->glyph(g.index);
        // The advance counts even without ink, so trailing blanks widen the box. A text of blanks
        // alone has a width but a height of 0.
        right = std::max(right, g.x + static_cast<int>((entry.advance + 32) >> 6));
        const GlyphImage& ink = entry.fill;
        if (ink.width == 0 || ink.rows == 0)
            continue;
        const int ink_left = g.x + ink.left;
        // Glyph tops count upwards from the baseline and box rows downwards: baseline 15 and top
        // 12 give row 3.
        const int ink_top = g.baseline - ink.top;
        left = std::min(left, ink_left);
        right = std::max(right, ink_left + ink.width);
        // The first ink sets top and bottom outright; compared with the initial 0, the top could
        // never lie below the ascender line.
        top = any_ink ? std::min(top, ink_top) : ink_top;
        bottom = any_ink ? std::max(bottom, ink_top + ink.rows) : ink_top + ink.rows;
        any_ink = true;
    }
    return {left, top, right, bottom};
}

// The reference points into the engine's cache and is valid as long as the engine lives.
const GlyphImage& Font::glyph(unsigned index) const {
    return engine_->glyph(index).fill;
}

namespace {

// Opens a face at a size; nothing when FreeType refuses the file, the face or the size.
std::shared_ptr<FontEngine> open_engine(std::unique_ptr<FontFileData> data,
                                        const unsigned char* bytes, qint64 size, int index,
                                        int pixel_size) {
    if (pixel_size <= 0 || pixel_size > MAX_FONT_PIXEL_SIZE || bytes == nullptr || size <= 0)
        return nullptr;
    auto engine = std::make_shared<FontEngine>();
    engine->data = std::move(data);
    // Each call needs the one before it to have succeeded. On an early return the engine's
    // destructor releases whatever was opened.
    if (FT_Init_FreeType(&engine->library) != 0 ||
        FT_New_Memory_Face(engine->library, bytes, static_cast<FT_Long>(size), index,
                           &engine->face) != 0 ||
        FT_Set_Pixel_Sizes(engine->face, 0, static_cast<FT_UInt>(pixel_size)) != 0)
        return nullptr;
    const FT_Size_Metrics& metrics = engine->face->size->metrics;
    engine->size = pixel_size;
    // Rounded up, so a fractional ascender keeps its full room: 909 units (14.2 pixels) give 15.
    // The line spacing is rounded to the nearest pixel and is at least 1, so that lines always
    // advance.
    engine->ascent = static_cast<int>((metrics.ascender + 63) >> 6);
    engine->line_spacing = std::max(1, static_cast<int>((metrics.height + 32) >> 6));
    return engine;
}

std::shared_ptr<FontEngine> open_file(const QString& path, int index, int pixel_size) {
    // Checked here as well, so that no file is opened for a size that open_engine() would refuse.
    if (pixel_size <= 0 || pixel_size > MAX_FONT_PIXEL_SIZE)
        return nullptr;
    std::unique_ptr<FontFileData> data = FontFileData::open(path);
    if (data == nullptr)
        return nullptr;
    // Taken before the call, because moving `data` into the argument could otherwise empty it
    // before these are read.
    const unsigned char* bytes = data->data();
    const qint64 size = data->size();
    auto engine = open_engine(std::move(data), bytes, size, index, pixel_size);
    if (engine != nullptr)
        engine->file = path;
    return engine;
}

const QStringList& fallback_names() {
    static const QStringList names{u"msyh.ttc"_s, u"msyh.ttf"_s, u"SimHei.ttf"_s, u"Arial.ttf"_s,
                                   u"arial.ttf"_s};
    return names;
}

// The font the settings name, when it is a file.
std::shared_ptr<FontEngine> open_named(const QString& path_or_name, int pixel_size) {
    if (path_or_name.isEmpty() || !QFileInfo(path_or_name).isFile())
        return nullptr;
    return open_file(path_or_name, 0, pixel_size);
}

// The first of the well-known fonts found in the font folders that opens.
std::shared_ptr<FontEngine> open_fallback(const FontSources& sources, int pixel_size) {
    if (!sources.find_by_file_name)
        return nullptr;
    for (const QString& name : fallback_names()) {
        const QString path = sources.find_by_file_name(name);
        if (path.isEmpty())
            continue;
        // A file that is found but does not open only moves the search on to the next name.
        if (auto engine = open_file(path, 0, pixel_size))
            return engine;
    }
    return nullptr;
}

// Passes on the face index too, since a font collection holds several faces in one file.
std::shared_ptr<FontEngine> open_default_cjk(const FontSources& sources, int pixel_size) {
    if (!sources.default_cjk_font)
        return nullptr;
    const FontFace cjk = sources.default_cjk_font();
    if (cjk.path.isEmpty())
        return nullptr;
    return open_file(cjk.path, cjk.index, pixel_size);
}

} // namespace

Font builtin_font() {
    // The bytes are a global array and need no owner, hence the null data. The engine's file stays
    // "".
    auto engine = open_engine(nullptr, builtin_font_bytes, static_cast<qint64>(builtin_font_size),
                              0, BUILTIN_FONT_PIXEL_SIZE);
    if (engine == nullptr)
        throw GlyphError("内置字体无法加载");
    engine->builtin = true;
    return Font(std::move(engine));
}

FontSources system_font_sources() {
    FontSources sources;
    sources.find_by_file_name = find_font_by_file_name;
    sources.default_cjk_font = [] {
        // Shared by all FontSources made here: the first call asks fontconfig, and later ones copy
        // the stored answer, even when its path is empty.
        static std::once_flag once;
        static FontFace face;
        std::call_once(once, [] { face = fontconfig_default_cjk_font(); });
        return face;
    };
    return sources;
}

Font load_font(const QString& path_or_name, int pixel_size, const FontSources& sources) {
    // A size out of range skips the whole search and goes straight to the built-in font.
    if (pixel_size > 0 && pixel_size <= MAX_FONT_PIXEL_SIZE) {
        std::shared_ptr<FontEngine> engine = open_named(path_or_name, pixel_size);
        if (engine == nullptr)
            engine = open_fallback(sources, pixel_size);
        if (engine == nullptr)
            engine = open_default_cjk(sources, pixel_size);
        if (engine != nullptr)
            return Font(std::move(engine));
    }
    return builtin_font();
}

Font load_font(const QString& path_or_name, int pixel_size) {
    return load_font(path_or_name, pixel_size, system_font_sources());
}

} // namespace korvel
