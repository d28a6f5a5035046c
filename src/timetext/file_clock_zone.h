#pragma once

#include "timetext/instant.h"

#include <QTimeZone>

#include <optional>

namespace korvel {

// The instant as microseconds since 1970-01-01 UTC: by its own offset when it has one, otherwise
// by the zone's rules at that wall time (a wall time that a clock change skips is placed where
// QDateTime places it). Nothing when the zone cannot place it.
std::optional<long long> utc_microseconds(const Instant& instant, const QTimeZone& zone);

// The wall time of the zone at an instant written in UTC (its fields; an offset on it is
// ignored), with the zone's offset at that instant kept on the result. Throws InstantRangeError
// when the wall time leaves the years 1 to 9999.
Instant zone_wall_time(const Instant& utc, const QTimeZone& zone);

} // namespace korvel
