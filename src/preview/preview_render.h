#pragma once

#include "base/job_options.h"
#include "fonts/font_choice.h"
#include "preview/colour.h"
#include "preview/display_mapping.h"
#include "preview/font.h"
#include "preview/resample.h"
#include "preview/text_draw.h"
#include "timetext/instant.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <stdexcept>

namespace korvel {

// A redraw that cannot show the frame; what() is the user's text.
class PreviewError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The stamp as the preview draws it.
struct StampSpec {
    QString text;
    QString font_path; // a file, a bare name or "" for the default font
    int font_size = 32;
    Rgba fill;
    Rgba outline{0, 0, 0, 255};
    int outline_width = 2;
    int spacing = 0;
    bool jagged = false;
    int strength = 2;
    int x = 50;
    int y = 50;
    friend bool operator==(const StampSpec&, const StampSpec&) = default;
};

// The instant the preview shows: the stamp's start time, or `fallback_now` when it cannot be read.
Instant preview_instant(const PreviewStamp& stamp, const Instant& fallback_now);

// The stamp as the preview draws it: the start time (`fallback_now` when it cannot be read) and
// its stamp text, the font behind the choice in the list on offer, the fill with the opacity as
// its alpha and an opaque outline, the position, the spacing, and the pixelation when it is on
// with a strength above 1. The scale does not apply to the preview. Throws FormatError.
StampSpec preview_stamp_spec(const PreviewStamp& stamp, const FontChoices& on_offer,
                             const Instant& fallback_now);
StampSpec preview_stamp_spec(const PreviewStamp& stamp, const FontChoices& on_offer);

// Frame and canvas sides below this many pixels show nothing.
inline constexpr int MIN_CANVAS_SIDE = 10;

// The frame scaled to fit the canvas (small frames are enlarged) and centred on it.
struct CanvasFit {
    DisplayMapping mapping;
    QSize displayed;
};
// Throws PreviewError when a side of the fitted frame comes to 0.
CanvasFit fit_to_canvas(QSize frame, QSize canvas);

// "坐标：（x,y）", the position shown under the frame.
QString coordinate_label(int x, int y);

// What a redraw shows on a canvas that is large enough.
struct PreviewFrame {
    QImage displayed; // the frame with the stamp, fitted to the canvas
    DisplayMapping mapping;
    QString label;
};

// The stamp's layer over the frame, as the chosen drawing operation makes it.
StampLayer stamp_layer(const StampSpec& stamp, const Font& font);

// Redraws the preview. It keeps the frame fitted to the canvas between calls, so that a redraw
// recomputes only the displayed pixels whose filter window touches the stamp; the result equals
// drawing on a copy of the whole frame and resizing all of it, pixel for pixel. It also keeps the
// loaded font while the stamp's font and size stay the same. Belongs to one thread.
class PreviewRenderer {
public:
    PreviewRenderer();
    explicit PreviewRenderer(FontSources sources);

    // Draws the stamp and fits the result to the canvas; nothing when the canvas measures below
    // 10 pixels either way. Throws GlyphError, ImageSizeError or PreviewError.
    std::optional<PreviewFrame> render(const QImage& frame, const StampSpec& stamp, QSize canvas);

    // The same with a stamp already drawn on its layer (as the output draws it); (x, y) is the
    // position the label shows. Throws ImageSizeError or PreviewError.
    std::optional<PreviewFrame> render_layer(const QImage& frame, const StampLayer& layer, int x,
                                             int y, QSize canvas);

    // The stamp's font, loaded again only when its file or size changes.
    const Font& font_for(const StampSpec& stamp);

private:
    void set_frame(const QImage& frame);

    FontSources sources_;
    std::optional<Font> font_;
    QString font_path_;
    int font_size_ = 0;

    qint64 frame_key_ = 0;
    QImage frame_; // RGBA8888
    QSize fitted_size_;
    QImage fitted_;
    std::optional<ResampleAxis> ax_, ay_;
};

// The plain way: copy the frame, draw the stamp on the copy, resize all of it with Lanczos.
QImage draw_and_fit(const QImage& frame, const StampSpec& stamp, const Font& font, QSize displayed);

} // namespace korvel
