/*
 * Turns the arguments of a run into a checked request, drives the processing and maps its end to
 * an exit code. With --plan, control leaves for run_plan before anything else is read. Otherwise
 * the request is built in a fixed order: options, inputs, output folder, settings snapshot,
 * checks, then the outputs that exist already. A refusal on that path is printed where it is
 * caught and comes back as an empty optional.
 */
#include "cli/plan_run.h"
#include "cli/run_request.h"
#include "cli/run_session.h"
#include "cli/settings_options.h"

#include "input/input_rules.h"

#include <QDir>

#include <optional>

using namespace Qt::StringLiterals;

namespace korvel::cli {

namespace {

// Refuses a run whose outputs exist already, unless they may be replaced; a retry leaves the
// files with an output out instead. Gives false when nothing is left to do.
bool settle_existing_outputs(Context& context, RunRequest& request, bool retry,
                             bool retry_allowed) {
    const std::vector<ExistingOutput> existing = existing_outputs(request.inputs, request.job);
    if (retry) {
        // Works by elimination: with positions 0, 1 and 2 picked and an output present for 1, the
        // retry keeps 0 and 2.
        QList<int> picked = picked_positions(request.inputs);
        for (const ExistingOutput& output : existing)
            picked.removeOne(output.position);
        if (picked.isEmpty()) {
            context.out << u"没有需要重试的文件：每个文件的输出都已存在。"_s << u'\n';
            return false;
        }
        if (!existing.empty())
            context.out << u"跳过 %1 个已有输出的文件。"_s.arg(existing.size()) << u'\n';
        request.inputs.picked = picked;
        return true;
    }
    if (!existing.empty() && !request.inputs.overwrite)
        throw RunRefused(
            (existing_outputs_text(existing) +
             (retry_allowed
                  ? u"\n\n要覆盖它们，请加 --set overwrite=1；只处理还没有输出的文件，请加 --retry-failed。"_s
                  : u"\n\n要覆盖它们，请加 --set overwrite=1。"_s))
                .toStdString());
    return true;
}

} // namespace

std::optional<RunRequest> read_run_request(Context& context, const QStringList& arguments,
                                           bool& nothing_to_do, bool retry_allowed) {
    QStringList options = arguments;
    Settings settings;
    take_settings_options(options, settings);
    const std::optional<QString> outdir = take_option(options, u"-o"_s);
    // When retry is not allowed the flag is not taken, so it is still among the options when
    // positional_args reads them.
    const bool retry = retry_allowed && take_flag(options, u"--retry-failed"_s);
    const QStringList args = positional_args(options);
    if (args.isEmpty())
        throw UsageError("run needs at least one video file or folder");

    RunRequest request;
    CollectedInputs collected;
    try {
        collected = collect_inputs(args);
    } catch (const FolderListError& e) {
        context.err << QString::fromUtf8(e.what()) << u'\n';
        return std::nullopt;
    }
    request.skipped = collected.skipped;
    if (!request.skipped.isEmpty()) {
        context.err << u"以下 %1 个输入不会被处理：\n"_s.arg(request.skipped.size());
        for (const QString& line : request.skipped)
            context.err << u"  "_s << line << u'\n';
        context.err.flush();
    }
    // Set after the --set options, so -o wins over an output folder given there. Without -o, the
    // automatic folder is derived from the first input alone.
    if (outdir)
        settings.var_outdir.set(*outdir);
    else if (const auto automatic = auto_outdir_for_source(args.first()))
        settings.var_outdir.set(*automatic);

    // The checks below and the run itself read this snapshot, not `settings`, so the output folder
    // has to be set before it is taken.
    request.job = settings.snapshot();
    try {
        // Replaces request.inputs as a whole, so the overwrite flag can be stored only afterwards,
        // and it must be there before settle_existing_outputs reads it.
        request.inputs = check_run_inputs(collected.files, request.job);
        request.inputs.overwrite = request.job.var_overwrite;
        check_txt_count(request.inputs, request.job);
        check_output_paths(request.inputs, request.job);
        if (!settle_existing_outputs(context, request, retry, retry_allowed)) {
            // Tells the caller that the empty result is a finished retry and not a refusal; the
            // other empty returns leave the flag as it was.
            nothing_to_do = true;
            return std::nullopt;
        }
    } catch (const RunRefused& e) {
        context.err << refusal_text(e) << u'\n';
        return std::nullopt;
    } catch (const SettingReadError& e) {
        context.err << QString::fromUtf8(e.what()) << u'\n';
        return std::nullopt;
    }
    return request;
}

int cmd_run(Context& context, const QStringList& arguments) {
    QStringList rest = arguments;
    if (const std::optional<QString> plan = take_option(rest, u"--plan"_s))
        return run_plan(context, rest, *plan);
    bool nothing_to_do = false;
    const std::optional<RunRequest> request = read_run_request(context, arguments, nothing_to_do);
    // A retry with nothing left to do counts as success; a refused request gives the usage code.
    if (!request)
        return nothing_to_do ? EXIT_OK : EXIT_USAGE;

    const RunEnd end = run_to_end(context, request->job, request->inputs);
    const int exit_code = end.exit_code;
    const QString outdir = QDir::toNativeSeparators(request->inputs.outdir);
    if (exit_code == 130) {
        context.err << u"处理已被用户取消。"_s << end.summary_line << u'\n';
        return exit_code;
    }
    if (exit_code != EXIT_OK)
        return exit_code;
    // The run itself succeeded here, yet inputs left out at the start still turn the exit code
    // into a failure, so a script notices them.
    if (!request->skipped.isEmpty()) {
        // Every video given was written, but not every input given was a video.
        context.err << end.summary_line
                    << u"。另有 %1 个输入未处理（见开头的列表）。"_s.arg(request->skipped.size())
                    << u'\n';
        return EXIT_FAILED;
    }
    context.out << end.summary_line << u'\n';
    context.out << u"全部处理完成！输出文件夹："_s << outdir << u'\n';
    return exit_code;
}

} // namespace korvel::cli
