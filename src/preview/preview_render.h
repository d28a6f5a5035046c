#pragma once

#include "base/job_options.h"
#include "preview/display_mapping.h"
#include "render/resample.h"
#include "render/stamp_layer.h"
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

// Redraws the preview. It keeps the frame fitted to the canvas between calls, so that a redraw
// recomputes only the displayed pixels whose filter window touches the stamp; the result equals
// putting the layer on a copy of the whole frame and resizing all of it, pixel for pixel. Belongs
// to one thread.
class PreviewRenderer {
public:
    // Puts the stamp's layer (as the output draws it) over the frame and fits the result to the
    // canvas; nothing when the canvas measures below 10 pixels either way. (x, y) is the position
    // the label shows. Throws ImageSizeError or PreviewError.
    std::optional<PreviewFrame> render_layer(const QImage& frame, const StampLayer& layer, int x,
                                             int y, QSize canvas);

private:
    void set_frame(const QImage& frame);

    qint64 frame_key_ = 0;
    QImage frame_; // RGBA8888
    QSize fitted_size_;
    QImage fitted_;
    std::optional<ResampleAxis> ax_, ay_;
};

} // namespace korvel
