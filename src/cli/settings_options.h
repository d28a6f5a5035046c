#pragma once

#include "app/settings.h"

#include <QStringList>

namespace korvel::cli {

// The name a setting goes by on the command line: the member name without "var_".
QString option_name(const SettingVar& var);

// Takes every "--set NAME=VALUE" out of args and writes it into the settings, in order.
// Booleans take true, false, 1 or 0. Throws UsageError for an unknown name or a bad boolean.
void take_settings_options(QStringList& args, Settings& settings);

} // namespace korvel::cli
