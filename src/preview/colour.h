#pragma once

#include <QString>

namespace korvel {

// A drawing colour.
struct Rgba {
    int r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// "#RRGGBB" or "RRGGBB" (either letter case, blanks around ignored) with the given alpha; any
// other text gives white. Never fails.
Rgba hex_to_rgba(const QString& text, int alpha = 255);

} // namespace korvel
