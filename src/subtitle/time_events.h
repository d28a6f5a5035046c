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

// The running clock gets one event per started second, the last one ending with the video; the
// static kind one event over the whole video showing the start instant. Throws what
// the text composer or the calendar arithmetic throws.
TimeEventList build_time_events(const Instant& start, double duration_s, TimeKind time_kind,
                                const StampTextFn& stamp_text);

// The same, with the stamp texts composed from the text options.
TimeEventList build_time_events(const Instant& start, double duration_s, TimeKind time_kind,
                                const TextOptions& text);

} // namespace korvel
