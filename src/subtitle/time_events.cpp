/*
 * Cuts a video's duration into dialogue events. Static text gets one event over the whole length;
 * otherwise each started second gets its own, with the text of the start instant moved on by that
 * many seconds.
 */
#include "subtitle/time_events.h"

#include "subtitle/rounding.h"
#include "timetext/stamp_text.h"

#include <algorithm>
#include <cmath>

namespace korvel {

// The negated comparison also sends NaN to 0.
long long duration_ms_of(double duration_s) {
    // A negative time would corrupt the subtitle file; no probe answer makes one meaningful.
    if (!(duration_s > 0))
        return 0;
    return round_half_even(duration_s * 1000.0);
}

TimeEventList build_time_events(const Instant& start, double duration_s, TimeKind time_kind,
                                const StampTextFn& stamp_text) {
    TimeEventList list;
    list.duration_ms = duration_ms_of(duration_s);
    if (time_kind == TimeKind::Static) {
        list.events.push_back({0, list.duration_ms, stamp_text(start)});
        return list;
    }
    const long long last_second =
        duration_s > 0 ? static_cast<long long>(std::trunc(duration_s)) : 0;
    list.events.reserve(size_t(last_second) + 1);
    for (long long second = 0; second <= last_second; ++second) {
        // The last event is cut at the duration: 2.5 s gives 0-1000, 1000-2000 and 2000-2500,
        // while exactly 2 s ends with an event of zero length at 2000.
        list.events.push_back({second * 1000, std::min((second + 1) * 1000, list.duration_ms),
                               stamp_text(start.plus_seconds(second))});
    }
    return list;
}

TimeEventList build_time_events(const Instant& start, double duration_s, TimeKind time_kind,
                                const TextOptions& text) {
    const StampComposer composer(text);
    return build_time_events(start, duration_s, time_kind, [&composer](const Instant& instant) {
        return composer.text(instant);
    });
}

} // namespace korvel
