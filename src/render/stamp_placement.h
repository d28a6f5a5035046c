#pragma once

#include <QString>

namespace korvel {

// Where the stamp stands in one video, in that video's pixels.
struct StampPlacement {
    long long x_px = 0;
    long long y_px = 0;
    bool pulled_inside = false;     // the custom place left the picture and was moved inside
    bool larger_than_frame = false; // the stamp does not fit in the picture
};

// The warning for a stamp that had to be moved into the picture of the video `name`, or that
// does not fit in it; "" for neither.
QString placement_warning(const StampPlacement& placed, const QString& name, int width, int height);

} // namespace korvel
