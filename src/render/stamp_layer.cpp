/*
 * Blends a stamp's pixels onto a frame in place, both with straight alpha, visiting just the
 * overlap of the two rectangles; a null layer leaves the frame untouched.
 */
#include "render/stamp_layer.h"

#include <algorithm>
#include <cstdint>

namespace korvel {

void composite_layer(QImage& frame, const StampLayer& layer) {
    const QRect area = layer.rect() & frame.rect();
    if (area.isEmpty())
        return;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const std::uint8_t* s = layer.pixels.constScanLine(y - layer.origin.y()) +
                                static_cast<std::size_t>(area.left() - layer.origin.x()) * 4;
        std::uint8_t* d = frame.scanLine(y) + static_cast<std::size_t>(area.left()) * 4;
        for (int x = area.left(); x <= area.right(); ++x, s += 4, d += 4) {
            const int sa = s[3];
            // Skipping here also keeps alpha255 above zero for the division below.
            if (sa == 0)
                continue;
            if (sa == 255) {
                std::copy(s, s + 4, d);
                continue;
            }
            // Weights are scaled by 255 to stay in integers: sa 128 over an opaque pixel gives
            // keep 32385 and alpha255 65025, so colours 200 over 100 become 150.
            const int keep = d[3] * (255 - sa);
            const int alpha255 = sa * 255 + keep;
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<std::uint8_t>((s[c] * sa * 255 + d[c] * keep + alpha255 / 2) /
                                                 alpha255);
            d[3] = static_cast<std::uint8_t>((alpha255 + 127) / 255);
        }
    }
}

} // namespace korvel
