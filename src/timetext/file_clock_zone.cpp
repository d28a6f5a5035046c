#include "timetext/file_clock_zone.h"

#include "timetext/file_clock.h"
#include "timetext/unicode_text.h"
#include "timetext/zone_names.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

constexpr long long MICROS_PER_SECOND = 1'000'000;
constexpr long long MICROS_PER_DAY = 86'400 * MICROS_PER_SECOND;
constexpr qint64 UNIX_EPOCH_JULIAN_DAY = 2'440'588;

// The wall fields as microseconds since 1970-01-01, as if they were UTC.
long long wall_microseconds(const Instant& t) {
    const qint64 days = QDate(t.year, t.month, t.day).toJulianDay() - UNIX_EPOCH_JULIAN_DAY;
    const long long seconds = static_cast<long long>(t.hour) * 3600 + t.minute * 60 + t.second;
    return days * MICROS_PER_DAY + seconds * MICROS_PER_SECOND + t.microsecond;
}

// Rounds towards minus infinity, where C++ division rounds towards zero. Instants before 1970 need
// this: -1 microsecond belongs to millisecond -1, but plain division would give 0.
long long floor_div(long long a, long long b) {
    const long long q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// An IANA id is names of letters, digits and "_+-." joined by "/"; no name may start with a
// dot, so that a typed id can never lead the zone lookup out of the zone database's folder.
bool looks_like_zone_id(const QString& text) {
    static const QRegularExpression form(
        u"^[A-Za-z0-9_+\\-][A-Za-z0-9_+\\-.]*(/[A-Za-z0-9_+\\-][A-Za-z0-9_+\\-.]*)*$"_s);
    return text.size() <= 64 && form.match(text).hasMatch();
}

} // namespace

std::optional<long long> utc_microseconds(const Instant& instant, const QTimeZone& zone) {
    if (!is_valid(instant))
        return std::nullopt;
    if (instant.utc_offset_seconds)
        return wall_microseconds(instant) -
               static_cast<long long>(*instant.utc_offset_seconds) * MICROS_PER_SECOND;
    // QTime holds milliseconds, so 123456 microseconds go in as 123, and the remaining 456 are
    // added back to the result below.
    const QDateTime local(
        QDate(instant.year, instant.month, instant.day),
        QTime(instant.hour, instant.minute, instant.second, instant.microsecond / 1000), zone);
    if (!local.isValid())
        return std::nullopt;
    return local.toMSecsSinceEpoch() * 1000 + instant.microsecond % 1000;
}

Instant zone_wall_time(const Instant& utc, const QTimeZone& zone) {
    const qint64 msecs = floor_div(wall_microseconds(utc), 1000);
    const int offset = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC));
    Instant wall = utc;
    wall.utc_offset_seconds.reset();
    // plus_seconds moves the fields and leaves the offset alone, so the zone's offset is stored
    // separately afterwards.
    wall = wall.plus_seconds(offset);
    wall.utc_offset_seconds = offset;
    return wall;
}

std::optional<QDateTime> instant_in_utc(const Instant& instant, const QTimeZone& zone) {
    const std::optional<long long> micros = utc_microseconds(instant, zone);
    if (!micros)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(floor_div(*micros, 1000), Qt::UTC);
}

QString creation_time_text(const QDateTime& utc) {
    // FFmpeg's muxers read six fraction digits; QDateTime holds milliseconds.
    return utc.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u"000Z"_s;
}

std::optional<QTimeZone> footage_zone(const QString& text) {
    const QString id = trim_white_space(text);
    if (id.isEmpty())
        return QTimeZone::systemTimeZone();
    if (id.compare(u"UTC"_s, Qt::CaseInsensitive) == 0)
        return QTimeZone(0);
    if (const std::optional<int> offset = fixed_offset_seconds(id))
        return QTimeZone(*offset);
    // The system's own zone, whatever its name (a rule text such as TZ=CST-8 on a NAS box): a
    // plan made with the system's zone names it.
    if (id.toUtf8() == QTimeZone::systemTimeZoneId())
        return QTimeZone::systemTimeZone();
    if (is_zone_word(id) || !looks_like_zone_id(id) || !zone_database_knows(id.toLatin1()))
        return std::nullopt;
    QTimeZone zone(id.toLatin1());
    if (!zone.isValid())
        return std::nullopt;
    return zone;
}

} // namespace korvel
