#include "preview/preview_canvas.h"

#include "preview/colour.h"
#include "render/resample.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// The size of the canvas's texts, about that of a window's ordinary text.
constexpr int CANVAS_TEXT_PIXELS = 13;

QImage background(QSize canvas) {
    QImage image = new_rgba_image(canvas.width(), canvas.height());
    const Rgba c = hex_to_rgba(QString::fromUtf16(CANVAS_BACKGROUND));
    image.fill(QColor(c.r, c.g, c.b));
    return image;
}

// Writes the colour into the layer by the glyph's coverage, its top-left pixel at (left, top):
// full coverage leaves exactly the colour, partial coverage interpolates between the old pixel and
// the colour (alpha included, colour weighted by alpha, so a transparent pixel takes the colour).
void put_glyph(QImage& layer, const GlyphImage& glyph, int left, int top, const Rgba& c) {
    const int x_lo = std::max(0, -left);
    const int y_lo = std::max(0, -top);
    const int x_hi = std::min(glyph.width, layer.width() - left);
    const int y_hi = std::min(glyph.rows, layer.height() - top);
    for (int gy = y_lo; gy < y_hi; ++gy) {
        const std::uint8_t* cov =
            glyph.coverage.data() + static_cast<std::size_t>(gy) * glyph.width;
        std::uint8_t* p = layer.scanLine(top + gy) + static_cast<std::size_t>(left + x_lo) * 4;
        for (int gx = x_lo; gx < x_hi; ++gx, p += 4) {
            const int k = cov[gx];
            if (k == 0)
                continue;
            const int keep = (255 - k) * p[3];
            const int alpha255 = keep + c.a * k;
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

// The text in one colour on a layer that just holds its ink; (x, y) is the text's left end on its
// ascender line.
StampLayer text_layer(int x, int y, const QString& text, const Font& font, const Rgba& colour) {
    const std::vector<PlacedGlyph> glyphs = font.layout(text);
    // Each glyph's top-left pixel relative to the anchor.
    const auto corner = [&font](const PlacedGlyph& g) {
        const GlyphImage& image = font.glyph(g.index);
        return QPoint(g.x + image.left, g.baseline - image.top);
    };
    QRect bounds;
    for (const PlacedGlyph& g : glyphs) {
        const GlyphImage& image = font.glyph(g.index);
        if (image.width > 0 && image.rows > 0)
            bounds |= QRect(corner(g), QSize(image.width, image.rows));
    }
    if (bounds.isEmpty())
        return {};
    StampLayer layer{new_rgba_image(bounds.width(), bounds.height()),
                     QPoint(x, y) + bounds.topLeft()};
    for (const PlacedGlyph& g : glyphs) {
        const QPoint at = corner(g) - bounds.topLeft();
        put_glyph(layer.pixels, font.glyph(g.index), at.x(), at.y(), colour);
    }
    return layer;
}

void put_text(QImage& image, int x, int y, const QString& text, const QString& colour,
              const Font& font) {
    composite_layer(image, text_layer(x, y, text, font, hex_to_rgba(colour)));
}

} // namespace

Font canvas_font() {
    return load_font(QString(), CANVAS_TEXT_PIXELS);
}

QString preview_failure_text(const QString& description) {
    return u"预览失败："_s + description;
}

QImage paint_canvas_empty(QSize canvas) {
    return background(canvas);
}

QImage paint_canvas_frame(QSize canvas, const PreviewFrame& frame, const Font& font) {
    QImage image = background(canvas);
    const QImage shown = frame.displayed.convertToFormat(QImage::Format_RGBA8888);
    const QRect area =
        QRect(QPoint(frame.mapping.x0, frame.mapping.y0), shown.size()) & image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(image.scanLine(y) + static_cast<std::size_t>(area.left()) * 4,
                    shown.constScanLine(y - frame.mapping.y0) +
                        static_cast<std::size_t>(area.left() - frame.mapping.x0) * 4,
                    static_cast<std::size_t>(area.width()) * 4);
    // The label's bottom-right corner sits 10 pixels in from the canvas's corner.
    const TextBox box = font.bbox(frame.label);
    put_text(image, canvas.width() - 10 - box.right, canvas.height() - 10 - box.bottom, frame.label,
             u"#DDDDDD"_s, font);
    return image;
}

QImage paint_canvas_message(QSize canvas, const QString& text, const QString& colour,
                            const Font& font) {
    QImage image = background(canvas);
    const TextBox box = font.bbox(text);
    const int cx = canvas.width() / 2;
    const int cy = canvas.height() / 2;
    put_text(image, cx - box.left - box.width() / 2, cy - box.top - box.height() / 2, text, colour,
             font);
    return image;
}

namespace {

// The canvas for the first frame with its stamp as `draw` puts it there: empty without a frame
// or a picture, the failure's text when anything fails.
PreviewOutcome
canvas_outcome(const std::function<std::optional<QImage>()>& first_frame,
               const std::function<std::optional<PreviewFrame>(const QImage& frame)>& draw,
               QSize canvas, const Font& font) {
    PreviewOutcome outcome;
    try {
        const std::optional<QImage> frame = first_frame();
        const std::optional<PreviewFrame> shown =
            frame ? draw(*frame) : std::optional<PreviewFrame>();
        if (!shown) {
            outcome.canvas = paint_canvas_empty(canvas);
            return outcome;
        }
        outcome.canvas = paint_canvas_frame(canvas, *shown, font);
        outcome.mapping = shown->mapping;
    } catch (const std::exception& e) {
        outcome.failure = QString::fromUtf8(e.what());
        outcome.canvas =
            paint_canvas_message(canvas, preview_failure_text(outcome.failure), u"#FF6666"_s, font);
    }
    return outcome;
}

} // namespace

PreviewOutcome
render_output_preview_canvas(PreviewRenderer& renderer, OutputStampPainter& painter,
                             const std::function<std::optional<QImage>()>& first_frame,
                             const std::function<PreviewStamp()>& read_stamp,
                             const FontChoices& all_fonts, QSize canvas, const Font& font) {
    return canvas_outcome(
        first_frame,
        [&](const QImage& frame) {
            const PreviewStamp stamp = read_stamp();
            const StampLayer layer = painter.layer(stamp, frame.size(), all_fonts, local_now());
            return renderer.render_layer(
                frame, layer,
                static_cast<int>(std::clamp<long long>(stamp.style.x_px, INT_MIN, INT_MAX)),
                static_cast<int>(std::clamp<long long>(stamp.style.y_px, INT_MIN, INT_MAX)),
                canvas);
        },
        canvas, font);
}

} // namespace korvel
