#include "subtitle/font_resolution.h"

#include "base/platform.h"
#include "base/setting_values.h"
#include "subtitle/rounding.h"

#include <QFileInfo>

#include <algorithm>

namespace korvel {

ResolvedFont resolve_output_font(const QString& choice, long long size_px, const FontChoices& all,
                                 const FontFamilyFn& family_name) {
    const QString trimmed = choice.trimmed();
    if (trimmed.isEmpty() || trimmed == QStringView(SYSTEM_DEFAULT_FONT))
        return {QString::fromUtf16(DEFAULT_ASS_FONT), QString()};

    ResolvedFont font{trimmed.chopped(path_extension(host_platform(), trimmed).size()), QString()};
    const auto entry = std::find_if(all.begin(), all.end(),
                                    [&](const FontChoice& c) { return c.display_name == trimmed; });
    if (entry == all.end() || entry->path.isEmpty() || !QFileInfo::exists(entry->path))
        return font;
    font.file = entry->path;
    try {
        int size = int_setting(size_px);
        if (size == 0)
            size = 36;
        // A family name that the style line cannot hold is left as if the file had none.
        const QString family = family_name(font.file, size);
        if (!family.isEmpty() && is_font_name_text(family))
            font.name = family;
    } catch (const std::exception& e) {
        // An unreadable font keeps the name taken from the choice.
        font.unreadable = QString::fromUtf8(e.what());
    }
    return font;
}

StampStyle output_stamp_style(StampStyle stamp, const QString& font_name) {
    stamp.font_choice = font_name;
    return stamp;
}

} // namespace korvel
