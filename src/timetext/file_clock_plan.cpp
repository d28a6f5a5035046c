#include "timetext/file_clock.h"

#include "timetext/file_clock_zone.h"
#include "timetext/start_times.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

QString file_name(const QString& path) {
    // Accepts both separators. With neither present both searches give -1, so mid(0) returns the
    // whole path.
    return path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

// How long the file's clock runs: from its first picture to its end, at its rate. Nothing when
// the length is unknown (a file without a positive, finite duration cannot be chained after).
std::optional<long long> clock_length_us(const FileFacts& facts, double rate) {
    if (!facts.duration || !std::isfinite(*facts.duration) || *facts.duration <= 0)
        return std::nullopt;
    return duration_microseconds(rate * std::max(0.0, *facts.duration - facts.first_picture_s));
}

// The start of a file in a mode that does not read the file.
StartRow listed_start(const StartPlanInputs& inputs, std::size_t position,
                      const std::optional<Instant>& chained, const QString& chain_break) {
    switch (inputs.mode) {
    case ChainMode::Chain:
        if (chained)
            return {chained, StartSource::Chain, {}, {}, {}};
        return {{}, StartSource::None, chain_break, {}, {}};
    case ChainMode::FixedStart:
        return {inputs.base, StartSource::FixedStart, {}, {}, {}};
    case ChainMode::TxtList:
        if (position < inputs.txt_instants.size())
            return {inputs.txt_instants[position], StartSource::TxtList, {}, {}, {}};
        return {{},
                StartSource::None,
                u"TXT 列表只有 %1 个时间，这个文件没有"_s.arg(inputs.txt_instants.size()),
                {},
                {}};
    case ChainMode::FileTime:
        break;
    }
    return {};
}

// The end of a row with a start: its start plus the clock's length. A clock that would run past
// the calendar (or a length no calendar holds) marks the row instead.
void place_end(StartRow& row, const FileFacts& facts) {
    try {
        const std::optional<long long> length = clock_length_us(facts, row.rate);
        if (length)
            row.end = row.start->plus_microseconds(*length);
    } catch (const InstantRangeError&) {
        row.outside_calendar = true;
        const QString note = u"结束时间超出可表示的范围（公元 1 年至 9999 年），无法加时间戳"_s;
        row.note = row.note.isEmpty() ? note : row.note + u"；"_s + note;
    }
}

// Where the chain goes on after a row: its end plus the gap. Nothing, with the reason, when the
// row's length is unknown or the next start leaves the calendar.
std::optional<Instant> next_in_chain(const StartRow& row, long long gap_seconds,
                                     const QString& name, QString& chain_break) {
    const QString beyond =
        u"%1 之后的起始时间超出可表示的范围（公元 1 年至 9999 年），无法接续计时"_s.arg(name);
    if (!row.end) {
        chain_break =
            row.outside_calendar ? beyond : u"%1 的时长未知，之后的文件无法接续计时"_s.arg(name);
        return std::nullopt;
    }
    try {
        return row.end->plus_seconds(gap_seconds);
    } catch (const InstantRangeError&) {
        chain_break = beyond;
        return std::nullopt;
    }
}

// Both instants are put on the UTC line before subtracting, so 10:00 at +02:00 and 08:00 at +00:00
// are 0 apart although their wall times differ by two hours.
std::optional<long long> gap_between(const std::optional<Instant>& previous_end,
                                     const std::optional<Instant>& start, const QTimeZone& zone) {
    if (!previous_end || !start)
        return std::nullopt;
    const std::optional<long long> end_us = utc_microseconds(*previous_end, zone);
    const std::optional<long long> start_us = utc_microseconds(*start, zone);
    if (!end_us || !start_us)
        return std::nullopt;
    return *start_us - *end_us;
}

} // namespace

std::vector<StartRow> plan_starts(const std::vector<FileFacts>& files,
                                  const StartPlanInputs& inputs) {
    std::vector<StartRow> rows;
    rows.reserve(files.size());
    std::optional<Instant> chained = inputs.base;
    QString chain_break;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileFacts& facts = files[i];
        const std::optional<Instant> manual =
            i < inputs.manual.size() ? inputs.manual[i] : std::nullopt;
        StartRow row;
        if (inputs.mode == ChainMode::FileTime) {
            const FoundStart start = find_file_start(facts, inputs.rules, manual);
            row = {start.start, start.source, start.note, {}, {}};
        } else if (manual) {
            row = {manual, StartSource::Manual, {}, {}, {}};
        } else {
            row = listed_start(inputs, i, chained, chain_break);
        }
        row.rate = file_clock_rate(inputs.rules, facts.capture_fps, facts.frame_rate);
        if (row.start)
            place_end(row, facts);
        if (!rows.empty())
            row.gap_us = gap_between(rows.back().end, row.start, inputs.rules.zone);
        // A file of unknown length breaks the chain until the next typed start, and so does a
        // next start that the calendar cannot hold.
        if (inputs.mode == ChainMode::Chain && row.start)
            chained = next_in_chain(row, inputs.gap_seconds, file_name(facts.path), chain_break);
        rows.push_back(row);
    }
    return rows;
}

} // namespace korvel
