#pragma once

#include "cli/cli.h"

namespace korvel::cli {

// `run --plan PLAN [--shard K/N | --files A-B] [--shards N]`: runs the plan's files that the
// options or the scheduler's environment select, as the plan fixed them, and keeps the shard's
// report beside the outputs. `arguments` are the run's arguments without --plan.
int run_plan(Context& context, const QStringList& arguments, const QString& plan_path);

} // namespace korvel::cli
