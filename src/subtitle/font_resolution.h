#pragma once

#include "base/settings.h"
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
    friend bool operator==(const ResolvedFont&, const ResolvedFont&) = default;
};

// The choice ("系统默认", a listed display name or any typed text) as the output uses it: the
// system default is "Microsoft YaHei" without a file; otherwise the choice without its extension,
// replaced by the file's own family name when the choice names an existing file of the full list
// and that file can be read. size_text is the font size setting (0 reads as 36).
ResolvedFont resolve_output_font(const QString& choice, const QString& size_text,
                                 const FontChoices& all, const FontFamilyFn& family_name);

// The style of an output file from its settings, with the resolved font name. Throws
// SettingReadError when a numeric setting is no number.
TimeStyle time_style_from_settings(const JobSettings& settings, const QString& font_name);

} // namespace korvel
