#pragma once

#include "base/settings.h"
#include "timetext/file_clock.h"
#include "timetext/instant.h"

#include <QString>

#include <optional>

namespace korvel {

// What the settings give the table's start plan: its inputs, or why a setting does not read.
struct TablePlanInputs {
    std::optional<StartPlanInputs> inputs;
    QString problem; // the user's text, naming the setting; "" when the inputs are there
};

// Reads the settings that set the starts (the mode; the start and gap of the chain; the start of
// the fixed mode; the TXT file of the TXT mode; the file-time rules), each only where its mode
// uses it, with the texts a run's checks give.
TablePlanInputs table_plan_inputs(const JobSettings& settings);

// "2024-05-13 08:30:00", with ".250" when there are milliseconds and " +08:00" when the instant
// carries an offset.
QString table_instant_text(const Instant& instant);
// "00:01:05", with ".5" for the tenths of a second when there are any.
QString table_duration_text(double seconds);
// "00:05:00" (tenths as for a duration); a negative gap is an overlap: "重叠 00:00:12".
QString table_gap_text(long long gap_us);

} // namespace korvel
