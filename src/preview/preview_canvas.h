#pragma once

#include "preview/font.h"
#include "preview/preview_render.h"
#include "render/ass_stamp.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace korvel {

inline constexpr char16_t CANVAS_BACKGROUND[] = u"#202020";

// The font of the canvas's own texts (the label, the messages).
Font canvas_font();

// "预览失败：" and the failure's description.
QString preview_failure_text(const QString& description);

// The canvas as the preview window shows it: the fitted frame at its place on the background and
// the coordinate label at the bottom right.
QImage paint_canvas_frame(QSize canvas, const PreviewFrame& frame, const Font& font);

// The background with one text centred on it ("（无文件）", a failure).
QImage paint_canvas_message(QSize canvas, const QString& text, const QString& colour,
                            const Font& font);

// The background alone: a canvas too small to show the frame.
QImage paint_canvas_empty(QSize canvas);

// One redraw of the preview for a canvas of the given size: the first frame (nothing when there
// is no file) with the stamp read from the settings and drawn as the output draws it
// (`OutputStampPainter`, the font resolved from the full font list), painted as the window shows
// it. Any failure on the way, reading the settings included, is painted as the failure text
// instead, and the mapping is then absent.
struct PreviewOutcome {
    QImage canvas;
    std::optional<DisplayMapping> mapping; // present when the frame was shown
    QString failure;                       // the failure's description, "" when none
};
PreviewOutcome
render_output_preview_canvas(PreviewRenderer& renderer, OutputStampPainter& painter,
                             const std::function<std::optional<QImage>()>& first_frame,
                             const std::function<PreviewStamp()>& read_stamp,
                             const FontChoices& all_fonts, QSize canvas, const Font& font);

} // namespace korvel
