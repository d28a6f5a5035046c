#pragma once

#include "base/choices.h"
#include "base/settings.h"
#include "timetext/instant.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <vector>

namespace korvel {

// Where a file's start instant came from. The first seven are the rungs of the file-time mode's
// ladder (a start typed for the file, then the file's own clocks); the others are the modes that
// do not read the file.
enum class StartSource {
    Manual,            // typed for this file
    Gps,               // a GoPro's GPS time (UTC) in its telemetry track
    Sidecar,           // the camera's sidecar file beside it (DJI's SRT, Sony's clip XML)
    AppleCreationDate, // com.apple.quicktime.creationdate, local time with its offset
    FileName,          // a date and time in the file's name
    CreationTime,      // the creation_time tag
    ModifiedTime,      // the file's modification time less its duration
    Chain,             // where the previous file ended plus the gap
    FixedStart,        // the one start of every file
    TxtList,           // the TXT list's time for this position
    None, // no start can be given (a TXT list too short, a chain after an unknown length)
};

// The source as the table, the CLI and the notes show it: "手动", "GPS 时间", "伴随文件",
// "QuickTime 创建日期", "文件名", "creation_time", "修改时间", "链式顺延", "固定起点", "TXT", "无".
QString start_source_text(StartSource source);
// The source's short ASCII name for JSON: "manual", "gps", "sidecar", "quicktime", "name",
// "creation_time", "mtime", "chain", "fixed", "txt", "none".
QString start_source_key(StartSource source);

// What is known of one file before its start is found: read once per file (a probe, a stat and
// the camera's sidecar file, when there is one).
struct FileFacts {
    QString path;                   // as listed; the name is read from its last part
    std::optional<double> duration; // seconds played; absent when unknown
    double first_picture_s = 0;     // when the first picture shows (a chain's clock runs from it)
    QString creation_time;          // the creation_time tag as FFmpeg gives it; "" for none
    QString apple_creation_date;    // com.apple.quicktime.creationdate; "" for none
    std::optional<QDateTime> modified; // the file's modification time (a UTC QDateTime)
    QString sidecar{};         // the camera's sidecar file beside it, by its name as shown; "" none
    QString sidecar_time{};    // the start it gives, as a date-time tag; "" when it gave none
    QString sidecar_problem{}; // why a sidecar found gave no start; "" when it gave one
    // The start a GoPro's GPS time gives (its first fixed reading less the time since the first
    // picture), as a UTC date-time tag; "" when the file has no fixed GPS time.
    QString gps_time{};
    double capture_fps{}; // the pictures a second it was recorded at; 0 when untold
    double frame_rate{};  // the pictures a second it plays at; 0 when unknown
    friend bool operator==(const FileFacts&, const FileFacts&) = default;
};

// How the file-time mode reads a file's clocks, read once per run from the settings.
struct ClockRules {
    // The footage's zone: UTC values become the wall time of this zone at that instant.
    QTimeZone zone = QTimeZone::systemTimeZone();
    long long offset_us = 0; // the clock correction added to every start found in a file
    QString name_pattern;    // the user's pattern ("{Y}{m}{d}_{H}{M}{S}"), tried first; "" none
    CreationTimeAs creation_time_as = CreationTimeAs::UtcStart;
    // Real seconds per second of video for every file; absent: each file's own (auto).
    std::optional<double> clock_rate = std::nullopt;
};

// A settings text that is not what it should be; what() is the user's text naming the setting.
// (SettingReadError from base/settings.h is thrown.)

// The footage zone a `time_zone` text names: "" is the system's zone, otherwise an id the zone
// database holds ("Europe/Berlin", "Asia/Shanghai", "Asia/Chongqing"), "UTC", a fixed offset
// ("+08:00", "UTC+8") or the system zone's own name. Nothing for any other text: an
// abbreviation, a city or a country (unknown_zone_text says what would fit).
std::optional<QTimeZone> footage_zone(const QString& text);
// A clock correction "+HH:MM:SS" or "-HH:MM:SS" (the sign may be left out for +; hours may
// exceed 23) as signed microseconds; nothing for any other text.
std::optional<long long> parse_clock_offset(const QString& text);
// "" when the pattern is usable: fields {Y} {y} {m} {d} {H} {M} {S} {f} (4-digit year, 2-digit
// year, month, day, hour, minute, second, fraction digits), other characters literal, and at
// least year, month, day, hour and minute; "" too for an empty pattern (none). Otherwise the
// user's text saying what is wrong.
QString name_pattern_problem(const QString& pattern);
// A clock rate "auto" (nothing: each file tells its own), a positive number "30" or "0.25", or
// a fraction "1/4"; nothing inside for "auto", no value at all for any other text.
std::optional<std::optional<double>> parse_clock_rate(const QString& text);
// A file's clock rate: the rules' own, else the capture rate a phone records (Android's
// com.android.capture.fps) against the video's frame rate, else 1.
double file_clock_rate(const ClockRules& rules, double capture_fps, double frame_rate);
// A clock rate as the table and the `times` command show it: "×30", "×0.25".
QString clock_rate_text(double rate);
// The rules the settings give. Throws SettingReadError for an unknown zone, an offset that is no
// signed hours:minutes:seconds, a clock rate that is no positive number or a name pattern
// that is not usable.
ClockRules read_clock_rules(const JobSettings& settings);

// A date and time found in a file name, and whether it is UTC (a Pixel's PXL_ names are).
struct NameTime {
    Instant wall; // as written in the name, without an offset
    bool utc = false;
    friend bool operator==(const NameTime&, const NameTime&) = default;
};
// The time in the last part of `path`: the user's pattern first (when given), then the common
// camera, dashcam, phone and screen-recorder names. Nothing when no pattern matches a real date.
std::optional<NameTime> time_in_name(const QString& path, const QString& user_pattern = {});

// One file's start by the ladder: the manual start, a GoPro's GPS time, the camera's sidecar file,
// the QuickTime creation date, the name, the creation_time tag (as the rules read it), the
// modification time less the duration; the first that gives a real instant wins. Each found (not
// manual) start is moved by the rules' offset. UTC values become the zone's wall time at that
// instant (the zone's offset is kept on the instant); values with an offset keep their own wall
// time and offset; zone-less local values are taken as they are. `note` says what a user should
// know ("creation_time 约等于文件名时间加时长， 标记的是录制结束", "只有修改时间，可能不准", ...);
// "" when nothing.
struct FoundStart {
    std::optional<Instant> start; // absent only when even the modification time is unknown
    StartSource source = StartSource::None;
    QString note;
    friend bool operator==(const FoundStart&, const FoundStart&) = default;
};
FoundStart find_file_start(const FileFacts& facts, const ClockRules& rules,
                           const std::optional<Instant>& manual = std::nullopt);

// Every file's start, end and gap in list order, in any mode, as the table and the `times`
// command show them and a run uses them.
struct StartPlanInputs {
    ChainMode mode = ChainMode::Chain;
    Instant base;                      // the start of a chain and of the fixed mode
    long long gap_seconds = 0;         // between the files of a chain
    std::vector<Instant> txt_instants; // the TXT mode's times, by position
    ClockRules rules;                  // the file-time mode's reading
    // A start typed for a file, by position (shorter than the list: the rest have none). In the
    // chain mode the files after it chain on from it.
    std::vector<std::optional<Instant>> manual;
};
struct StartRow {
    std::optional<Instant> start;
    StartSource source = StartSource::None;
    QString note;
    std::optional<Instant> end; // start plus the clock's length, when both are known
    // The start less the previous file's end, in microseconds, on one time line (offsets and the
    // footage zone taken into account); absent for the first file or when either is unknown. A
    // negative gap is an overlap.
    std::optional<long long> gap_us;
    // The clock would run past the years 1 to 9999, so no stamp can be made: a run fails the
    // file. The note says so; the end is absent.
    bool outside_calendar = false;
    double rate = 1; // real seconds per second of video
    friend bool operator==(const StartRow&, const StartRow&) = default;
};
// A file whose clock leaves the years 1 to 9999 is marked in its own row; in the chain mode the
// files after it have no start until the next typed one.
std::vector<StartRow> plan_starts(const std::vector<FileFacts>& files,
                                  const StartPlanInputs& inputs);

// The instant in UTC, for an output's creation_time: an instant with an offset by its offset,
// one without by the zone's rules at that wall time. Nothing when the wall time does not exist
// in that zone's calendar as a QDateTime can hold it.
std::optional<QDateTime> instant_in_utc(const Instant& instant, const QTimeZone& zone);
// "2024-05-13T00:30:00.000000Z": the creation_time text FFmpeg's muxers take.
QString creation_time_text(const QDateTime& utc);

} // namespace korvel
