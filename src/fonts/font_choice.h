#pragma once

#include <QString>

#include <vector>

namespace korvel {

// A font on offer: its display name and its file ("" for the system default).
struct FontChoice {
    QString display_name;
    QString path;
    friend bool operator==(const FontChoice&, const FontChoice&) = default;
};

using FontChoices = std::vector<FontChoice>;

inline constexpr char16_t SYSTEM_DEFAULT_FONT[] = u"系统默认";

} // namespace korvel
