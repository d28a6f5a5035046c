#pragma once

#include "base/settings.h"

#include <QStringList>

namespace korvel {
class PresetStore;
}

namespace korvel::cli {

// The name a setting goes by on the command line and in its help: the setting's public key.
QString option_name(const SettingVar& var);

// Takes every "--preset FILE_OR_NAME" and "--set NAME=VALUE" out of args. The presets are applied
// first, in their order, then the --set writes, in theirs. A preset is the path of a preset file
// or the name of a preset in the store. Booleans take true, false, 1 or 0; the choice settings
// their labels or the labels' short ASCII aliases ("mode=chain", "output_mode=soft"). Throws
// UsageError for an unknown name, a value outside a boolean's or a choice's values, or a preset
// that is missing or cannot be applied.
void take_settings_options(QStringList& args, Settings& settings);

// The SETTINGS part of a command's help: how to give them, and every setting with its values and
// default.
QString settings_help();
void take_settings_options(QStringList& args, Settings& settings, const PresetStore& store);

} // namespace korvel::cli
