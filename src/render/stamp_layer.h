#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

namespace korvel {

// The stamp drawn on its own transparent layer (straight alpha), and where the layer's top-left
// corner lies on the frame. Only the layer's pixels can change the frame.
struct StampLayer {
    QImage pixels; // RGBA8888; null when there is nothing to draw
    QPoint origin;
    QRect rect() const { return pixels.isNull() ? QRect() : QRect(origin, pixels.size()); }
};

// Puts the layer over the frame (source-over); what falls outside the frame is clipped. The frame
// must be RGBA8888.
void composite_layer(QImage& frame, const StampLayer& layer);

} // namespace korvel
