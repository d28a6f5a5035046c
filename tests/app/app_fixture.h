#pragma once

#include "base/state_file.h"

#include <QString>

namespace korvel::test {

// The state file and the presets in `folder`, as KORVEL_STATE_DIR names it.
inline StateLocation state_location_in(const QString& folder) {
    StateLocation location = system_state_location();
    location.getenv = [folder](const char* name) {
        return QByteArray(name) == STATE_DIR_VARIABLE ? folder : QString();
    };
    return location;
}

} // namespace korvel::test
