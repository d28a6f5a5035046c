#include "timetext/file_clock.h"

#include "timetext/file_clock_zone.h"
#include "timetext/start_times.h"
#include "timetext/tag_time.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

constexpr long long MICROS_PER_SECOND = 1'000'000;
// How close creation_time must come to the name's time plus the length to be the recording's end.
constexpr long long END_TOLERANCE_US = 2 * MICROS_PER_SECOND;

// The file's length in microseconds, when it is known.
std::optional<long long> length_us(const FileFacts& facts) {
    if (!facts.duration || !std::isfinite(*facts.duration) || *facts.duration <= 0)
        return std::nullopt;
    try {
        return duration_microseconds(*facts.duration);
    } catch (const InstantRangeError&) {
        return std::nullopt;
    }
}

// A value moved by `shift_us`: a UTC value becomes the zone's wall time at that instant, others
// keep their own wall time. Nothing when it leaves the calendar.
std::optional<Instant> placed(const Instant& value, bool utc, long long shift_us,
                              const QTimeZone& zone) {
    try {
        const Instant moved = value.plus_microseconds(shift_us);
        return utc ? zone_wall_time(moved, zone) : moved;
    } catch (const InstantRangeError&) {
        return std::nullopt;
    }
}

bool reads_utc(const ClockRules& rules) {
    return rules.creation_time_as == CreationTimeAs::UtcStart ||
           rules.creation_time_as == CreationTimeAs::UtcEnd;
}

bool marks_end(const ClockRules& rules) {
    return rules.creation_time_as == CreationTimeAs::UtcEnd ||
           rules.creation_time_as == CreationTimeAs::LocalEnd;
}

// The creation_time tag as the rules read it: whether it is UTC, and its wall time.
std::pair<Instant, bool> creation_reading(const TagTime& tag, const ClockRules& rules) {
    // FFmpeg writes "Z" after every creation_time, so only a written offset overrides the rules.
    return {tag.wall, tag.zone != TagTime::Zone::Offset && reads_utc(rules)};
}

std::optional<long long> on_time_line(const Instant& value, bool utc, const QTimeZone& zone) {
    if (!utc)
        return utc_microseconds(value, zone);
    Instant in_utc = value;
    in_utc.utc_offset_seconds = 0;
    return utc_microseconds(in_utc, zone);
}

// Whether creation_time lies the file's length after the name's time: then it marks the end.
bool creation_time_at_end(const NameTime& name, const TagTime& created, long long length,
                          const ClockRules& rules) {
    const auto [created_value, created_utc] = creation_reading(created, rules);
    const std::optional<long long> name_us = on_time_line(name.wall, name.utc, rules.zone);
    const std::optional<long long> created_us =
        on_time_line(created_value, created_utc, rules.zone);
    return name_us && created_us &&
           std::llabs(*created_us - (*name_us + length)) <= END_TOLERANCE_US;
}

// What one rung of the ladder reads: a value, whether it is UTC, how far it lies after the start
// (a tag that marks the end, a modification time) and what the user should know of it.
struct Rung {
    StartSource source = StartSource::None;
    Instant value;
    bool utc = false;
    long long after_start_us = 0;
    QString note;
};

std::optional<Rung> tag_rung(StartSource source, const QString& text, const QString& note = {}) {
    const std::optional<TagTime> tag = read_tag_time(text);
    if (!tag)
        return std::nullopt;
    return Rung{source, tag->wall, tag->zone == TagTime::Zone::Utc, 0, note};
}

// The camera writes its sidecar per clip as it records, with the clip's own clock, while the
// tags of a file can be lost or rewritten by a copy or an editor: it comes first.
std::optional<Rung> sidecar_rung(const FileFacts& facts) {
    return tag_rung(StartSource::Sidecar, facts.sidecar_time,
                    u"取自伴随文件 %1"_s.arg(facts.sidecar));
}

// The satellites' clock does not drift and no copy or editor rewrites the telemetry, while
// GoPro's cameras disagree on what creation_time holds: it outranks every other clock of the file.
std::optional<Rung> gps_rung(const FileFacts& facts) {
    return tag_rung(StartSource::Gps, facts.gps_time,
                    u"取自 GoPro 的 GPS 时间（UTC），已换算到所选时区"_s);
}

// A sidecar that was found and gave no start, named so that the user knows why it was passed over.
QString sidecar_passed_over(const FileFacts& facts) {
    if (facts.sidecar.isEmpty() || facts.sidecar_problem.isEmpty())
        return {};
    return u"伴随文件 %1 未采用：%2"_s.arg(facts.sidecar, facts.sidecar_problem);
}

