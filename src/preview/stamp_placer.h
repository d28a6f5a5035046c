#pragma once

#include "preview/ass_stamp.h"
#include "preview/positioning.h"
#include "subtitle/font_resolution.h"
#include "subtitle/stamp_placement.h"

namespace korvel {

// Places each video's stamp as the preview places it: the position rule applied to the video's
// own size, with the stamp's box as libass draws the video's first event. Safe to call from
// several threads at once: each thread keeps its own libass while it lives.
PlaceStampFn run_stamp_placer(FontFamilyFn family_name);

// Where `place` puts the preview's stamp in a video of this size, measured by the painter as the
// output draws the stamp at its first instant (`now` when its start cannot be read).
Placement place_preview_stamp(OutputStampPainter& painter, PreviewStamp stamp,
                              const StampPlace& place, QSize video, const FontChoices& all_fonts,
                              const Instant& now);

} // namespace korvel
