#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvel {

// The nearest integer, ties to the even one (2.5 gives 2, 127.5 gives 128). Values beyond the
// range of long long saturate and NaN gives 0, so that no input can make the conversion undefined.
inline long long round_half_even(double value) {
    if (std::isnan(value))
        return 0;
    const double rounded = std::nearbyint(value); // the default rounding mode is to nearest-even
    if (rounded >= 9.2e18)
        return std::numeric_limits<long long>::max();
    if (rounded <= -9.2e18)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(rounded);
}

// A setting's number as an int: settings hold any text, and a number beyond int keeps its sign at
// the end of the range.
inline int int_setting(long long value) {
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

} // namespace korvel
