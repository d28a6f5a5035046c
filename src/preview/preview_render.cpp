/*
 * Draws the first frame with its stamp, scaled to fit the canvas. The full-size frame, the scaled
 * frame and the two resampling axes are kept between calls, so a redraw with the same frame and
 * displayed size filters only the area the stamp affects. The stamp is composited at video
 * resolution before scaling, so it passes through the same filter as the picture.
 */
#include "preview/preview_render.h"

#include "render/positioning.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel {

CanvasFit fit_to_canvas(QSize frame, QSize canvas) {
    if (frame.width() <= 0 || frame.height() <= 0)
        throw PreviewError("首帧图像为空");
    // The smaller ratio lets both sides fit: 4000×2000 on 1000×800 gives k = 0.25, a 1000×500
    // picture and y0 = 150.
    const double k = std::min(static_cast<double>(canvas.width()) / frame.width(),
                              static_cast<double>(canvas.height()) / frame.height());
    const int width = static_cast<int>(frame.width() * k);
    const int height = static_cast<int>(frame.height() * k);
    if (width <= 0 || height <= 0)
        throw PreviewError(
            u"画面缩放后尺寸为 %1×%2 像素，无法显示"_s.arg(width).arg(height).toStdString());
    CanvasFit fit;
    fit.displayed = QSize(width, height);
    fit.mapping = {k, floor_div(canvas.width() - width, 2), floor_div(canvas.height() - height, 2),
                   frame.width(), frame.height()};
    return fit;
}

QString coordinate_label(int x, int y) {
    return u"坐标：（%1,%2）"_s.arg(x).arg(y);
}

void PreviewRenderer::set_frame(const QImage& frame) {
    if (frame.isNull())
        throw PreviewError("首帧图像为空");
    if (frame.cacheKey() == frame_key_ && !frame_.isNull())
        return;
    frame_ = frame.format() == QImage::Format_RGBA8888
                 ? frame
                 : frame.convertToFormat(QImage::Format_RGBA8888);
    // The key is that of the caller's image, since a converted copy has its own and would not
    // match on the next call.
    frame_key_ = frame.cacheKey();
    // Clearing the scaled frame makes render_layer rebuild it and the axes even at an unchanged
    // size.
    fitted_ = QImage();
    fitted_size_ = QSize();
}

std::optional<PreviewFrame> PreviewRenderer::render_layer(const QImage& frame,
                                                          const StampLayer& layer, int x, int y,
                                                          QSize canvas) {
    if (canvas.width() < MIN_CANVAS_SIDE || canvas.height() < MIN_CANVAS_SIDE)
        return std::nullopt;
    set_frame(frame);
    const CanvasFit fit = fit_to_canvas(frame_.size(), canvas);
    if (fitted_.isNull() || fit.displayed != fitted_size_) {
        ax_.emplace(frame_.width(), fit.displayed.width(), ResampleFilter::Lanczos3);
        ay_.emplace(frame_.height(), fit.displayed.height(), ResampleFilter::Lanczos3);
        QImage fitted = new_rgba_image(fit.displayed.width(), fit.displayed.height());
        resample_rect(view_of(frame_), *ax_, *ay_, fitted.rect(), fitted);
        fitted_ = fitted;
        fitted_size_ = fit.displayed;
    }

    // Only the outputs whose filter window reaches the stamp differ from the fitted frame.
    QImage out = fitted_;
    const QRect ink = layer.rect() & frame_.rect();
    if (!ink.isEmpty()) {
        // QRect::right() is the last column inside, so 1 is added for the exclusive end: columns
        // 10 to 14 go in as 10 and 15.
        const auto [dx0, dx1] = ax_->outputs_touching(ink.left(), ink.right() + 1);
        const auto [dy0, dy1] = ay_->outputs_touching(ink.top(), ink.bottom() + 1);
        const QRect dirty(dx0, dy0, dx1 - dx0, dy1 - dy0);
        if (!dirty.isEmpty()) {
            // The dirty outputs also draw on pixels beside the stamp, so the block covers all
            // their inputs.
            const auto [sx0, sx1] = ax_->inputs_of(dx0, dx1);
            const auto [sy0, sy1] = ay_->inputs_of(dy0, dy1);
            const QRect source(sx0, sy0, sx1 - sx0, sy1 - sy0);
            // A copy, so that frame_ stays unstamped for the next redraw.
            QImage block = frame_.copy(source);
            composite_layer(block, {layer.pixels, layer.origin - source.topLeft()});
            resample_rect({block.constBits(), block.bytesPerLine(), source}, *ax_, *ay_, dirty,
                          out);
        }
    }
    return PreviewFrame{out, fit.mapping, coordinate_label(x, y)};
}

} // namespace korvel
