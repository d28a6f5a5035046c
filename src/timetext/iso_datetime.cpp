/*
 * Reads ISO dates and date-times by trying several ways to split the text. date_readings collects
 * each date that the start of the text can stand for, with the position where it ends.
 * read_iso_datetime then takes the first of these that fills the whole text, or whose rest parses
 * as a separator, a time and an optional offset right up to the end.
 */
#include "timetext/iso_datetime.h"

#include <vector>

namespace korvel {

namespace {

// A cursor over the text that reads fixed-width ASCII numbers.
struct Cursor {
    const QString& s;
    qsizetype pos = 0;

    bool at_end() const { return pos == s.size(); }
    bool take(QChar c) {
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    // Reads exactly `width` digits or fails with both the cursor and `value` untouched, so callers
    // can try something else at the same place.
    bool number(int width, int& value) {
        if (s.size() - pos < width)
            return false;
        int v = 0;
        for (int i = 0; i < width; ++i) {
            const QChar c = s[pos + i];
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c.unicode() - u'0');
        }
        value = v;
        pos += width;
        return true;
    }
};

std::optional<Instant> week_date(int year, int week, int day) {
    if (year < 1 || week < 1 || week > 53 || week > iso_weeks_in_year(year) || day < 1 || day > 7)
        return std::nullopt;
    const Instant jan4 = date_instant(year, 1, 4);
    // January 4 is in ISO week 1 by definition, so going back by its weekday reaches that week's
    // Monday. For 2024-W20-1 it is a Thursday (3): 19 * 7 + 0 - 3 = 130 days later is May 13.
    const long long offset_days = (week - 1) * 7LL + (day - 1) - jan4.weekday();
    // The last week of 9999 runs into the year 10000, so 9999-W52-6 ends up here.
    try {
        return jan4.plus_seconds(offset_days * 86'400);
    } catch (const InstantRangeError&) {
        return std::nullopt;
    }
}

// The date forms, each read from the start of the text; the cursor ends after the date.
std::vector<std::pair<Instant, qsizetype>> date_readings(const QString& s) {
    std::vector<std::pair<Instant, qsizetype>> readings;
    int year = 0, month = 0, day = 0, week = 0, weekday = 1;
    auto add = [&](const std::optional<Instant>& t, qsizetype end) {
        if (t && is_valid(*t))
            readings.emplace_back(*t, end);
    };
    for (bool extended : {true, false}) {
        Cursor c{s};
        if (c.number(4, year) && (!extended || c.take(u'-')) && c.number(2, month) &&
            (!extended || c.take(u'-')) && c.number(2, day))
            add(date_instant(year, month, day), c.pos);
    }
    for (bool extended : {true, false}) {
        Cursor c{s};
        if (!(c.number(4, year) && (!extended || c.take(u'-')) && c.take(u'W') &&
              c.number(2, week)))
            continue;
        const qsizetype week_end = c.pos;
        if ((!extended || c.take(u'-')) && c.number(1, weekday))
            add(week_date(year, week, weekday), c.pos);
        // The week alone is kept as a second reading. "2024-W20-10" fails with 1 as the weekday,
        // but succeeds as week 20, separator "-" and hour 10.
        add(week_date(year, week, 1), week_end);
    }
    return readings;
}

bool read_time(Cursor& c, Instant& t) {
    if (!c.number(2, t.hour) || t.hour > 23)
        return false;
    const bool extended = c.take(u':');
    if (!c.number(2, t.minute)) {
        // Only the hour; a colon must be followed by minutes.
        return !extended;
    }
    if (t.minute > 59)
        return false;
    // Without colons, a digit here must begin the seconds; anything else is left for read_offset.
    if (extended ? c.take(u':')
                 : (c.pos < c.s.size() && c.s[c.pos] >= u'0' && c.s[c.pos] <= u'9')) {
        if (!c.number(2, t.second) || t.second > 59)
            return false;
    }
    return true;
}

bool read_offset(Cursor& c, Instant& t) {
    if (c.at_end())
        return true;
    if (c.take(u'Z')) {
        t.utc_offset_seconds = 0;
        return c.at_end();
    }
    const bool negative = c.take(u'-');
    if (!negative && !c.take(u'+'))
        return false;
    int hours = 0, minutes = 0;
    if (!c.number(2, hours) || hours > 23)
        return false;
    if (!c.at_end()) {
        // The colon is optional, but once hours are followed by anything, two minute digits are
        // required.
        c.take(u':');
        if (!c.number(2, minutes) || minutes > 59)
            return false;
    }
    const int seconds = hours * 3600 + minutes * 60;
    t.utc_offset_seconds = negative ? -seconds : seconds;
    return c.at_end();
}

} // namespace

std::optional<Instant> read_iso_datetime(const QString& text) {
    for (const auto& [date, date_end] : date_readings(text)) {
        if (date_end == text.size())
            return date;
        // One separator character of any kind, then the time of day.
        Cursor c{text, date_end + 1};
        // Starts from a fresh copy of the date, so fields set by a failed reading do not leak into
        // the next.
        Instant t = date;
        if (c.pos < text.size() && read_time(c, t) && read_offset(c, t))
            return t;
    }
    return std::nullopt;
}

} // namespace korvel
