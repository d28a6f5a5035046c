/*
 * Turns a RunPlan into JSON text and reads such text back, refusing bad input with a PlanError
 * that names the member at fault. Writing runs from plan_text through file_json for each file.
 * Reading runs from read_plan through parse_plan to planned_file, with Fields checking the type
 * and range of each value on the way. The two directions must stay in step: a key written by one
 * side is looked up under the same name by the other. Source stamps and the plan's identity are
 * computed here too, the identity from the exact bytes of the text.
 */
#include "batch/run_plan.h"

#include "base/json_text.h"
#include "input/file_names.h"
#include "timetext/zone_names.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <chrono>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

using namespace Qt::StringLiterals;
using json = nlohmann::ordered_json;

namespace korvel {

namespace {

// Windows paths go through wide text. Elsewhere the name is turned back into its bytes first, so
// that a file whose name is not UTF-8 can still be opened.
std::filesystem::path native_path(const QString& path) {
#if defined(Q_OS_WIN)
    return std::filesystem::path(path.toStdWString());
#else
    const QByteArray bytes = encode_file_name(path);
    return std::filesystem::path(
        std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
#endif
}

json text_or_null(const std::optional<QString>& text) {
    return text ? json(text->toStdString()) : json(nullptr);
}

// The order of the assignments is the order of the keys in the text, because ordered_json keeps
// insertion order. Moving a line changes the plan's bytes and with them its plan_id.
json file_json(const PlannedFile& file, const std::optional<QTimeZone>& zone) {
    json object;
    object["index"] = file.index;
    if (has_raw_bytes(file.source)) {
        // JSON text holds only Unicode: the name as shown, and its bytes to open it by.
        object["source"] = display_path(file.source).toStdString();
        // toHex writes lower-case pairs, the only form source_of accepts.
        object["source_bytes"] = encode_file_name(file.source).toHex().toStdString();
    } else {
        object["source"] = file.source.toStdString();
    }
    object["size"] = file.stamp.size_bytes;
    object["modified_ns"] = file.stamp.modified_ns;
    object["modified"] = stamp_time_text(file.stamp.modified_ns).toStdString();
    object["duration"] = file.duration_s ? json(*file.duration_s) : json(nullptr);
    object["width"] = file.width ? json(*file.width) : json(nullptr);
    object["height"] = file.height ? json(*file.height) : json(nullptr);
    object["codec"] = file.codec.toStdString();
    object["rotation"] = file.rotation_deg;
    object["start"] = file.start ? json(instant_text(*file.start).toStdString()) : json(nullptr);
    // Stays null when the file has no start, when the zone is not known, or when the instant has
    // no UTC time in that zone. Nothing is lost by that: the reader takes the start from "start"
    // alone.
    std::optional<QString> utc;
    if (file.start && zone)
        if (const std::optional<QDateTime> at = instant_in_utc(*file.start, *zone))
            utc = creation_time_text(*at);
    object["start_utc"] = text_or_null(utc);
    object["start_shown"] = file.start_shown.toStdString();
    object["start_source"] = start_source_key(file.start_source).toStdString();
    object["note"] = file.note.toStdString();
    object["output"] = file.output.toStdString();
    object["fallback"] = text_or_null(file.fallback);
    object["mode"] = choice_alias(file.mode).toStdString();
    return object;
}

// Being noreturn, it can end a function that must return a value, as in start_source_of. Both
// texts go into one arg call, so a "%1" inside a quoted value is not replaced in turn.
[[noreturn]] void malformed(const QString& where, const QString& problem) {
    throw PlanError(u"计划文件格式不正确：%1 %2"_s.arg(where, problem).toStdString());
}

// Reads one object's members, naming each by its place in the plan.
class Fields {
public:
    // Keeps a reference to the JSON, which must outlive this object. The check here lets the other
    // methods look up members without asking again whether there is an object.
    Fields(const json& object, QString where) : object_(object), where_(std::move(where)) {
        if (!object_.is_object())
            malformed(where_, u"需要 JSON 对象"_s);
    }

    // Uses find because operator[] on a const object has no defined result for a missing key. The
    // reference returned points into the parsed JSON.
    const json& get(const char* key) const {
        const auto it = object_.find(key);
        if (it == object_.end())
            malformed(name(key), u"缺失"_s);
        return *it;
    }
    bool has(const char* key) const { return object_.contains(key); }
    bool is_null(const char* key) const { return get(key).is_null(); }

    QString text(const char* key, bool may_be_empty = true) const {
        const json& value = get(key);
        if (!value.is_string())
            malformed(name(key), u"需要文本"_s);
        QString text = QString::fromStdString(value.get<std::string>());
        if (!may_be_empty && text.isEmpty())
            malformed(name(key), u"不能为空"_s);
        return text;
    }
    std::optional<QString> text_or_null(const char* key) const {
        if (is_null(key))
            return std::nullopt;
        return text(key);
    }
    // The library counts signed and unsigned values as integers, but not 3.0. A value above the
    // qint64 maximum, such as 9223372036854775808, is stored unsigned and would turn negative in
    // the conversion, so it is refused first.
    qint64 integer(const char* key, qint64 least = std::numeric_limits<qint64>::min()) const {
        const json& value = get(key);
        if (!value.is_number_integer() ||
            (value.is_number_unsigned() &&
             value.get<unsigned long long>() >
                 static_cast<unsigned long long>(std::numeric_limits<qint64>::max())))
            malformed(name(key), u"需要整数"_s);
        const auto number = value.get<qint64>();
        if (number < least)
            malformed(name(key), u"不能小于 %1"_s.arg(least));
        return number;
    }
    // Accepts null or 0 to 2147483647. The range is checked on the 64-bit value, before the cast
    // could cut it.
    std::optional<int> small_or_null(const char* key) const {
        if (is_null(key))
            return std::nullopt;
        const qint64 number = integer(key, 0);
        if (number > std::numeric_limits<int>::max())
            malformed(name(key), u"超出范围"_s);
        return static_cast<int>(number);
    }
    // Whole numbers pass as well, so 12 reads as 12.0.
    std::optional<double> real_or_null(const char* key) const {
        if (is_null(key))
            return std::nullopt;
        const json& value = get(key);
        if (!value.is_number())
            malformed(name(key), u"需要数字"_s);
        return value.get<double>();
    }
    bool boolean(const char* key) const {
        const json& value = get(key);
        if (!value.is_boolean())
            malformed(name(key), u"需要 true 或 false"_s);
        return value.get<bool>();
    }
    // Gives "version" at the top level, where the place is empty, and "files[2].size" inside the
    // third file.
    QString name(const char* key) const {
        return where_.isEmpty() ? QString::fromUtf8(key) : where_ + u'.' + QString::fromUtf8(key);
    }

private:
    const json& object_;
    QString where_;
};

// Inverts start_source_key by trying each value in turn. The loop ends at None, so None has to
// stay the last enumerator for every source to be found.
StartSource start_source_of(const Fields& fields) {
    const QString key = fields.text("start_source");
    for (int i = 0; i <= static_cast<int>(StartSource::None); ++i)
        if (start_source_key(static_cast<StartSource>(i)) == key)
            return static_cast<StartSource>(i);
    malformed(fields.name("start_source"), u"不是已知的来源：%1"_s.arg(key));
}

// When "source_bytes" is present it alone decides the name; "source" then holds only the displayed
// form, which may not lead back to the file.
QString source_of(const Fields& fields) {
    if (!fields.has("source_bytes"))
        return fields.text("source", false);
    const QByteArray hex = fields.text("source_bytes", false).toLatin1();
    // fromHex skips characters that are not hex digits instead of failing, so the form is checked
    // before decoding.
    static const QRegularExpression hex_digits(u"^([0-9a-f]{2})+$"_s);
    if (!hex_digits.match(QString::fromLatin1(hex)).hasMatch())
        malformed(fields.name("source_bytes"), u"需要十六进制字节"_s);
    return decode_file_name(QByteArray::fromHex(hex));
}

// The position in the array is both the expected index and the place named in errors.
// outside_calendar keeps its default, since the plan does not carry it.
PlannedFile planned_file(const json& value, int position) {
    const Fields fields(value, u"files[%1]"_s.arg(position));
    PlannedFile file;
    if (fields.integer("index") != position)
        malformed(fields.name("index"), u"应为 %1（文件按顺序从 0 编号）"_s.arg(position));
    file.index = position;
    file.source = source_of(fields);
    file.stamp.size_bytes = fields.integer("size", 0);
    file.stamp.modified_ns = fields.integer("modified_ns");
    // Checked to be text, then dropped: modified_ns holds the exact value, and this member is only
    // its readable form. The same goes for "start_utc" below.
    fields.text("modified");
    file.duration_s = fields.real_or_null("duration");
    file.width = fields.small_or_null("width");
    file.height = fields.small_or_null("height");
    file.codec = fields.text("codec");
    file.rotation_deg = static_cast<int>(fields.integer("rotation", 0));
    // A null start is valid and leaves the file without one; text that does not parse is an error,
    // not a missing start.
    if (const std::optional<QString> start = fields.text_or_null("start")) {
        file.start = parse_plan_instant(*start);
        if (!file.start)
            malformed(fields.name("start"), u"不是有效的时间：%1"_s.arg(*start));
    }
    fields.text_or_null("start_utc");
    file.start_shown = fields.text("start_shown");
    file.start_source = start_source_of(fields);
    file.note = fields.text("note");
    file.output = fields.text("output", false);
    file.fallback = fields.text_or_null("fallback");
    const QString mode = fields.text("mode");
    const std::optional<OutputMode> known = choice_of_alias<OutputMode>(mode);
    if (!known)
        malformed(fields.name("mode"), u"应为 soft 或 burn，但得到 %1"_s.arg(mode));
    file.mode = *known;
    return file;
}

} // namespace

// Each call takes an error_code, so a file that is missing or vanishes between two calls gives
// nothing instead of an exception.
std::optional<SourceStamp> source_stamp(const QString& path) {
    std::error_code error;
    const std::filesystem::path at = native_path(path);
    if (!std::filesystem::is_regular_file(at, error))
        return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(at, error);
    if (error)
        return std::nullopt;
    const std::filesystem::file_time_type modified = std::filesystem::last_write_time(at, error);
    if (error)
        return std::nullopt;
    // The epoch of file_clock differs between standard libraries. Converting to system time makes
    // the number count from 1970 on each of them, so stamps from different machines can be
    // compared.
    const auto since_epoch = std::chrono::file_clock::to_sys(modified).time_since_epoch();
    return SourceStamp{
        static_cast<qint64>(size),
        static_cast<qint64>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count())};
}

QString stamp_time_text(qint64 modified_ns) {
    const std::chrono::sys_time<std::chrono::nanoseconds> at{std::chrono::nanoseconds(modified_ns)};
    // floor rounds towards the past, which keeps the time of day from going negative before 1970:
    // -1 ns falls on day -1 and gives 1969-12-31T23:59:59.999999999Z.
    const auto day = std::chrono::floor<std::chrono::days>(at);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss time(at - day);
    return u"%1-%2-%3T%4:%5:%6.%7Z"_s.arg(static_cast<int>(date.year()), 4, 10, QChar(u'0'))
        .arg(static_cast<unsigned>(date.month()), 2, 10, QChar(u'0'))
        .arg(static_cast<unsigned>(date.day()), 2, 10, QChar(u'0'))
        .arg(time.hours().count(), 2, 10, QChar(u'0'))
        .arg(time.minutes().count(), 2, 10, QChar(u'0'))
        .arg(time.seconds().count(), 2, 10, QChar(u'0'))
        .arg(time.subseconds().count(), 9, 10, QChar(u'0'));
}

// The zone is looked up once for all files. If it is not known, every "start_utc" becomes null,
// while parse_plan refuses such a plan.
QByteArray plan_text(const RunPlan& plan) {
    const std::optional<QTimeZone> zone = footage_zone(plan.time_zone);
    json object;
    object["format"] = PLAN_FORMAT;
    object["version"] = plan.version;
    object["program_version"] = plan.program_version.toStdString();
    object["settings"] = plan.settings;
    object["output_folder"] = plan.outdir.toStdString();
    object["overwrite"] = plan.overwrite;
    object["time_zone"] = plan.time_zone.toStdString();
    json files = json::array();
    for (const PlannedFile& file : plan.files)
        files.push_back(file_json(file, zone));
    object["files"] = std::move(files);
    // The platform is fixed instead of taken from the running system, so that line ends, and
    // therefore plan_id, do not depend on where the plan is written.
    return json_file_text(object, Platform::Other) + '\n';
}

// Format and version are checked before the other members, so a foreign file or a newer plan is
// reported as that and not as a plan with some member missing.
RunPlan parse_plan(const QByteArray& text) {
    json object;
    try {
        object = parse_json_file_text(text);
    } catch (const JsonFileError& e) {
        throw PlanError(u"计划文件无法读取：%1"_s.arg(QString::fromUtf8(e.what())).toStdString());
    }
    if (!object.is_object())
        throw PlanError("计划文件格式不正确：不是 JSON 对象");
    const Fields fields(object, QString());
    if (!fields.has("format") || !fields.get("format").is_string() ||
        fields.get("format").get<std::string>() != PLAN_FORMAT)
        throw PlanError(
            u"这不是运行计划文件（format 应为 “%1”）"_s.arg(QString::fromLatin1(PLAN_FORMAT))
                .toStdString());
    RunPlan plan;
    // Limited before the cast to int: 4294967297 would otherwise shrink to 1 and pass as a version
    // this reader knows. As 1000000 it is refused below.
    plan.version = static_cast<int>(std::min<qint64>(fields.integer("version", 1), 1'000'000));
    if (plan.version > PLAN_VERSION)
        throw PlanError(
            u"计划文件的格式版本是 %1，本程序只能读取版本 %2 及以下的计划；请用更新版本的程序运行它。"_s
                .arg(plan.version)
                .arg(PLAN_VERSION)
                .toStdString());
    plan.program_version = fields.text("program_version");
    // Only the outer shape is checked here; the members of the settings are kept as they stand.
    plan.settings = fields.get("settings");
    if (!plan.settings.is_object())
        malformed(u"settings"_s, u"需要 JSON 对象"_s);
    plan.outdir = fields.text("output_folder", false);
    plan.overwrite = fields.boolean("overwrite");
    plan.time_zone = fields.text("time_zone");
    if (!footage_zone(plan.time_zone))
        malformed(u"time_zone"_s, unknown_zone_text(plan.time_zone));
    const json& files = fields.get("files");
    if (!files.is_array())
        malformed(u"files"_s, u"需要 JSON 数组"_s);
    plan.files.reserve(files.size());
    // An empty array is accepted and gives a plan without files.
    for (std::size_t i = 0; i < files.size(); ++i)
        plan.files.push_back(planned_file(files[i], static_cast<int>(i)));
    return plan;
}

// The file is read once, and the same bytes are parsed and hashed, so the id belongs to the plan
// returned. When parsing throws, `id` is left untouched.
RunPlan read_plan(const QString& path, QString* id) {
    QByteArray text;
    try {
        text = read_bounded_file(path, PLAN_FILE_LIMIT);
    } catch (const FileReadError& e) {
        throw PlanError(e.what());
    }
    RunPlan plan = parse_plan(text);
    if (id)
        *id = plan_id(text);
    return plan;
}

QString plan_id(const QByteArray& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

// Takes microseconds and an optional offset; without one, the offset keeps its default.
std::optional<Instant> parse_plan_instant(const QString& text) {
    static const QRegularExpression form(
        u"^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})\\.(\\d{6})(?:([+-])(\\d{2}):(\\d{2}))?$"_s);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto field = [&](int n) { return match.captured(n).toInt(); };
    Instant instant{field(1), field(2), field(3), field(4), field(5), field(6), field(7), {}};
    if (match.hasCaptured(8)) {
        // "+08:00" gives 8 * 3600 = 28800, and "-03:30" gives -(10800 + 1800) = -12600. The sign
        // applies to hours and minutes together.
        const int offset = field(9) * 3600 + field(10) * 60;
        instant.utc_offset_seconds = match.captured(8) == u"-"_s ? -offset : offset;
    }
    // The pattern checks only the shape, so a month of 13 gets this far. Comparing with
    // instant_text then leaves one accepted spelling for each instant.
    if (!is_valid(instant) || instant_text(instant) != text)
        return std::nullopt;
    return instant;
}

} // namespace korvel
