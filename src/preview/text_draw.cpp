/*
 * Draws outlined text in two stages: first onto a transparent layer, then from that layer onto the
 * frame. Text becomes an ordered list of glyph operations around an anchor at 0, 0; the list is
 * written into the layer by coverage, and the layer's origin carries the real position. The jagged
 * variant also shrinks and enlarges its layer before returning it. The draw functions convert the
 * frame to RGBA8888 first, because the blending addresses pixels as four bytes.
 */
#include "preview/text_draw.h"

#include "preview/resample.h"

#include <algorithm>
#include <climits>
#include <vector>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// One glyph image to apply to the layer, in text coordinates (the anchor at 0, 0).
struct GlyphOp {
    // Borrowed from the font, not owned: the image must stay alive until the operation has been
    // applied.
    const GlyphImage* image = nullptr;
    int left = 0, top = 0;
    Rgba colour;
};

bool is_line_break(uint c) {
    return c == u'\n' || c == u'\r';
}

// The characters of the text without line breaks, each as its own text.
QStringList characters(const QString& text) {
    QStringList out;
    // Going through UCS-4 keeps a surrogate pair together as one character, while a combining mark
    // becomes an entry of its own.
    for (const uint c : text.toUcs4())
        if (!is_line_break(c))
            out << QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
    return out;
}

// The box width that places the next character; 12 when the character cannot be measured.
int measured_width(const Font& font, const QString& character, int stroke_width) {
    try {
        return font.bbox(character, stroke_width).width();
    } catch (const GlyphError&) {
        return 12;
    }
}

// The two passes of one piece of text with its pen at (pen_x, pen_y): every glyph widened by the
// stroke in the outline colour, then every glyph in the fill colour.
void add_piece(std::vector<GlyphOp>& ops, const Font& font, const QString& piece, int pen_x,
               int pen_y, const Rgba& fill, const Rgba& outline, int stroke_width) {
    const std::vector<PlacedGlyph> glyphs = font.layout(piece);
    // Order matters, since later operations write over earlier ones: all outlines come before the
    // first fill, so no glyph's outline covers a neighbour's fill. A stroke of 0 skips the outline
    // pass.
    if (stroke_width > 0) {
        for (const PlacedGlyph& g : glyphs) {
            const GlyphImage& image = font.glyph(g.index, stroke_width);
            ops.push_back(
                {&image, pen_x + g.x + image.left, pen_y + g.baseline - image.top, outline});
        }
    }
    for (const PlacedGlyph& g : glyphs) {
        const GlyphImage& image = font.glyph(g.index);
        ops.push_back({&image, pen_x + g.x + image.left, pen_y + g.baseline - image.top, fill});
    }
}

// Writes the colour into the layer by coverage: full coverage leaves exactly the colour, partial
// coverage interpolates between the old pixel and the colour (alpha included, colour weighted by
// alpha, so a transparent pixel takes the colour itself).
void apply(QImage& layer, const GlyphOp& op, int offset_x, int offset_y) {
    const GlyphImage& image = *op.image;
    const Rgba c = clamped(op.colour);
    // Clips the glyph to the layer in glyph coordinates. A glyph landing at column -3 starts at
    // its own column 3, and one wholly outside gets an empty range.
    const int x_lo = std::max(0, -(op.left + offset_x));
    const int y_lo = std::max(0, -(op.top + offset_y));
    const int x_hi = std::min(image.width, layer.width() - (op.left + offset_x));
    const int y_hi = std::min(image.rows, layer.height() - (op.top + offset_y));
    for (int gy = y_lo; gy < y_hi; ++gy) {
        const std::uint8_t* cov =
            image.coverage.data() + static_cast<std::size_t>(gy) * image.width;
        std::uint8_t* p = layer.scanLine(op.top + offset_y + gy) +
                          static_cast<std::size_t>(op.left + offset_x + x_lo) * 4;
        for (int gx = x_lo; gx < x_hi; ++gx, p += 4) {
            const int k = cov[gx];
            if (k == 0)
                continue;
            // The old pixel's weight and the colour's weight, both scaled by 255. On a transparent
            // pixel, an opaque colour at coverage 128 gives keep 0 and alpha255 32640, so the
            // colour is stored unchanged with alpha 128.
            const int keep = (255 - k) * p[3];
            const int alpha255 = keep + c.a * k;
            // Happens only when the colour itself is fully transparent and nothing of the old
            // pixel remains; the divisions below would then be by zero.
            if (alpha255 == 0) {
                p[0] = static_cast<std::uint8_t>(c.r);
                p[1] = static_cast<std::uint8_t>(c.g);
                p[2] = static_cast<std::uint8_t>(c.b);
                p[3] = 0;
                continue;
            }
            const int add = c.a * k;
            p[0] = static_cast<std::uint8_t>((p[0] * keep + c.r * add + alpha255 / 2) / alpha255);
            p[1] = static_cast<std::uint8_t>((p[1] * keep + c.g * add + alpha255 / 2) / alpha255);
            p[2] = static_cast<std::uint8_t>((p[2] * keep + c.b * add + alpha255 / 2) / alpha255);
            p[3] = static_cast<std::uint8_t>((alpha255 + 127) / 255);
        }
    }
}

