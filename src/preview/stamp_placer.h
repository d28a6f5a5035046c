#pragma once

#include "subtitle/font_resolution.h"
#include "subtitle/stamp_placement.h"

namespace korvel {

// Places each video's stamp as the preview places it: the position rule applied to the video's
// own size, with the stamp's box as libass draws the video's first event. Safe to call from
// several threads at once: each thread keeps its own libass while it lives.
PlaceStampFn run_stamp_placer(FontFamilyFn family_name);

} // namespace korvel
