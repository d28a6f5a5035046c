/*
 * Checks the calendar arithmetic of Instant: weekday, day of year, validity, moves by signed spans
 * and the text form. Instants are built field by field through at(), moved, and compared with the
 * expected fields. A move must either land between years 1 and 9999 or throw InstantRangeError.
 */
#include "timetext/instant.h"

#include "support/test_support.h"

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// Writes the fields without checking them, which lets the validity test build impossible instants
// such as 29 February 2023 or second 60.
Instant at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    Instant t = date_instant(y, mo, d);
    t.hour = h;
    t.minute = mi;
    t.second = s;
    t.microsecond = us;
    return t;
}

TEST(Instant, WeekdayCountsFromMonday) {
    EXPECT_EQ(at(2024, 5, 13).weekday(), 0); // Monday
    EXPECT_EQ(at(2024, 5, 19).weekday(), 6); // Sunday
    EXPECT_EQ(at(1, 1, 1).weekday(), 0);     // the proleptic calendar starts on a Monday
    EXPECT_EQ(at(1900, 1, 1).weekday(), 0);
    EXPECT_EQ(at(2000, 2, 29).weekday(), 1);
    EXPECT_EQ(at(9999, 12, 31).weekday(), 4); // Friday
}

TEST(Instant, DayOfYearAndCalendarRules) {
    EXPECT_EQ(at(2024, 1, 1).day_of_year(), 1);
    EXPECT_EQ(at(2024, 12, 31).day_of_year(), 366);
    EXPECT_EQ(at(2023, 12, 31).day_of_year(), 365);
    EXPECT_EQ(days_in_month(2024, 2), 29);
    // 1900 is divisible by 100 but not by 400, so it is no leap year; 2000 is divisible by 400 and
    // is one.
    EXPECT_EQ(days_in_month(1900, 2), 28);
    EXPECT_EQ(days_in_month(2000, 2), 29);
    // 2020 is a leap year that began on a Wednesday, so it holds 53 Thursdays and therefore 53 ISO
    // weeks.
    EXPECT_EQ(iso_weeks_in_year(2020), 53);
    EXPECT_EQ(iso_weeks_in_year(2024), 52);
    EXPECT_TRUE(is_valid(at(2024, 2, 29, 23, 59, 59, 999999)));
    EXPECT_FALSE(is_valid(at(2023, 2, 29)));
    EXPECT_FALSE(is_valid(at(0, 1, 1)));
    EXPECT_FALSE(is_valid(at(2024, 1, 1, 0, 0, 60)));
}

struct SpanCase {
    const char* label;
    Instant from;
    long long micros;
    Instant to;
    friend void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.label; }
};

class PlusMicroseconds : public testing::TestWithParam<SpanCase> {};

TEST_P(PlusMicroseconds, MovesAcrossEveryBoundary) {
    const SpanCase& c = GetParam();
    // Compared as text first for a readable failure, then as values.
    EXPECT_EQ(instant_text(c.from.plus_microseconds(c.micros)), instant_text(c.to));
    EXPECT_EQ(c.from.plus_microseconds(c.micros), c.to);
}

// Carries run through every field in both directions. Going back 365 days from 2025-03-01 gives
// 2024-03-01, because 29 February 2024 lies before that stretch and is not crossed.
INSTANTIATE_TEST_SUITE_P(
    All, PlusMicroseconds,
    testing::Values(
        SpanCase{"zero", at(2024, 5, 13, 8), 0, at(2024, 5, 13, 8)},
        SpanCase{"half_second", at(2024, 5, 13, 8, 10, 0, 750000), 500000,
                 at(2024, 5, 13, 8, 10, 1, 250000)},
        SpanCase{"past_midnight_into_leap_day", at(2024, 2, 28, 23, 59, 59), 1000000,
                 at(2024, 2, 29)},
        SpanCase{"past_new_year", at(2023, 12, 31, 23, 0), 3600LL * 1000000, at(2024, 1, 1)},
        SpanCase{"back_one_microsecond", at(2024, 1, 1), -1, at(2023, 12, 31, 23, 59, 59, 999999)},
        SpanCase{"back_a_year", at(2025, 3, 1), -365LL * 86400 * 1000000, at(2024, 3, 1)},
        SpanCase{"to_the_last_instant", at(9999, 12, 31), 86400LL * 1000000 - 1,
                 at(9999, 12, 31, 23, 59, 59, 999999)}));

TEST(Instant, PlusKeepsTheOffsetAndSecondsScale) {
    Instant t = at(2024, 5, 13, 8);
    t.utc_offset_seconds = 8 * 3600;
    // The wall-clock fields move and the offset stays as it was: 08:00 less five minutes is 07:55,
    // still at +08:00.
    const Instant later = t.plus_seconds(-5 * 60);
    EXPECT_EQ(later.minute, 55);
    EXPECT_EQ(later.hour, 7);
    EXPECT_EQ(later.utc_offset_seconds, 8 * 3600);
}

TEST(Instant, LeavingTheCalendarFails) {
    EXPECT_THROW(at(9999, 12, 31, 23, 59, 59, 999999).plus_microseconds(1), InstantRangeError);
    EXPECT_THROW(at(1, 1, 1).plus_microseconds(-1), InstantRangeError);
    // Scaled to microseconds this span exceeds 64 bits, so it has to be refused instead of
    // wrapping round to a plausible date.
    EXPECT_THROW(at(2024, 1, 1).plus_seconds(LLONG_MAX), InstantRangeError);
    EXPECT_THROW(at(2024, 1, 1).plus_microseconds(LLONG_MIN), InstantRangeError);
    // Counting 365 days a year leaves out the leap days, so this very long span still ends before
    // 9999-12-31.
    EXPECT_NO_THROW(at(1, 1, 1).plus_seconds(9998LL * 365 * 86400));
}

TEST(Instant, TextShowsMicrosecondsAndOffset) {
    Instant t = at(2024, 5, 13, 8, 30, 5, 250000);
    EXPECT_EQ(instant_text(t), u"2024-05-13 08:30:05.250000"_s);
    // An offset of zero is not the same as no offset: it prints +00:00, while an unset one prints
    // nothing.
    t.utc_offset_seconds = 0;
    EXPECT_EQ(instant_text(t), u"2024-05-13 08:30:05.250000+00:00"_s);
    t.utc_offset_seconds = -(5 * 3600 + 30 * 60);
    EXPECT_EQ(instant_text(t), u"2024-05-13 08:30:05.250000-05:30"_s);
    EXPECT_EQ(instant_text(at(1, 1, 1)), u"0001-01-01 00:00:00.000000"_s);
}

TEST(Instant, LocalNowIsAValidInstantWithoutOffset) {
    const Instant now = local_now();
    EXPECT_TRUE(is_valid(now));
    EXPECT_FALSE(now.utc_offset_seconds);
    EXPECT_GE(now.year, 2024);
}

} // namespace
