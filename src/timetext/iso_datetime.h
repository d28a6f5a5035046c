#pragma once

#include "timetext/instant.h"

#include <QString>

#include <optional>

namespace korvel {

// Reads an ISO 8601 date or date-time without a fraction of a second: a calendar date
// (2024-05-13, 20240513) or a week date (2024-W20-1, 2024W201, 2024-W20), optionally followed by
// any one separator character and a time of day (hh, hh:mm, hh:mm:ss, hhmm, hhmmss), optionally
// followed by "Z" or an offset (±hh, ±hhmm, ±hh:mm). Gives nothing when the text is not one.
std::optional<Instant> read_iso_datetime(const QString& text);

} // namespace korvel
