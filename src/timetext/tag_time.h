#pragma once

#include "timetext/instant.h"

#include <QString>

#include <optional>

namespace korvel {

// A date-time tag: "2024-05-13T00:30:00.000000Z" (FFmpeg's creation_time),
// "2024-05-13T08:30:00+0800" (QuickTime's creation date) or one without a zone, local time.
struct TagTime {
    enum class Zone { Utc, Offset, None };
    Instant wall; // carries the offset when one is written
    Zone zone = Zone::None;
};

// Nothing when the text is no such tag or names no real date and time.
std::optional<TagTime> read_tag_time(const QString& text);

} // namespace korvel
