#pragma once

#include "base/job_options.h"
#include "fonts/font_choice.h"
#include "subtitle/video_subtitle.h"

#include <QString>

#include <functional>

namespace korvel {

// Where the stamp stands in one video, in that video's pixels.
struct StampPlacement {
    long long x_px = 0;
    long long y_px = 0;
    bool pulled_inside = false;     // the custom place left the picture and was moved inside
    bool larger_than_frame = false; // the stamp does not fit in the picture
};

// Places the stamp of a video's subtitle (`request`, whose style holds the position as the
// settings give it) by `place` in a picture of the request's size, measuring the stamp as libass
// draws it with the output font (its copy for libass goes into the private folder `temp_dir`).
// Drawing the stamp belongs to a layer above the run, so the front ends hand it in. Called from
// several workers at once.
using PlaceStampFn =
    std::function<StampPlacement(const VideoSubtitleRequest& request, const StampPlace& place,
                                 const FontChoices& all_fonts, const QString& temp_dir)>;

// The warning for a stamp that had to be moved into the picture of the video `name`, or that
// does not fit in it; "" for neither.
QString placement_warning(const StampPlacement& placed, const QString& name, int width, int height);

} // namespace korvel
