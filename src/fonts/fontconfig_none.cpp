#include "fonts/font_folders.h"
#include "fonts/font_scan_guard.h"

namespace korvel {

// Systems without fontconfig name their font folders in font_search_folders.
QStringList fontconfig_font_dirs() {
    return {};
}

FontFace fontconfig_default_cjk_font() {
    return {};
}

// Without fontconfig no scan opens files by itself.
void guard_font_scans() {}
void renew_font_scan_guard() {}

} // namespace korvel
