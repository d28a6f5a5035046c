#pragma once

#include "fonts/font_choice.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace korvel {

// The folders searched for font files, in search order; the first folder that holds a name wins.
using FontFolders = QStringList;

// The two lists behind the font combo box. Both start with the system default choice.
struct FontCatalogue {
    FontChoices all; // recommended, then other Chinese, then all other fonts
    FontChoices cn;  // recommended and other Chinese fonts; the full list when there are none
    friend bool operator==(const FontCatalogue&, const FontCatalogue&) = default;
};

// A picked font file whose name gives no display name; what() is the user's text.
class FontNameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the scan ranks a font: well-known Chinese families first, then fonts with Chinese names.
enum class FontGroup { Recommended, Chinese, Other };

// The file name without its last extension ("msyh.ttc" gives "msyh").
QString font_display_name(const QString& path);

// Whether the name ends in one of the font extensions, written all lower or all upper case.
bool has_font_extension(const QString& file_name);

FontGroup classify_font(const QString& display_name);

// Orders texts by Unicode code point (not by UTF-16 unit, which misplaces characters beyond the
// basic plane).
bool code_point_less(const QString& a, const QString& b);

// Walks every folder recursively and builds both lists.
FontCatalogue scan_fonts_dir(const FontFolders& folders);

// Builds both lists from fonts already found, given in discovery order (first name wins).
FontCatalogue catalogue_from_fonts(const FontChoices& found);

// The list on offer in the combo box.
const FontChoices& font_choices_on_offer(const FontCatalogue& catalogue, bool cn_only);

// A font file added by hand: new lists with the file inserted, or its path updated in place when
// the name is listed already. The Chinese list takes it only when its name holds "vonwaon".
// Throws FontNameError when the file name gives no display name.
FontCatalogue add_picked_font(const FontCatalogue& catalogue, const QString& path);

// The file behind a choice in the list on offer ("" for the system default); a choice that is
// not listed is given back unchanged, so that the font loader can try it as a path.
QString font_path_from_choice(const FontChoices& on_offer, const QString& choice);

} // namespace korvel
