#pragma once

#include "base/settings.h"
#include "batch/file_facts.h"
#include "batch/run_checks.h"
#include "batch/run_plan.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace korvel {

// Every file's start as a plan gives it, and the footage zone it was read in (the settings' or
// this system's).
struct PlannedStarts {
    std::vector<StartRow> rows; // by position in `inputs.files`
    QString time_zone;
};

// The starts of make_run_plan alone: they need no file's size and time. Throws RunRefused or
// SettingReadError for settings that cannot be read.
PlannedStarts plan_run_starts(const RunInputs& inputs, const JobSettings& settings,
                              const std::vector<ReadFile>& read);

// The plan of a checked run: every file of `inputs` as `read` read it once (in the same order),
// each start as the settings give it (or as typed for it: `inputs.manual_starts`), each output's
// path. `record` is the settings' preset record.
// Throws PlanError for a file whose size and time cannot be read, RunRefused or SettingReadError
// for settings that cannot be read. A file whose clock leaves the calendar is marked in its entry.
RunPlan make_run_plan(const RunInputs& inputs, const JobSettings& settings,
                      const std::vector<ReadFile>& read, nlohmann::ordered_json record);

// The settings a run of the plan reads: the plan's record (applied by the caller, who knows the
// record's form) with the plan's output folder, overwrite and footage zone.
void apply_plan_run_settings(const RunPlan& plan, JobSettings& settings);

// The run of a plan: every file of it (their order sets the folders), each with the plan's start
// and length; the files picked are the caller's choice.
RunInputs plan_inputs(const RunPlan& plan);

} // namespace korvel
