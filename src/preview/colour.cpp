/*
 * Turns six hex digits into colour channels, and gives white with the caller's alpha for text of
 * another shape.
 */
#include "preview/colour.h"

#include <cctype>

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
    // "#FF8000" gives the pairs FF, 80 and 00: 255, 128 and 0.
    return {pair(0), pair(2), pair(4), alpha};
}

} // namespace korvel
