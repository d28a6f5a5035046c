#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace korvel {

// An instant that would fall outside the years 1 to 9999; what() is the user's text.
class InstantRangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A calendar date and time of day with microseconds. There is no time zone: an offset read from
// the text is only carried along (it shows through %z and %Z) and never converts the fields.
struct Instant {
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0, microsecond = 0;
    std::optional<int> utc_offset_seconds;

    int weekday() const;     // 0 = Monday ... 6 = Sunday
    int day_of_year() const; // 1 ... 366

    // The instant moved by a signed span; the offset stays. Throws InstantRangeError when the
    // result leaves the years 1 to 9999.
    Instant plus_microseconds(long long span) const;
    Instant plus_seconds(long long span) const;

    friend bool operator==(const Instant&, const Instant&) = default;
};

// Midnight of a date (not checked).
Instant date_instant(int year, int month, int day);

bool is_leap_year(int year);
int days_in_month(int year, int month);
int iso_weeks_in_year(int year); // 52 or 53
// Whether the fields form a real date and time (years 1 to 9999, seconds 0 to 59).
bool is_valid(const Instant& instant);

// The current local time, to the microsecond, without an offset.
Instant local_now();

// "YYYY-MM-DD HH:MM:SS.ffffff", followed by "+HH:MM" or "-HH:MM" when the instant has an offset.
QString instant_text(const Instant& instant);
// "YYYY-MM-DD HH:MM:SS": the date and the time to the second, as a start field takes it.
QString instant_seconds_text(const Instant& instant);

} // namespace korvel
