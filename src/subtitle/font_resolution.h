#pragma once

#include "base/job_options.h"
#include "fonts/font_choice.h"
#include "subtitle/ass_timeline.h"

#include <QString>

#include <functional>

namespace korvel {

// The family name of a font file at a pixel size; throws when the file cannot be read.
using FontFamilyFn = std::function<QString(const QString& path, int pixel_size)>;

// The font of an output file: the family name for the style line, and the font file behind the
// choice when it exists (for the burn-in font folder), else "".
struct ResolvedFont {
    QString name;
    QString file;
    QString unreadable = {}; // why the file could not be read, when not: another font draws
    friend bool operator==(const ResolvedFont&, const ResolvedFont&) = default;
};

// The choice ("系统默认", a listed display name or any typed text) as the output uses it: the
// system default is "Microsoft YaHei" without a file; otherwise the choice without its extension,
// replaced by the file's own family name when the choice names an existing file of the full list,
// that file can be read and its family name fits the style line (is_font_name_text); one that
// cannot be read keeps the name and tells why. A size of 0
// reads as 36.
ResolvedFont resolve_output_font(const QString& choice, long long size_px, const FontChoices& all,
                                 const FontFamilyFn& family_name);

// The style of an output file: the stamp's style with the resolved font's family name.
StampStyle output_stamp_style(StampStyle stamp, const QString& font_name);

} // namespace korvel
