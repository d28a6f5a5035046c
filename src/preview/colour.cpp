#include "preview/colour.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace korvel {

Rgba hex_to_rgba(const QString& text, int alpha) {
    QString hex = text.trimmed();
    if (hex.startsWith(u'#'))
        hex.remove(0, 1);
    const Rgba white{255, 255, 255, alpha};
    if (hex.size() != 6)
        return white;
    for (const QChar c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 0x7F)
            return white;
    const auto pair = [&hex](int i) { return hex.mid(i, 2).toInt(nullptr, 16); };
    return {pair(0), pair(2), pair(4), alpha};
}

Rgba clamped(const Rgba& colour) {
    const auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    return {clamp(colour.r), clamp(colour.g), clamp(colour.b), clamp(colour.a)};
}

int opacity_alpha(double opacity) {
    // nearbyint rounds in the current mode, which is to nearest with ties to even.
    // Far beyond 0..255 every alpha draws the same; the bound keeps the conversion defined.
    return static_cast<int>(std::nearbyint(std::clamp(opacity * 255.0, -1e6, 1e6)));
}

} // namespace korvel