std::optional<Rung> name_rung(const std::optional<NameTime>& name) {
    if (!name)
        return std::nullopt;
    return Rung{StartSource::FileName, name->wall, name->utc, 0,
                name->utc ? u"文件名里是 UTC 时间，已换算到所选时区"_s : QString()};
}

std::optional<Rung> creation_rung(const std::optional<TagTime>& created, const ClockRules& rules,
                                  const std::optional<long long>& length) {
    if (!created)
        return std::nullopt;
    const auto [value, utc] = creation_reading(*created, rules);
    Rung rung{StartSource::CreationTime, value, utc, 0, {}};
    if (marks_end(rules) && length)
        rung.after_start_us = *length;
    else if (marks_end(rules))
        rung.note = u"时长未知，creation_time 只能当作录制开始"_s;
    return rung;
}

std::optional<Rung> modified_rung(const FileFacts& facts, const std::optional<long long>& length) {
    if (!facts.modified || !facts.modified->isValid())
        return std::nullopt;
    const QDateTime utc = facts.modified->toUTC();
    Instant value;
    value.year = utc.date().year();
    value.month = utc.date().month();
    value.day = utc.date().day();
    value.hour = utc.time().hour();
    value.minute = utc.time().minute();
    value.second = utc.time().second();
    value.microsecond = utc.time().msec() * 1000;
    if (!is_valid(value))
        return std::nullopt;
    // A copy changes the modification time, and it is usually the recording's end.
    return Rung{StartSource::ModifiedTime, value, true, length.value_or(0),
                length ? u"只有修改时间，可能不准"_s
                       : u"只有修改时间，可能不准；时长未知，未减去时长"_s};
}

} // namespace

std::optional<TagTime> read_tag_time(const QString& text) {
    static const QRegularExpression form(
        u"^\\s*([0-9]{4})-([0-9]{2})-([0-9]{2})[T ]([0-9]{2}):([0-9]{2}):([0-9]{2})"
        "(?:[.,]([0-9]{1,9}))?\\s*(Z|([+-])([0-9]{2}):?([0-9]{2}))?\\s*$"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    TagTime tag;
    Instant& t = tag.wall;
    t.year = match.captured(1).toInt();
    t.month = match.captured(2).toInt();
    t.day = match.captured(3).toInt();
    t.hour = match.captured(4).toInt();
    t.minute = match.captured(5).toInt();
    t.second = match.captured(6).toInt();
    t.microsecond = match.captured(7).left(6).leftJustified(6, u'0').toInt();
    if (!match.captured(9).isEmpty()) {
        const int hours = match.captured(10).toInt();
        const int minutes = match.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        const int offset = hours * 3600 + minutes * 60;
        t.utc_offset_seconds = match.captured(9) == u"-"_s ? -offset : offset;
        tag.zone = TagTime::Zone::Offset;
    } else if (!match.captured(8).isEmpty()) {
        tag.zone = TagTime::Zone::Utc;
    }
    if (!is_valid(t))
        return std::nullopt;
    return tag;
}

FoundStart find_file_start(const FileFacts& facts, const ClockRules& rules,
                           const std::optional<Instant>& manual) {
    if (manual)
        return {manual, StartSource::Manual, {}};
    const std::optional<long long> length = length_us(facts);
    const std::optional<NameTime> name = time_in_name(facts.path, rules.name_pattern);
    const std::optional<TagTime> created = read_tag_time(facts.creation_time);
    QStringList notes;
    if (const QString passed_over = sidecar_passed_over(facts); !passed_over.isEmpty())
        notes << passed_over;
    if (name && created && length && creation_time_at_end(*name, *created, *length, rules))
        notes << u"creation_time 约等于文件名时间加时长，标记的是录制结束"_s;
    for (const std::optional<Rung>& rung :
         {gps_rung(facts), sidecar_rung(facts),
          tag_rung(StartSource::AppleCreationDate, facts.apple_creation_date), name_rung(name),
          creation_rung(created, rules, length), modified_rung(facts, length)}) {
        if (!rung)
            continue;
        const std::optional<Instant> start =
            placed(rung->value, rung->utc, rules.offset_us - rung->after_start_us, rules.zone);
        if (!start) {
            notes << u"“%1”的时间超出可表示的范围（公元 1 年至 9999 年），未采用"_s.arg(
                start_source_text(rung->source));
            continue;
        }
        if (!rung->note.isEmpty())
            notes.prepend(rung->note);
        return {start, rung->source, notes.join(u"；"_s)};
    }
    notes << u"文件里找不到录制时间"_s;
    return {std::nullopt, StartSource::None, notes.join(u"；"_s)};
}

} // namespace korvel
