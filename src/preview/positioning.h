#pragma once

#include "base/choices.h"
#include "preview/display_mapping.h"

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

// The same for a stamp whose drawing depends on its place (the frame's edges cut it, and long
// texts break into lines there): `box_at` gives its visible box at a place; the box is measured
// again at the new place until the place stays, a few times at most.
QPoint place_by_preset(PositionPreset preset, QSize video, QPoint current,
                       const std::function<QRect(QPoint)>& box_at);

// The video pixel under a canvas point: each coordinate less the frame's offset, divided by the
// scale and truncated toward zero.
QPoint pointer_to_video(const DisplayMapping& mapping, QPoint canvas);

// Whether a press at the video point grabs the stamp whose box this is (its edges included,
// the one past the last pixel too).
bool hits_box(const QRect& box, QPoint video_point);

// The stamp's position after a drag: `grab` is the grabbed point less the box's top-left corner
// at the press, `box` the stamp's visible box while its position is `current`. The box follows
// the pointer and stays inside the frame (at 0 when it is larger than the frame); neither
// coordinate goes below 0.
QPoint drag_position(QPoint pointer, QPoint grab, const QRect& box, QPoint current,
                     const DisplayMapping& mapping);

} // namespace korvel
