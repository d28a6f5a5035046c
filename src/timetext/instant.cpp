/*
 * Does calendar arithmetic on Instant and turns it into text. Dates become a count of days since
 * 1970-01-01 and back, so weekdays, days of the year and moves across midnight reduce to integer
 * sums. plus_seconds hands over to plus_microseconds, which works within the day where it can and
 * goes through the day count otherwise, throwing once the result leaves the supported years. The
 * offset takes no part in the arithmetic and shows up again in instant_text.
 */
#include "timetext/instant.h"

#include <QDateTime>

#include <chrono>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

constexpr long long MICROS_PER_SECOND = 1'000'000;
constexpr long long MICROS_PER_DAY = 86'400 * MICROS_PER_SECOND;

// Days since 1970-01-01 of a proleptic Gregorian date (valid for every year used here).
long long days_from_civil(int year, int month, int day) {
    // Years are counted from March here, so January and February belong to the year before and a
    // leap day falls at the very end of a year.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // With March as month 0, (153 * m + 2) / 5 gives the days before month m: 31 for April (m = 1)
    // and 61 for May (m = 2).
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 Gregorian years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    return static_cast<long long>(era) * 146097 + doe - 719468;
}

// The inverse of days_from_civil: it finds the 400-year era, then the year in it, then the month
// counted from March.
void civil_from_days(long long days, int& year, int& month, int& day) {
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    // The divisions take out the leap days passed so far, so that the last day of a leap year is
    // not counted into the next year.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

const long long FIRST_DAY = days_from_civil(1, 1, 1);
const long long LAST_DAY = days_from_civil(9999, 12, 31);
// Spans beyond the whole calendar cannot land inside it; checked first so nothing overflows.
constexpr long long LONGEST_SPAN_MICROS = 10'000LL * 366 * MICROS_PER_DAY;

[[noreturn]] void out_of_range() {
    throw InstantRangeError(u"日期超出可表示的范围（公元 1 年至 9999 年）"_s.toStdString());
}

long long floor_div(long long a, long long b) {
    const long long q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

} // namespace

Instant date_instant(int year, int month, int day) {
    Instant t;
    t.year = year;
    t.month = month;
    t.day = day;
    return t;
}

bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Must come before the table lookup, as month - 1 would otherwise index outside the array.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && is_leap_year(year) ? 29 : lengths[month - 1];
}

int iso_weeks_in_year(int year) {
    // A year has 53 ISO weeks when it starts on a Thursday, or on a Wednesday in a leap year.
    const int jan1 = date_instant(year, 1, 1).weekday();
    // 2020 began on a Wednesday (2) and was a leap year, so it has 53 weeks.
    return jan1 == 3 || (jan1 == 2 && is_leap_year(year)) ? 53 : 52;
}

// The offset is not examined, so an instant with any offset passes if its fields are in range.
bool is_valid(const Instant& t) {
    return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= days_in_month(t.year, t.month) && t.hour >= 0 && t.hour <= 23 &&
           t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59 &&
           t.microsecond >= 0 && t.microsecond <= 999'999;
}

int Instant::weekday() const {
    // 1970-01-01 was a Thursday (3 when Monday is 0).
    const long long shifted = days_from_civil(year, month, day) + 3;
    // A remainder by floor stays within 0 to 6 before 1970 too: 1969-12-28 is day -4, shifted to
    // -1, which gives 6, a Sunday.
    return static_cast<int>(shifted - floor_div(shifted, 7) * 7);
}

int Instant::day_of_year() const {
    return static_cast<int>(days_from_civil(year, month, day) - days_from_civil(year, 1, 1)) + 1;
}

