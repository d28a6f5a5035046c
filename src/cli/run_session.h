#pragma once

#include "cli/cli.h"

#include "batch/controller.h"

#include <functional>

namespace korvel::cli {

// How a run shown on the terminal ended.
struct RunEnd {
    int exit_code = EXIT_OK; // 0, 1 for failed files or an error, 130 when stopped
    QString summary_line;    // "完成 3 个，失败 0 个……" of the run's tally
};

// Why a file must not start ("" to go on); asked on its worker's thread as it starts.
using RefuseFn = std::function<QString(const FileTask& task)>;

// Runs the inputs with the fixed settings until the run ends, drawing its progress on the
// terminal; Ctrl-C, SIGTERM and SIGHUP stop it. `refuse` may keep a file from starting;
// `on_message` sees every message of the run on this thread, after the terminal has.
RunEnd run_to_end(Context& context, const JobSettings& job, const RunInputs& inputs,
                  RefuseFn refuse = {},
                  const std::function<void(const ProgressMessage&)>& on_message = {});

// A refused run's text for the terminal: an output folder that is a link or another user's says how
// to use it all the same.
QString refusal_text(const RunRefused& refused);

} // namespace korvel::cli
