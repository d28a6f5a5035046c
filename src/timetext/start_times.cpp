/*
 * Turns video durations into start instants on an integer microsecond clock. ChainStarts holds the
 * running instant and moves it by duration and gap, while align_times pairs files with instants
 * and drives such a chain itself in Chain mode.
 */
#include "timetext/start_times.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace korvel {

long long duration_microseconds(double seconds) {
    // Whole seconds and the fraction apart, so that only the fraction is scaled and rounded.
    double whole = 0;
    // Both parts keep the sign of the input: 2.5 gives 2 and 0.5, so 2000000 + 500000.
    const double fraction = std::modf(seconds, &whole);
    // NaN compares false with the limit, so it needs its own test. Up to 1e12 seconds the product
    // is at most 1e18, which fits in a long long.
    if (!std::isfinite(seconds) || std::abs(whole) > 1e12)
        throw InstantRangeError(u"视频时长超出可表示的范围"_s.toStdString());
    // nearbyint rounds ties to even in the default rounding mode.
    return static_cast<long long>(whole) * 1'000'000 +
           static_cast<long long>(std::nearbyint(fraction * 1e6));
}

void ChainStarts::advance(std::optional<double> duration_s) {
    current_ = current_.plus_microseconds(duration_s ? duration_microseconds(*duration_s) : 0)
                   .plus_seconds(gap_);
}

std::vector<TimedFile> align_times(ChainMode mode, const QStringList& files, const Instant& base,
                                   long long gap_seconds, const std::vector<Instant>& txt_instants,
                                   const DurationProbe& probe) {
    std::vector<TimedFile> pairs;
    if (mode == ChainMode::Chain) {
        ChainStarts chain(base, gap_seconds);
        for (const QString& video : files) {
            pairs.push_back({video, chain.current()});
            chain.advance(probe(video));
        }
    } else if (mode == ChainMode::FixedStart) {
        for (const QString& video : files)
            pairs.push_back({video, base});
    } else {
        // The shorter list decides: 5 files and 3 instants give 3 pairs, and the remaining files
        // are left out.
        const size_t count = std::min(static_cast<size_t>(files.size()), txt_instants.size());
        for (size_t i = 0; i < count; ++i)
            pairs.push_back({files[static_cast<qsizetype>(i)], txt_instants[i]});
    }
    return pairs;
}

} // namespace korvel
