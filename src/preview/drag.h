#pragma once

#include "preview/display_mapping.h"

#include <QPoint>
#include <QRect>

namespace korvel {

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
