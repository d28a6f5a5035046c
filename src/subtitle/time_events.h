#pragma once

#include "base/job_options.h"
#include "subtitle/ass_timeline.h"
#include "timetext/instant.h"

#include <functional>
#include <vector>

namespace korvel {

// A video's events and its duration in whole milliseconds.
struct TimeEventList {
    std::vector<TimeEvent> events;
    long long duration_ms = 0;
};

// Seconds as whole milliseconds, ties to even. A negative or unreadable duration counts as 0.
long long duration_ms_of(double duration_s);

using StampTextFn = std::function<QString(const Instant&)>;

// How often a stamp text can change: with each second of the clock, or, for a format that shows
// a fraction of a second, with each centisecond (the finest time a subtitle event can start at).
enum class ClockStep { Second, Centisecond };

// The running clock shows at every instant of the video its own time, start plus the time since
// the first picture, as the format cuts it: a new event begins at each step of the clock whose
// text differs from the one before (once a minute for a format without seconds), the last one
// ending with the video. A start with a fraction of a second changes the text within the video's
// seconds, a whole-second start on them. The static kind gets one event over the whole video
// showing the start instant. The clock runs `rate` seconds a second of video (a timelapse more,
// slow motion less): with rate r a step k of the clock shows from the video's instant
// (k - fraction)/r on. Throws what the text composer or the calendar arithmetic throws.
TimeEventList build_time_events(const Instant& start, double duration_s, TimeKind time_kind,
                                const StampTextFn& stamp_text, ClockStep step = ClockStep::Second,
                                double rate = 1.0);

// The same, with the stamp texts composed from the text options.
TimeEventList build_time_events(const Instant& start, double duration_s, TimeKind time_kind,
                                const TextOptions& text, double rate = 1.0);

} // namespace korvel
