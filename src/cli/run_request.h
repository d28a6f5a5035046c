#pragma once

#include "cli/cli.h"

#include "batch/run_checks.h"

#include <optional>

namespace korvel::cli {

// The checked inputs of a run, the settings every video gets, and the inputs left out.
struct RunRequest {
    RunInputs inputs;
    JobSettings job;
    QStringList skipped;
};

// Reads the settings, the output folder and the inputs from the command line and checks them;
// nothing when they are refused, the reason written to standard error, or when a retry finds
// nothing to do (`nothing_to_do`). Without `retry_allowed`, --retry-failed is no option and the
// refusal of existing outputs does not offer it.
std::optional<RunRequest> read_run_request(Context& context, const QStringList& arguments,
                                           bool& nothing_to_do, bool retry_allowed = true);

} // namespace korvel::cli
