/*
 * Stores the settings of the last session, with the output folder and window place, as one JSON
 * record and reads them back. Saving is split in two: collect_last_settings builds the record and
 * save_last_settings writes it. Loading reads the file and hands the record to
 * apply_last_settings, which changes the caller's Settings in place. A file that cannot be used is
 * reported in `unreadable`, while a bad section is listed in `dropped` and the others still apply.
 */
#include "presets/last_settings.h"

#include "base/json_text.h"
#include "presets/param_config.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using json = nlohmann::ordered_json;

namespace korvel {

namespace {

constexpr int LAST_SETTINGS_VERSION = 1;

QString problem(const char* key, const QString& expected, const json& value) {
    // The three texts go into one arg() call, so a "%1" inside the previewed value is not taken
    // for a placeholder.
    return u"%1 %2，但得到 %3"_s.arg(QString::fromUtf8(key), expected, json_value_preview(value));
}

std::optional<int> whole_number(const json& holder, const char* key) {
    const auto it = holder.find(key);
    // A number written as 100.0 is a float in JSON terms and is refused, as is a missing key.
    if (it == holder.end() || !it->is_number_integer())
        return std::nullopt;
    const long long value = it->get<long long>();
    // The bound keeps the cast to int lossless and leaves room for QRect's edge sums: 1000000 +
    // 1000000 - 1 still fits an int.
    if (value < -1'000'000 || value > 1'000'000)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<WindowPlace> window_place(const json& value) {
    if (!value.is_object())
        return std::nullopt;
    const std::optional<int> x = whole_number(value, "x");
    const std::optional<int> y = whole_number(value, "y");
    const std::optional<int> width = whole_number(value, "width");
    const std::optional<int> height = whole_number(value, "height");
    // Negative x and y are allowed, since a window can lie left of or above the main screen; an
    // empty size is not.
    if (!x || !y || !width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    const auto maximized = value.find("maximized");
    // A missing or non-boolean "maximized" counts as false and does not cost the window its place.
    return WindowPlace{QRect(*x, *y, *width, *height), maximized != value.end() &&
                                                           maximized->is_boolean() &&
                                                           maximized->get<bool>()};
}

} // namespace

QString last_settings_path(const StateLocation& location) {
    // The file lies in the same folder as the state file, so it moves along with it.
    return path_join(location.platform, path_dirname(location.platform, state_file_path(location)),
                     u"last_settings.json"_s);
}

json collect_last_settings(const Settings& settings, const SessionExtras& extras) {
    json record = json::object();
    record["version"] = LAST_SETTINGS_VERSION;
    record["settings"] =
        collect_param_config(settings, local_time_now_text(), RecordScope::Session);
    // An absent value leaves its key out, which apply_last_settings reads as nothing to restore,
    // not as a problem.
    if (extras.outdir)
        record["outdir"] = extras.outdir->toStdString();
    if (extras.window) {
        const QRect& place = extras.window->place;
        record["window"] = {{"x", place.x()},
                            {"y", place.y()},
                            {"width", place.width()},
                            {"height", place.height()},
                            {"maximized", extras.window->maximized}};
    }
    return record;
}

void save_last_settings(const StateLocation& location, const json& record) {
    save_json_file(last_settings_path(location), record, location.platform);
}

LastSettingsRead apply_last_settings(const json& record, Settings& settings) {
    LastSettingsRead read;
    if (!record.is_object()) {
        read.unreadable = QString::fromUtf16(PRESET_NOT_AN_OBJECT);
        return read;
    }
    if (const auto it = record.find("settings"); it != record.end()) {
        // This assigns `dropped`, while the later sections append to it, so it must stay first or
        // their messages would be lost.
        if (it->is_object())
            read.dropped = apply_session_record(*it, settings);
        else
            read.dropped << problem("settings", u"需要 JSON 对象"_s, *it);
    }
    if (const auto it = record.find("outdir"); it != record.end()) {
        if (it->is_string() && !it->get_ref<const std::string&>().empty())
            read.extras.outdir = QString::fromStdString(it->get<std::string>());
        else
            read.dropped << problem("outdir", u"需要文件夹路径"_s, *it);
    }
    if (const auto it = record.find("window"); it != record.end()) {
        read.extras.window = window_place(*it);
        if (!read.extras.window)
            read.dropped << problem("window", u"需要窗口的位置和大小"_s, *it);
    }
    return read;
}

LastSettingsRead load_last_settings(const StateLocation& location, Settings& settings) {
    const QString path = last_settings_path(location);
    // A link to nowhere counts as a file, so that it is named rather than passed over.
    const QFileInfo info(path);
    // No file, as on a first run, is no error: the result is empty and the settings stay as they
    // were.
    if (!info.exists() && !info.isSymLink())
        return {};
    json record;
    try {
        record = read_json_file(path, LAST_SETTINGS_LIMIT);
    } catch (const JsonFileError& e) {
        // The settings are still untouched here, because they are applied only after the whole
        // file has been read.
        LastSettingsRead read;
        read.unreadable = QString::fromUtf8(e.what());
        return read;
    }
    return apply_last_settings(record, settings);
}

} // namespace korvel