Instant Instant::plus_microseconds(long long span) const {
    if (span > LONGEST_SPAN_MICROS || span < -LONGEST_SPAN_MICROS)
        out_of_range();
    const long long start_of_day =
        (static_cast<long long>(hour) * 3600 + minute * 60 + second) * MICROS_PER_SECOND +
        microsecond;
    const long long micros = start_of_day + span;
    Instant result = *this;
    // Most moves stay within the day; only the others need the calendar.
    if (micros < 0 || micros >= MICROS_PER_DAY) {
        // Floor division makes a negative time of day borrow from the day before: midnight less
        // one microsecond is day -1, with 86399999999 microseconds left as the rest.
        const long long days =
            days_from_civil(year, month, day) + floor_div(micros, MICROS_PER_DAY);
        if (days < FIRST_DAY || days > LAST_DAY)
            out_of_range();
        civil_from_days(days, result.year, result.month, result.day);
    }
    long long rest = micros - floor_div(micros, MICROS_PER_DAY) * MICROS_PER_DAY;
    result.microsecond = static_cast<int>(rest % MICROS_PER_SECOND);
    rest /= MICROS_PER_SECOND;
    result.second = static_cast<int>(rest % 60);
    result.minute = static_cast<int>(rest / 60 % 60);
    result.hour = static_cast<int>(rest / 3600);
    return result;
}

Instant Instant::plus_seconds(long long span) const {
    // Tested in seconds, before the multiplication, because a huge span could overflow once scaled
    // to microseconds.
    if (span > LONGEST_SPAN_MICROS / MICROS_PER_SECOND ||
        span < -LONGEST_SPAN_MICROS / MICROS_PER_SECOND)
        out_of_range();
    return plus_microseconds(span * MICROS_PER_SECOND);
}

Instant local_now() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const long long micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    // Whole seconds and the fraction below both come from the one clock reading, so they cannot
    // fall on different sides of a second.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(floor_div(micros, MICROS_PER_SECOND));
    const QDate date = local.date();
    const QTime time = local.time();
    Instant result;
    result.year = date.year();
    result.month = date.month();
    result.day = date.day();
    result.hour = time.hour();
    result.minute = time.minute();
    result.second = time.second();
    result.microsecond =
        static_cast<int>(micros - floor_div(micros, MICROS_PER_SECOND) * MICROS_PER_SECOND);
    return result;
}

QString instant_seconds_text(const Instant& t) {
    return u"%1-%2-%3 %4:%5:%6"_s.arg(t.year, 4, 10, QChar(u'0'))
        .arg(t.month, 2, 10, QChar(u'0'))
        .arg(t.day, 2, 10, QChar(u'0'))
        .arg(t.hour, 2, 10, QChar(u'0'))
        .arg(t.minute, 2, 10, QChar(u'0'))
        .arg(t.second, 2, 10, QChar(u'0'));
}

QString instant_text(const Instant& t) {
    QString text = u"%1-%2-%3 %4:%5:%6.%7"_s.arg(t.year, 4, 10, QChar(u'0'))
                       .arg(t.month, 2, 10, QChar(u'0'))
                       .arg(t.day, 2, 10, QChar(u'0'))
                       .arg(t.hour, 2, 10, QChar(u'0'))
                       .arg(t.minute, 2, 10, QChar(u'0'))
                       .arg(t.second, 2, 10, QChar(u'0'))
                       .arg(t.microsecond, 6, 10, QChar(u'0'));
    if (t.utc_offset_seconds) {
        const int offset = *t.utc_offset_seconds;
        // The sign is written by itself and the parts come from the magnitude: -19800 gives
        // "-05:30". Seconds follow only if they are not zero.
        const int magnitude = std::abs(offset);
        text += offset < 0 ? u'-' : u'+';
        text += u"%1:%2"_s.arg(magnitude / 3600, 2, 10, QChar(u'0'))
                    .arg(magnitude / 60 % 60, 2, 10, QChar(u'0'));
        if (magnitude % 60 != 0)
            text += u":%1"_s.arg(magnitude % 60, 2, 10, QChar(u'0'));
    }
    return text;
}

} // namespace korvel
