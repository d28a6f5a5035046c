#pragma once

#include "base/settings.h"
#include "base/state_file.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace korvel {

// Where the window stood in its normal state: the outer top-left corner and the inner size.
struct WindowPlace {
    QRect place;
    bool maximized = false;
};

// What the window keeps from one start to the next beside the settings.
struct SessionExtras {
    // The output folder the user chose; none while it follows the inputs.
    std::optional<QString> outdir;
    std::optional<WindowPlace> window;
};

// What reading the last settings gave.
struct LastSettingsRead {
    SessionExtras extras;
    // Why the file as a whole was ignored; "" when it was read or there was none.
    QString unreadable;
    // The values left out, each naming its key and why.
    QStringList dropped;
};

// The file "last_settings.json" beside the state file.
QString last_settings_path(const StateLocation& location);

// The record of the last settings: every setting as a session record (see collect_param_config)
// under "settings", then the chosen output folder and the window's place.
nlohmann::ordered_json collect_last_settings(const Settings& settings, const SessionExtras& extras);

// Writes the record through a temporary file renamed into place; throws JsonFileError.
void save_last_settings(const StateLocation& location, const nlohmann::ordered_json& record);

// Writes a record's settings into the settings, each value checked as a preset's is (and a choice
// against its labels); a value that does not pass keeps its setting as it is.
LastSettingsRead apply_last_settings(const nlohmann::ordered_json& record, Settings& settings);

// Reads the file, a regular file of at most LAST_SETTINGS_LIMIT, and applies it. A missing file
// reads as nothing; a damaged one leaves every setting as it is and says why.
LastSettingsRead load_last_settings(const StateLocation& location, Settings& settings);

} // namespace korvel
