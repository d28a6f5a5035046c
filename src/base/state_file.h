#pragma once

#include "base/file_system.h"
#include "base/platform.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <functional>

namespace korvel {

// Everything the state file's location depends on, so that every system's form can be tested on
// any host.
struct StateLocation {
    Platform platform = Platform::Other;
    EnvLookup getenv;
    QString home;        // the user's home folder; "" when unknown
    QString program_dir; // absolute folder of the running program, the fallback
    std::function<bool(const QString& folder)> make_folders; // creates it and missing parents
};

// Names the folder that holds the state file (and the presets beside it) in place of the usual
// per-user one: for tests, and for a portable setup.
inline constexpr char STATE_DIR_VARIABLE[] = "KORVEL_STATE_DIR";

StateLocation system_state_location();

// The per-user state file "state.json", computed anew on every call: on Windows under %APPDATA%
// (else the home folder)\Ambrix\Lumacord, on macOS under ~/Library/Application
// Support/Ambrix/Lumacord, elsewhere under ~/.config/ambrix/lumacord. The folder is created; when
// that fails, or no folder is known, the file lies beside the program instead.
QString state_file_path(const StateLocation& location);

// The state record; empty when the file is missing, unreadable, no JSON or no object.
nlohmann::ordered_json load_state(const StateLocation& location);

// Writes the record whole (save_file_whole: never through a link), readable by this user only.
// Failures are ignored: the state is a convenience.
void save_state(const StateLocation& location, const nlohmann::ordered_json& record);

// Notes the name of the preset applied last, keeping every other key of the record.
void record_last_preset(const StateLocation& location, const QString& name);

} // namespace korvel
