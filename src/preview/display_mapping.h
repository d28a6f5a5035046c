#pragma once

namespace korvel {

// Where the displayed frame stands on the preview canvas: the canvas point (cx, cy) shows the
// video point ((cx - x0) / k, (cy - y0) / k).
struct DisplayMapping {
    double k = 1.0; // display pixels per video pixel
    int x0 = 0;     // canvas position of the frame's left edge
    int y0 = 0;     // canvas position of the frame's top edge
    int vw = 0;     // frame width in video pixels
    int vh = 0;     // frame height in video pixels
    friend bool operator==(const DisplayMapping&, const DisplayMapping&) = default;
};

} // namespace korvel
