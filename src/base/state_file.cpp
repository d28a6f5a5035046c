/*
 * Finds the per-user place of a small JSON record and reads, replaces or updates it there. Loading
 * and saving both ask state_file_path for the place, and nothing is cached between calls, so a
 * changed environment takes effect at the next one. Updating a key is a load, a change in memory
 * and a save of the whole record.
 */
#include "base/state_file.h"

#include "base/file_system.h"
#include "base/json_text.h"
#include "base/safe_save.h"

#include <QCoreApplication>
#include <QDir>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// An override is used as it stands, with no names appended; an empty one counts as unset.
QString state_folder(const StateLocation& location) {
    QString override_dir = location.getenv(STATE_DIR_VARIABLE);
    if (!override_dir.isEmpty())
        return override_dir;
    QString base;
    QStringList names;
    switch (location.platform) {
    case Platform::Windows:
        base = location.getenv("APPDATA");
        if (base.isEmpty())
            base = location.home;
        names = {u"Ambrix"_s, u"Lumacord"_s};
        break;
    case Platform::MacOS:
        base = location.home;
        names = {u"Library"_s, u"Application Support"_s, u"Ambrix"_s, u"Lumacord"_s};
        break;
    case Platform::Other:
        base = location.home;
        names = {u".config"_s, u"ambrix"_s, u"lumacord"_s};
        break;
    }
    // The empty result sends state_file_path to the program's folder.
    if (base.isEmpty())
        return {};
    // On Platform::Other, home "/home/u" grows to "/home/u/.config/ambrix/lumacord".
    for (const QString& name : names)
        base = path_join(location.platform, base, name);
    return base;
}

} // namespace

StateLocation system_state_location() {
    StateLocation location;
    location.platform = host_platform();
    location.getenv = system_environment();
    location.home = QDir::homePath();
    // Qt knows the program's folder only once an application object exists.
    location.program_dir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    location.make_folders = [](const QString& folder) { return QDir().mkpath(folder); };
    return location;
}

QString state_file_path(const StateLocation& location) {
    const QString folder = state_folder(location);
    // The order matters: make_folders is never asked for an empty name. mkpath also succeeds when
    // the folder already exists.
    if (!folder.isEmpty() && location.make_folders(folder))
        return path_join(location.platform, folder, u"state.json"_s);
    return path_join(location.platform, location.program_dir, u"state.json"_s);
}

nlohmann::ordered_json load_state(const StateLocation& location) {
    try {
        nlohmann::ordered_json record = read_json_file(state_file_path(location), STATE_FILE_LIMIT);
        if (record.is_object())
            return record;
    } catch (const JsonFileError&) {
        // A missing or damaged state file counts as no state.
    }
    return nlohmann::ordered_json::object();
}

void save_state(const StateLocation& location, const nlohmann::ordered_json& record) {
    const QString path = state_file_path(location);
    // Needed for the fallback folder, which state_file_path does not create.
    location.make_folders(path_dirname(location.platform, path));
    save_file_whole(path, json_file_text(record, location.platform), SaveAccess::Private);
}

void record_last_preset(const StateLocation& location, const QString& name) {
    nlohmann::ordered_json record = load_state(location);
    // load_state returns an object even on failure, so indexing by key adds or overwrites and
    // cannot throw a type error.
    record["last_preset"] = name.toStdString();
    save_state(location, record);
}

} // namespace korvel
