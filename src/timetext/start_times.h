#pragma once

#include "base/choices.h"
#include "timetext/instant.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace korvel {

// A video and the instant at which its stamp clock starts.
struct TimedFile {
    QString video;
    Instant start;
    friend bool operator==(const TimedFile&, const TimedFile&) = default;
};

// The duration of a video in seconds, or nothing when it cannot be found out.
using DurationProbe = std::function<std::optional<double>(const QString& video)>;

// Pairs the videos with their start instants, in list order, by mode: a chain (each video starts
// where the previous one ended plus the gap; the probe is asked for every video, in order, and a
// missing duration counts as 0), one fixed start for all, or the TXT instants in order, as many
// pairs as both lists allow. Throws InstantRangeError when a start leaves the years
// 1 to 9999.
std::vector<TimedFile> align_times(ChainMode mode, const QStringList& files, const Instant& base,
                                   long long gap_seconds, const std::vector<Instant>& txt_instants,
                                   const DurationProbe& probe);

// The start instants of a chain, one video after the other, for a run that starts each video as
// soon as its start is known.
class ChainStarts {
public:
    ChainStarts(const Instant& base, long long gap_seconds) : current_(base), gap_(gap_seconds) {}
    const Instant& current() const { return current_; }
    // Moves past a video of that duration (a missing one counts as 0) and the gap. Throws
    // InstantRangeError when the next start leaves the years 1 to 9999.
    void advance(std::optional<double> duration_s);

private:
    Instant current_;
    long long gap_;
};

// A duration in seconds as whole microseconds, rounded to the nearest (ties to even).
long long duration_microseconds(double seconds);

} // namespace korvel
