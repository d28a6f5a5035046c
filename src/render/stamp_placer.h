#pragma once

#include "render/ass_stamp.h"
#include "render/positioning.h"
#include "render/stamp_placement.h"
#include "subtitle/font_resolution.h"

namespace korvel {

// Where the stamp of a video's subtitle (`request`, whose style holds the position as the
// settings give it) stands by `place` in a picture of the request's size: the position rule
// applied to the video's own size, with the stamp's box as libass draws the video's first event
// in the output font (its copy for libass goes into the private folder `temp_dir`). The run and
// the preview place alike through it. Safe to call from several threads at once: each thread
// keeps its own libass while it lives.
StampPlacement place_video_stamp(const VideoSubtitleRequest& request, const StampPlace& place,
                                 const FontChoices& all_fonts, const FontFamilyFn& family_name,
                                 const QString& temp_dir);

// Where `place` puts the preview's stamp in a video of this size, measured by the painter as the
// output draws the stamp at its first instant (`now` when its start cannot be read).
Placement place_preview_stamp(OutputStampPainter& painter, PreviewStamp stamp,
                              const StampPlace& place, QSize video, const FontChoices& all_fonts,
                              const Instant& now);

} // namespace korvel
