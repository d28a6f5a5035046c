/*
 * Turns canvas points into video pixels, tests them against the stamp's box and computes where a
 * drag leaves the stamp, keeping no state between calls, so the caller supplies the grab offset on
 * each move.
 */
#include "preview/drag.h"

#include <algorithm>
#include <cmath>

namespace korvel {

QPoint pointer_to_video(const DisplayMapping& mapping, QPoint canvas) {
    const double k = std::max(0.000001, mapping.k);
    return {static_cast<int>(std::trunc((canvas.x() - mapping.x0) / k)),
            static_cast<int>(std::trunc((canvas.y() - mapping.y0) / k))};
}

bool hits_box(const QRect& box, QPoint p) {
    if (box.isEmpty())
        return false;
    return box.left() <= p.x() && p.x() <= box.left() + box.width() && box.top() <= p.y() &&
           p.y() <= box.top() + box.height();
}

QPoint drag_position(QPoint pointer, QPoint grab, const QRect& box, QPoint current,
                     const DisplayMapping& mapping) {
    const int frame_w = std::max(1, mapping.vw);
    const int frame_h = std::max(1, mapping.vh);
    const int w = std::max(1, box.width());
    const int h = std::max(1, box.height());
    const int left = std::max(0, std::min(frame_w - w, pointer.x() - grab.x()));
    const int top = std::max(0, std::min(frame_h - h, pointer.y() - grab.y()));
    // The position need not be the box's corner: with box left 95 at position 100, a wanted left
    // of 200 gives 205.
    return {std::max(0, left - (box.left() - current.x())),
            std::max(0, top - (box.top() - current.y()))};
}

} // namespace korvel
