#include "subtitle/time_events.h"

#include "subtitle/rounding.h"
#include "timetext/stamp_text.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvel {

namespace {

constexpr long long MICROS_PER_SECOND = 1'000'000;
constexpr long long ASS_TICK_US = 10'000; // the centisecond of subtitle times

} // namespace

// The negated comparison also sends NaN to 0.
long long duration_ms_of(double duration_s) {
    // A negative time would corrupt the subtitle file; no probe answer makes one meaningful.
    if (!(duration_s > 0))
        return 0;
    return round_half_even(duration_s * 1000.0);
}

TimeEventList build_time_events(const Instant& start, double duration_s, TimeKind time_kind,
                                const StampTextFn& stamp_text, ClockStep step, double rate) {
    TimeEventList list;
    list.duration_ms = duration_ms_of(duration_s);
    list.events.push_back({0, list.duration_ms, stamp_text(start)});
    if (time_kind == TimeKind::Static)
        return list;
    if (!(rate > 0) || !std::isfinite(rate))
        rate = 1.0;
    const long long step_us = step == ClockStep::Second ? MICROS_PER_SECOND : ASS_TICK_US;
    const long long phase_us = start.microsecond % step_us;
    // The clock reaches its next whole step this long after the start (in clock time), and every
    // step after it; the video shows that instant `rate` times sooner.
    for (long long change_clock_us = step_us - phase_us;;) {
        const double change_us = double(change_clock_us) / rate;
        // An event shows from its start time, which the subtitle holds in centiseconds: a start
        // before the change would show the next text ahead of the clock, so it goes on the first
        // centisecond at or after the change, at most 10 ms late and never early.
        const long long begin_us =
            (static_cast<long long>(std::ceil(change_us)) + ASS_TICK_US - 1) / ASS_TICK_US *
            ASS_TICK_US;
        const long long begin_ms = begin_us / 1000;
        if (change_us / double(MICROS_PER_SECOND) > duration_s || begin_ms > list.duration_ms)
            break;
        // The clock at that centisecond, never before the change it shows.
        const long long clock_us =
            std::max(change_clock_us, static_cast<long long>(std::floor(double(begin_us) * rate)));
        // Steps that fall within the same centisecond show only the last of them.
        change_clock_us = (clock_us + phase_us) / step_us * step_us + step_us - phase_us;
        QString text = stamp_text(start.plus_microseconds(clock_us));
        if (text == list.events.back().text)
            continue; // a format without seconds, or a custom text alone
        list.events.back().end = begin_ms;
        list.events.push_back({begin_ms, list.duration_ms, std::move(text)});
    }
    return list;
}

TimeEventList build_time_events(const Instant& start, double duration_s, TimeKind time_kind,
                                const TextOptions& text, double rate) {
    const StampComposer composer(text);
    return build_time_events(
        start, duration_s, time_kind,
        [&composer](const Instant& instant) { return composer.text(instant); },
        composer.shows_fraction() ? ClockStep::Centisecond : ClockStep::Second, rate);
}

} // namespace korvel
