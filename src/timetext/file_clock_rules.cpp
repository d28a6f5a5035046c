/*
 * Turns the settings texts of the file-time mode into one ClockRules value and gives each start
 * source its display text and JSON key. The parsers report a text they refuse by an empty result,
 * and read_clock_rules turns the first such result into a SettingReadError with the user's
 * message. file_clock_rate later combines the finished rules with one file's own frame rates,
 * under the same limits that a typed rate must meet.
 */
#include "timetext/file_clock.h"

#include "base/echoed_text.h"
#include "timetext/unicode_text.h"
#include "timetext/zone_names.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// The clock rates a stamp can run at: a day of clock per second of video at most, a millisecond
// at least.
constexpr double MIN_CLOCK_RATE = 0.001;
constexpr double MAX_CLOCK_RATE = 86400.0;

struct SourceNames {
    StartSource source;
    const char16_t* text;
    const char16_t* key;
};
// The None row must stay last, since names_of falls back to the last row. A new StartSource needs
// a row here, or it shows as None.
constexpr SourceNames SOURCE_NAMES[] = {
    {StartSource::Manual, u"手动", u"manual"},
    {StartSource::Gps, u"GPS 时间", u"gps"},
    {StartSource::Sidecar, u"伴随文件", u"sidecar"},
    {StartSource::AppleCreationDate, u"QuickTime 创建日期", u"quicktime"},
    {StartSource::FileName, u"文件名", u"name"},
    {StartSource::CreationTime, u"creation_time", u"creation_time"},
    {StartSource::ModifiedTime, u"修改时间", u"mtime"},
    {StartSource::Chain, u"链式顺延", u"chain"},
    {StartSource::FixedStart, u"固定起点", u"fixed"},
    {StartSource::TxtList, u"TXT", u"txt"},
    {StartSource::None, u"无", u"none"},
};

const SourceNames& names_of(StartSource source) {
    for (const SourceNames& names : SOURCE_NAMES)
        if (names.source == source)
            return names;
    return SOURCE_NAMES[std::size(SOURCE_NAMES) - 1];
}

constexpr long long MICROS_PER_SECOND = 1'000'000;

} // namespace

QString start_source_text(StartSource source) {
    return QString::fromUtf16(names_of(source).text);
}

QString start_source_key(StartSource source) {
    return QString::fromUtf16(names_of(source).key);
}

// The sign applies to the whole sum, not only to the hours: "-01:00:30" gives 3630 seconds and
// returns -3,630,000,000.
std::optional<long long> parse_clock_offset(const QString& text) {
    // Six digits of hours are more than a century; the limit keeps the sum exact.
    static const QRegularExpression form(u"^([+-]?)([0-9]{1,6}):([0-9]{1,2}):([0-9]{1,2})$"_s);
    const QRegularExpressionMatch match = form.match(trim_white_space(text));
    if (!match.hasMatch())
        return std::nullopt;
    const long long minutes = match.captured(3).toLongLong();
    const long long seconds = match.captured(4).toLongLong();
    // The form lets through two-digit values up to 99, so 60 to 99 are refused here.
    if (minutes > 59 || seconds > 59)
        return std::nullopt;
    const long long total = match.captured(2).toLongLong() * 3600 + minutes * 60 + seconds;
    return (match.captured(1) == u"-"_s ? -total : total) * MICROS_PER_SECOND;
}

std::optional<std::optional<double>> parse_clock_rate(const QString& text) {
    const QString trimmed = trim_white_space(text);
    // The result for "auto" is a filled outer optional holding an empty inner one; a plain nullopt
    // would mean a refused text.
    if (trimmed.compare(u"auto"_s, Qt::CaseInsensitive) == 0)
        return std::optional<double>();
    static const QRegularExpression form(
        u"^([0-9]{1,9}(?:\\.[0-9]{1,9})?)(?:/([0-9]{1,9}(?:\\.[0-9]{1,9})?))?$"_s);
    const QRegularExpressionMatch match = form.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    const double over = match.captured(2).isEmpty() ? 1.0 : match.captured(2).toDouble();
    // A zero divisor makes this infinite or NaN. The checks below are written as negated
    // comparisons so that NaN fails them too.
    const double rate = match.captured(1).toDouble() / over;
    // Beyond these a second of video is more than a day or less than a millisecond of clock.
    if (!(over > 0) || !(rate >= MIN_CLOCK_RATE) || !(rate <= MAX_CLOCK_RATE))
        return std::nullopt;
    return std::optional<double>(rate);
}

// A clip captured at 120 and played at 30 gives 30 / 120 = 0.25, a quarter of a real second per
// second of video.
double file_clock_rate(const ClockRules& rules, double capture_fps, double frame_rate) {
    if (rules.clock_rate)
        return *rules.clock_rate;
    if (!(capture_fps > 0) || !(frame_rate > 0) || !std::isfinite(capture_fps) ||
        !std::isfinite(frame_rate))
        return 1.0;
    const double rate = frame_rate / capture_fps;
    // Unlike a typed rate, a computed one outside the limits raises no error; the file runs at 1.
    return rate >= MIN_CLOCK_RATE && rate <= MAX_CLOCK_RATE ? rate : 1.0;
}

// Six significant digits shorten 1/3 to "×0.333333"; rates within the limits never take exponent
// form.
QString clock_rate_text(double rate) {
    return u"×"_s + QString::number(rate, 'g', 6);
}

ClockRules read_clock_rules(const JobSettings& settings) {
    ClockRules rules;
    const std::optional<QTimeZone> zone = footage_zone(settings.var_time_zone);
    if (!zone)
        throw SettingReadError(unknown_zone_text(settings.var_time_zone).toStdString());
    rules.zone = *zone;
    const std::optional<long long> offset = parse_clock_offset(settings.var_clock_offset);
    if (!offset)
        throw SettingReadError(u"时钟校正格式应为 ±HH:MM:SS（如 +00:01:30），但得到 \"%1\""_s
                                   .arg(echoed_text(settings.var_clock_offset))
                                   .toStdString());
    rules.offset_us = *offset;
    const std::optional<std::optional<double>> rate = parse_clock_rate(settings.var_clock_rate);
    if (!rate)
        throw SettingReadError(u"时钟速率应为 auto、正数或分数（如 30、0.25、1/4），但得到 \"%1\""_s
                                   .arg(echoed_text(settings.var_clock_rate))
                                   .toStdString());
    // An empty inner value is kept as it is, which leaves file_clock_rate to work out each file's
    // rate.
    rules.clock_rate = *rate;
    const QString problem = name_pattern_problem(settings.var_name_pattern);
    if (!problem.isEmpty())
        throw SettingReadError(problem.toStdString());
    rules.name_pattern = settings.var_name_pattern;
    rules.creation_time_as = settings.var_creation_time_as;
    return rules;
}

} // namespace korvel
