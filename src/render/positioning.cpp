#include "render/positioning.h"

#include <algorithm>
#include <cmath>

namespace korvel {

int floor_div(int a, int b) {
    return static_cast<int>(std::floor(static_cast<double>(a) / b));
}

namespace {

// Where a corner or centre preset puts the top-left corner of a box of this size.
QPoint preset_corner(PositionPreset preset, QSize video, QSize box) {
    const int w = std::max(1, box.width());
    const int h = std::max(1, box.height());
    const int vw = video.width();
    const int vh = video.height();
    const int m = PRESET_MARGIN;
    switch (preset) {
    case PositionPreset::TopLeft:
    case PositionPreset::Custom:
        break;
    case PositionPreset::TopRight:
        return {vw - m - w, m};
    case PositionPreset::BottomLeft:
        return {m, vh - m - h};
    case PositionPreset::BottomRight:
        return {vw - m - w, vh - m - h};
    case PositionPreset::Centre:
        return {floor_div(vw, 2) - floor_div(w, 2), floor_div(vh, 2) - floor_div(h, 2)};
    }
    return {m, m};
}

// The box's corner along one axis for a custom position set with a reference size: the same
// share of the room left beside the box. A box as large as the reference has no room: 0.
int keep_share(int corner, int reference, int size, int video) {
    const int reference_room = reference - size;
    if (reference_room <= 0)
        return 0;
    const double share = static_cast<double>(corner) / reference_room;
    return static_cast<int>(std::lround(share * std::max(0, video - size)));
}

// The stamp's visible box relative to its position.
struct Measured {
    QPoint offset;
    QSize size{1, 1};
    bool drawn = false;
};

QPoint wanted_corner(const PlaceRule& rule, QSize video, const Measured& box) {
    if (rule.preset != PositionPreset::Custom)
        return preset_corner(rule.preset, video, box.size);
    const QPoint corner = rule.given + box.offset;
    if (rule.reference.isEmpty() || rule.reference == video)
        return corner;
    return {keep_share(corner.x(), rule.reference.width(), box.size.width(), video.width()),
            keep_share(corner.y(), rule.reference.height(), box.size.height(), video.height())};
}

} // namespace

QPoint preset_position(PositionPreset preset, QSize video, const QRect& box, QPoint current) {
    if (preset == PositionPreset::Custom)
        return {std::max(0, current.x()), std::max(0, current.y())};
    // The box keeps its offset from the position.
    const QPoint corner = preset_corner(preset, video, box.size());
    return {std::max(0, corner.x() - (box.left() - current.x())),
            std::max(0, corner.y() - (box.top() - current.y()))};
}

Placement place_stamp(const PlaceRule& rule, QSize video,
                      const std::function<QRect(QPoint)>& box_at) {
    const int vw = std::max(1, video.width());
    const int vh = std::max(1, video.height());
    // A stamp that shows nothing at a place keeps the last measure (at first a pixel there).
    const auto measure = [&](QPoint at, const Measured& before) {
        const QRect box = box_at(at);
        if (box.isEmpty())
            return before;
        return Measured{box.topLeft() - at, box.size(), true};
    };
    QPoint at(PRESET_MARGIN, PRESET_MARGIN);
    Measured box = measure(at, {});
    // The stamp has the most room with its box at the frame's top-left corner: there it shows
    // whole, or reaches the far edges when it is larger than the frame.
    const QPoint roomiest(std::max(0, -box.offset.x()), std::max(0, -box.offset.y()));
    if (roomiest != at) {
        at = roomiest;
        box = measure(at, box);
    }
    Placement placement;
    if (box.drawn) {
        const QRect drawn(at + box.offset, box.size);
        placement.larger_than_frame = drawn.right() >= vw - 1 || drawn.bottom() >= vh - 1;
    }
    for (int step = 0; step < 6; ++step) {
        const QPoint wanted = wanted_corner(rule, video, box);
        const QPoint corner(std::clamp(wanted.x(), 0, std::max(0, vw - box.size.width())),
                            std::clamp(wanted.y(), 0, std::max(0, vh - box.size.height())));
        // A preset's margin may give way to a large stamp; a custom place that leaves the frame
        // is worth a word.
        placement.pulled_inside = rule.preset == PositionPreset::Custom && corner != wanted;
        const QPoint next(std::max(0, corner.x() - box.offset.x()),
                          std::max(0, corner.y() - box.offset.y()));
        if (next == at)
            break;
        at = next;
        box = measure(at, box);
    }
    placement.at = at;
    placement.pulled_inside = placement.pulled_inside && box.drawn;
    return placement;
}

QPoint place_by_preset(PositionPreset preset, QSize video, QPoint current,
                       const std::function<QRect(QPoint)>& box_at) {
    return place_stamp({preset, current, {}}, video, box_at).at;
}

} // namespace korvel
