/*
 * Computes stamp positions in video pixels, for the position presets and for mouse drags. Both
 * work on the visible box: they choose where its corner belongs, then subtract the box's offset
 * from the position. Because moving the stamp can change its box, the preset is also applied in a
 * loop that measures again after each move.
 */
#include "preview/positioning.h"

#include <algorithm>
#include <cmath>

namespace korvel {

int floor_div(int a, int b) {
    // Integer division would truncate toward zero: -3 by 2 gives -2 here, not -1.
    return static_cast<int>(std::floor(static_cast<double>(a) / b));
}

QPoint preset_position(PositionPreset preset, QSize video, const QRect& box, QPoint current) {
    // The box's offset from the position, and its size (at least a pixel each way).
    const int dx = box.left() - current.x();
    const int dy = box.top() - current.y();
    const int w = std::max(1, box.width());
    const int h = std::max(1, box.height());
    const int vw = video.width();
    const int vh = video.height();
    const int m = PRESET_MARGIN;
    int left = m;
    int top = m;
    switch (preset) {
    case PositionPreset::TopLeft:
        break;
    case PositionPreset::TopRight:
        left = vw - m - w;
        break;
    case PositionPreset::BottomLeft:
        top = vh - m - h;
        break;
    case PositionPreset::BottomRight:
        left = vw - m - w;
        top = vh - m - h;
        break;
    case PositionPreset::Centre:
        // Each half is floored on its own: width 100 and box 51 give 50 - 25 = 25, whereas halving
        // the difference would give 24.
        left = floor_div(vw, 2) - floor_div(w, 2);
        top = floor_div(vh, 2) - floor_div(h, 2);
        break;
    case PositionPreset::Custom:
        return {std::max(0, current.x()), std::max(0, current.y())};
    }
    return {std::max(0, left - dx), std::max(0, top - dy)};
}

QPoint place_by_preset(PositionPreset preset, QSize video, QPoint current,
                       const std::function<QRect(QPoint)>& box_at) {
    QPoint at(std::max(0, current.x()), std::max(0, current.y()));
    // The limit ends the loop when two places keep leading to each other; the last place computed
    // is then returned without another measurement.
    for (int step = 0; step < 4; ++step) {
        const QPoint next = preset_position(preset, video, box_at(at), at);
        if (next == at)
            break;
        at = next;
    }
    return at;
}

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
    // The lower bound comes last, so a box wider than the frame lands at 0, not at a negative
    // left.
    const int left = std::max(0, std::min(frame_w - w, pointer.x() - grab.x()));
    const int top = std::max(0, std::min(frame_h - h, pointer.y() - grab.y()));
    return {std::max(0, left - (box.left() - current.x())),
            std::max(0, top - (box.top() - current.y()))};
}

} // namespace korvel
