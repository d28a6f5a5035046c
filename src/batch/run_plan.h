#pragma once

#include "base/choices.h"
#include "base/file_system.h"
#include "timetext/file_clock.h"
#include "timetext/instant.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <vector>

namespace korvel {

// What a run decides before it encodes, written once so that other processes (other machines)
// can run parts of it and produce exactly the outputs one run would.
inline constexpr char PLAN_FORMAT[] = "korvel-stamp run plan";
// Raised when a reader of an older version could misread a plan.
inline constexpr int PLAN_VERSION = 1;
// Thousands of files take well below a megabyte each; the limit stops a wrong file early.
inline constexpr ReadLimit PLAN_FILE_LIMIT{u"计划文件", 256 * MEBIBYTE};

// A plan that cannot be read or used; what() is the user's text naming what is wrong.
class PlanError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file's size and modification time, to the nanosecond where the file system keeps it: a
// source whose stamp differs from the plan's has changed since.
struct SourceStamp {
    qint64 size_bytes = 0;
    qint64 modified_ns = 0; // since 1970-01-01 UTC
    friend bool operator==(const SourceStamp&, const SourceStamp&) = default;
};

// The stamp of a file (links followed); nothing when it is no regular file or cannot be read.
// Names that are not UTF-8 are read by their bytes.
std::optional<SourceStamp> source_stamp(const QString& path);

// "2024-05-13T00:30:00.123456789Z".
QString stamp_time_text(qint64 modified_ns);

struct PlannedFile {
    int index = 0;  // from 0, in list order
    QString source; // as listed; a name that is not UTF-8 keeps its bytes (see file_names.h)
    SourceStamp stamp;
    std::optional<double> duration_s;
    std::optional<int> width; // as players show the picture
    std::optional<int> height;
    QString codec; // "" when the file could not be read as a video
    int rotation_deg = 0;
    std::optional<Instant> start; // absent when no start could be found
    QString start_shown;          // the stamp's first text
    StartSource start_source = StartSource::None;
    QString note; // what the start's reading says a user should know
    // The clock would run past the years 1 to 9999, so a run fails the file: known when
    // planning, to name it then, and not written to the plan.
    bool outside_calendar = false;
    QString output;
    std::optional<QString> fallback; // the burn-in output where muxing fails (soft mode)
    OutputMode mode = OutputMode::BurnIn;
    friend bool operator==(const PlannedFile&, const PlannedFile&) = default;
};

struct RunPlan {
    int version = PLAN_VERSION;
    QString program_version;
    nlohmann::ordered_json settings = nlohmann::ordered_json::object(); // a preset record
    QString outdir;
    bool overwrite = false;
    // The footage zone the starts and the outputs' creation_time were read in: the one the
    // settings name, or the planning system's when they name none.
    QString time_zone;
    std::vector<PlannedFile> files;
    friend bool operator==(const RunPlan&, const RunPlan&) = default;
};

// The plan as JSON: fixed key order, two blanks of indentation, LF line ends on every system,
// so that the same plan gives the same bytes.
QByteArray plan_text(const RunPlan& plan);

// Reads a plan's text, field by field. Throws PlanError naming the first problem; a plan of a
// newer format version names both versions.
RunPlan parse_plan(const QByteArray& text);

// Reads a plan file (a regular file within PLAN_FILE_LIMIT). Throws PlanError. `id`, when given,
// gets the plan's identity (plan_id of its bytes).
RunPlan read_plan(const QString& path, QString* id = nullptr);

// The plan's identity: the SHA-256 of its bytes, in hexadecimal.
QString plan_id(const QByteArray& text);

// The start instant as the plan writes it, and back: "2024-05-13 08:30:00.000000+08:00".
std::optional<Instant> parse_plan_instant(const QString& text);

} // namespace korvel
