#pragma once

#include "base/choices.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

namespace korvel {

// The corner presets keep this many video pixels between the stamp and the frame's edges.
inline constexpr int PRESET_MARGIN = 20;

// Division rounded toward minus infinity, as the window's arithmetic takes it.
int floor_div(int a, int b);

// Where a position preset puts the stamp in a video of this size. `box` is the stamp's visible
// box (as the output draws it) while its position is `current`; the preset moves that box: the
// corners to the margin from their edges, the centre to the middle, and Custom keeps `current`.
// Neither coordinate goes below 0.
QPoint preset_position(PositionPreset preset, QSize video, const QRect& box, QPoint current);

// Where a stamp stands in a video: a preset, applied to each video's own size, or a custom
// position set on a video of the reference size. A custom position keeps the box's place within
// the room the frame leaves around it (0 at the left or top edge, 1 at the right or bottom edge),
// so that it lands on the same spot of every video and corners stay corners. With no reference
// (empty), or on a video of the reference size, the position is taken as it is.
struct PlaceRule {
    PositionPreset preset = PositionPreset::Custom;
    QPoint given; // the custom position
    QSize reference;
};

struct Placement {
    QPoint at;
    bool pulled_inside = false;     // the rule put part of the stamp outside the frame
    bool larger_than_frame = false; // even at an edge the stamp does not fit in the frame
};

// Where the rule puts the stamp in a video of this size. `box_at` gives the stamp's visible box
// as drawn at a position: the frame's edges cut it and long texts break into lines there, so the
// box is measured first at the frame's top-left corner, where it has the most room, and again at
// each new place until the place stays, a few times at most. A stamp the rule puts (partly) outside
// the frame is pulled inside; neither coordinate goes below 0.
Placement place_stamp(const PlaceRule& rule, QSize video,
                      const std::function<QRect(QPoint)>& box_at);

// The preset's place, as place_stamp gives it; Custom keeps `current`.
QPoint place_by_preset(PositionPreset preset, QSize video, QPoint current,
                       const std::function<QRect(QPoint)>& box_at);

} // namespace korvel
