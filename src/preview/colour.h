#pragma once

#include <QString>

namespace korvel {

// A drawing colour. Components may stray outside 0..255 (an opacity above 1 gives such an
// alpha); drawing clamps them.
struct Rgba {
    int r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// "#RRGGBB" or "RRGGBB" (either letter case, blanks around ignored) with the given alpha; any
// other text gives white. Never fails.
Rgba hex_to_rgba(const QString& text, int alpha = 255);

// The colour with every component clamped to 0..255.
Rgba clamped(const Rgba& colour);

// Opacity 0..1 as an alpha, rounded to the nearest integer with ties to even (0.5 gives 128).
int opacity_alpha(double opacity);

} // namespace korvel