// Images without pixels are skipped, so text with no ink gives an empty rectangle.
QRect ink_bounds(const std::vector<GlyphOp>& ops) {
    QRect bounds;
    for (const GlyphOp& op : ops)
        if (op.image->width > 0 && op.image->rows > 0)
            bounds |= QRect(op.left, op.top, op.image->width, op.image->rows);
    return bounds;
}

} // namespace

// Collects the operations before making the layer, because its size is the union of their ink.
// Without ink the result is a null layer, which composite_layer ignores.
StampLayer render_text_layer(int x, int y, const QString& text, const Font& font, const Rgba& fill,
                             const Rgba& outline, int outline_width, int spacing) {
    const int sw = std::max(0, outline_width);
    std::vector<GlyphOp> ops;
    if (spacing <= 0) {
        add_piece(ops, font, text, 0, 0, fill, outline, sw);
    } else {
        // With spacing, the text stays on one line because characters() drops the line breaks. The
        // pen is held within half the int range, so that the cast is exact and adding glyph
        // offsets has room.
        long long pen = 0;
        for (const QString& character : characters(text)) {
            const int width = measured_width(font, character, sw);
            add_piece(ops, font, character, static_cast<int>(pen), 0, fill, outline, sw);
            pen = std::clamp(pen + width + spacing, (long long)INT_MIN / 2, (long long)INT_MAX / 2);
        }
    }
    const QRect bounds = ink_bounds(ops);
    if (bounds.isEmpty())
        return {};
    // The shift by the bounds is undone in the origin: with x = 100 and ink starting at -2, that
    // ink is drawn in column 0 of a layer whose origin is at 98.
    StampLayer layer{new_rgba_image(bounds.width(), bounds.height()),
                     QPoint(x, y) + bounds.topLeft()};
    for (const GlyphOp& op : ops)
        apply(layer.pixels, op, -bounds.left(), -bounds.top());
    return layer;
}

