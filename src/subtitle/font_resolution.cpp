#include "subtitle/font_resolution.h"

#include "base/platform.h"

#include <QFileInfo>

#include <algorithm>

#include <limits>

namespace korvel {

namespace {

// Settings hold any text; a number beyond int keeps its sign at the end of the range.
int int_setting(const QString& text) {
    const long long value = read_int(text);
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

} // namespace

ResolvedFont resolve_output_font(const QString& choice, const QString& size_text,
                                 const FontChoices& all, const FontFamilyFn& family_name) {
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
        int size = int_setting(size_text);
        if (size == 0)
            size = 36;
        const QString family = family_name(font.file, size);
        if (!family.isEmpty())
            font.name = family;
    } catch (const std::exception&) {
        // An unreadable font or size keeps the name taken from the choice.
    }
    return font;
}

TimeStyle time_style_from_settings(const JobSettings& settings, const QString& font_name) {
    TimeStyle style;
    style.font = font_name;
    style.size = int_setting(settings.var_time_size);
    style.color = settings.var_time_color;
    style.outline = settings.var_time_outline;
    style.outline_w = int_setting(settings.var_time_outline_w);
    style.spacing =
        read_bool(settings.var_time_spacing_en) ? int_setting(settings.var_time_spacing) : 0;
    style.scale = read_real(settings.var_time_scale);
    style.opacity = read_real(settings.var_time_opacity);
    style.x = int_setting(settings.var_time_x);
    style.y = int_setting(settings.var_time_y);
    return style;
}

} // namespace korvel
