#include "fonts/font_folders.h"

namespace korvel {

// Systems without fontconfig name their font folders in font_search_folders.
QStringList fontconfig_font_dirs() {
    return {};
}

FontFace fontconfig_default_cjk_font() {
    return {};
}

} // namespace korvel