// Unlike render_text_layer, this sizes the layer from measured character boxes plus padding, not
// from the ink, so apply() cuts off whatever reaches beyond it.
StampLayer render_text_layer_jagged(int x, int y, const QString& text, const Font& font,
                                    const Rgba& fill, const Rgba& outline, int outline_width,
                                    int strength, int spacing) {
    const int sw = std::max(0, outline_width);
    const int pad = std::max(4, 2 * outline_width);
    const QStringList chars = characters(text);
    std::vector<int> widths;
    long long total = 0;
    for (const QString& character : chars) {
        widths.push_back(measured_width(font, character, sw));
        total += widths.back();
    }
    // Gaps lie only between characters: three widths of 10 with spacing 2 make 34. Negative
    // spacing does not shrink the layer, though it still pulls the pen back below.
    total +=
        static_cast<long long>(std::max(0, spacing)) * std::max<qsizetype>(0, chars.size() - 1);
    // The height comes from a fixed sample, not from the text; 40 stands in when the sample cannot
    // be measured.
    int height = 40;
    try {
        height = font.bbox(u"Hg"_s, sw).bottom;
    } catch (const GlyphError&) {
    }
    const long long w = std::max(1LL, total + 2LL * pad);
    const long long h = std::max(1LL, static_cast<long long>(height) + 2LL * pad);
    // Checked in 64 bits before the sizes are cast to int for the image.
    if (w > INT_MAX / 2 || h > INT_MAX / 2)
        throw ImageSizeError(u"时间戳图层过大（%1×%2 像素）"_s.arg(w).arg(h).toStdString());

    std::vector<GlyphOp> ops;
    long long pen = 0;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        add_piece(ops, font, chars[i], static_cast<int>(pen), 0, fill, outline, sw);
        pen = std::clamp(pen + widths[static_cast<std::size_t>(i)] + spacing,
                         (long long)INT_MIN / 2, (long long)INT_MAX / 2);
    }
    QImage layer = new_rgba_image(static_cast<int>(w), static_cast<int>(h));
    for (const GlyphOp& op : ops)
        apply(layer, op, pad, pad);

    // A strength below 2 counts as 2. At strength 4 a 100 by 48 layer shrinks to 25 by 12, and
    // enlarging makes each small pixel a 4 by 4 block. The lower bound of 1 keeps a small layer
    // from shrinking to nothing.
    const int s = std::max(2, strength);
    const QSize reduced(std::max(1, layer.width() / s), std::max(1, layer.height() / s));
    // Weighting by alpha keeps the black of transparent pixels from darkening the text's edges.
    const QImage small = resample_premultiplied(layer, reduced, ResampleFilter::Bilinear);
    // Subtracting the padding cancels the shift given to apply(), so the text's anchor still falls
    // on (x, y).
    return {resize_nearest(small, layer.size()), QPoint(x - pad, y - pad)};
}

void composite_layer(QImage& frame, const StampLayer& layer) {
    const QRect area = layer.rect() & frame.rect();
    if (area.isEmpty())
        return;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const std::uint8_t* s = layer.pixels.constScanLine(y - layer.origin.y()) +
                                static_cast<std::size_t>(area.left() - layer.origin.x()) * 4;
        std::uint8_t* d = frame.scanLine(y) + static_cast<std::size_t>(area.left()) * 4;
        for (int x = area.left(); x <= area.right(); ++x, s += 4, d += 4) {
            const int sa = s[3];
            if (sa == 0)
                continue;
            // An opaque source pixel replaces the frame's outright; the general formula would give
            // the same result.
            if (sa == 255) {
                std::copy(s, s + 4, d);
                continue;
            }
            const int keep = d[3] * (255 - sa);
            const int alpha255 = sa * 255 + keep;
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<std::uint8_t>((s[c] * sa * 255 + d[c] * keep + alpha255 / 2) /
                                                 alpha255);
            d[3] = static_cast<std::uint8_t>((alpha255 + 127) / 255);
        }
    }
}

namespace {

// Replaces the caller's image when the format differs, even if no ink is drawn afterwards.
void ensure_rgba(QImage& frame) {
    if (frame.format() != QImage::Format_RGBA8888)
        frame = frame.convertToFormat(QImage::Format_RGBA8888);
}

} // namespace

void draw_text_with_outline(QImage& frame, int x, int y, const QString& text, const Font& font,
                            const Rgba& fill, const Rgba& outline, int outline_width, int spacing) {
    ensure_rgba(frame);
    // The layer is finished before blending starts, so an exception while rendering leaves the
    // frame without partial text.
    composite_layer(frame,
                    render_text_layer(x, y, text, font, fill, outline, outline_width, spacing));
}

void draw_text_with_outline_jagged(QImage& frame, int x, int y, const QString& text,
                                   const Font& font, const Rgba& fill, const Rgba& outline,
                                   int outline_width, int strength, int spacing) {
    ensure_rgba(frame);
    composite_layer(frame, render_text_layer_jagged(x, y, text, font, fill, outline, outline_width,
                                                    strength, spacing));
}

} // namespace korvel
