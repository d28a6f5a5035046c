#include "subtitle/font_resolution.h"

#include "base/platform.h"

#include <QFileInfo>

#include <algorithm>

#include <limits>

namespace korvel {

namespace {

// Settings hold any text; a number beyond int keeps its sign at the end of the range.
int int_setting(long long value) {
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

} // namespace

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
        const QString family = family_name(font.file, size);
        if (!family.isEmpty())
            font.name = family;
    } catch (const std::exception&) {
        // An unreadable font keeps the name taken from the choice.
    }
    return font;
}

TimeStyle output_time_style(const StampStyle& stamp, const QString& font_name) {
    TimeStyle style;
    style.font = font_name;
    style.size = int_setting(stamp.size_px);
    style.color = stamp.color;
    style.outline = stamp.outline;
    style.outline_w = int_setting(stamp.outline_width_px);
    style.spacing = int_setting(stamp.spacing_px);
    style.scale = stamp.scale;
    style.opacity = stamp.opacity;
    style.x = int_setting(stamp.x_px);
    style.y = int_setting(stamp.y_px);
    return style;
}

} // namespace korvel
