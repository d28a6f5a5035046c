#include "preview/preview_canvas.h"

#include <algorithm>
#include <climits>
#include <cstring>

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

void put_text(QImage& image, int x, int y, const QString& text, const QString& colour,
              const Font& font) {
    const Rgba c = hex_to_rgba(colour);
    composite_layer(image, render_text_layer(x, y, text, font, c, c, 0, 0));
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
