/*
 * Makes a plan of a run and reports how far a plan has got. cmd_plan resolves the inputs to
 * absolute paths, probes the files with several readers, fixes the decisions in a RunPlan and
 * prints it; cmd_plan_status reads such a plan back and merges the shard reports found in its
 * output folder. Standard output carries just the result, so it can be redirected to a file, while
 * warnings and problems go to the error stream.
 */
#include "cli/cli.h"
#include "cli/run_request.h"

#include "batch/plan_making.h"
#include "batch/shard_report.h"
#include "input/file_names.h"
#include "presets/param_config.h"
#include "timetext/instant.h"

#include <QThread>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel::cli {

namespace {

// Reading a file is mostly waiting for the disk: a few at once, however many cores.
constexpr int MAX_READERS = 8;

// The settings' preset record, without the time it was made: the same settings give the same
// plan.
nlohmann::ordered_json settings_record(const JobSettings& job) {
    Settings settings;
    settings.assign(job);
    nlohmann::ordered_json record = collect_param_config(settings, QString());
    record.erase("saved_at");
    return record;
}

// The files a run of the plan will refuse or fail, named now rather than on the cluster.
void warn_of_unusable_files(Context& context, const RunPlan& plan) {
    // Each file gets at most one warning, the first that applies: without a codec it is no
    // readable video, so its start and calendar range are not looked at. The warnings leave the
    // plan and the exit code as they are.
    for (const PlannedFile& file : plan.files) {
        if (file.codec.isEmpty())
            context.err << u"警告：不是可读的视频，运行时会失败：%1"_s.arg(
                               display_path(file.source))
                        << u'\n';
        else if (!file.start)
            context.err << u"警告：找不到起始时间，运行时会被拒绝：%1"_s.arg(
                               display_path(file.source))
                        << u'\n';
        else if (file.outside_calendar)
            context.err << u"警告：计时超出可表示的范围（公元 1 年至 9999 年），运行时会失败：%1"_s
                               .arg(display_path(file.source))
                        << u'\n';
    }
}

// A plan is run from other folders and machines: its paths do not depend on where it was made.
void make_absolute(RunInputs& inputs) {
    for (QString& file : inputs.files)
        file = absolute_file_name(file);
    inputs.outdir = absolute_file_name(inputs.outdir);
}

} // namespace

int cmd_plan(Context& context, const QStringList& arguments) {
    if (arguments.contains(u"--retry-failed"_s))
        throw UsageError("plan takes no --retry-failed; run --plan skips the files done already");
    bool nothing_to_do = false;
    std::optional<RunRequest> request = read_run_request(context, arguments, nothing_to_do, false);
    if (!request)
        return EXIT_USAGE;
    // Done before the files are read, so that the probe results and the plan are built from the
    // same absolute paths.
    make_absolute(request->inputs);

    const ToolPair tools = find_ffmpeg(system_tool_search(context.location));
    // Keeps the count between 1 and MAX_READERS: 4 threads give 4 readers, 64 give 8.
    const int readers = std::clamp(QThread::idealThreadCount(), 1, MAX_READERS);
    const std::vector<ReadFile> read = read_files(tools.ffprobe, request->inputs.files, readers);
    RunPlan plan;
    // The plan is complete before any of it is printed, so a failure here leaves standard output
    // empty.
    try {
        plan = make_run_plan(request->inputs, request->job, read, settings_record(request->job));
    } catch (const std::exception& e) {
        context.err << QString::fromUtf8(e.what()) << u'\n';
        return EXIT_USAGE;
    }
    context.out << QString::fromUtf8(plan_text(plan));
    // Flushed first, so that the whole plan is out before the warnings about it appear.
    context.out.flush();
    warn_of_unusable_files(context, plan);
    // Skipped inputs do not hold the plan back: it is printed for the rest, and exit code 1 tells
    // a script that something was left out.
    return request->skipped.isEmpty() ? EXIT_OK : EXIT_FAILED;
}

int cmd_plan_status(Context& context, const QStringList& arguments) {
    QStringList options = arguments;
    const bool json = take_flag(options, u"--json"_s);
    const QStringList args = positional_args(options);
    if (args.size() != 1)
        throw UsageError("plan-status needs one plan file");
    QString id;
    RunPlan plan;
    try {
        // Also gives the plan's id, which read_shard_reports() needs along with the output folder
        // to find the reports of this plan.
        plan = read_plan(args.first(), &id);
    } catch (const PlanError& e) {
        context.err << QString::fromUtf8(e.what()) << u'\n';
        return EXIT_USAGE;
    }
    const MergedReports reports = read_shard_reports(plan.outdir, id);
    // Problems with reports are shown but do not set the exit code; that depends on the state of
    // the files alone.
    for (const QString& problem : reports.problems)
        context.err << problem << u'\n';
    bool left = false;
    for (const PlanFileStatus& status : plan_status(plan, reports)) {
        const bool done = status.state == PlanFileState::Done;
        // Any state but Done counts as left, failed and refused included, and this is tracked in
        // both output forms. With --json the done files are printed too; the plain list leaves
        // them out, so empty output means nothing is left.
        left = left || !done;
        if (json) {
            nlohmann::ordered_json object;
            object["index"] = status.index;
            object["source"] = status.source.toStdString();
            object["output"] = status.output.toStdString();
            object["state"] = plan_file_state_key(status.state).toStdString();
            object["reason"] = status.reason.toStdString();
            context.out << json_line(object) << u'\n';
        } else if (!done) {
            context.out << status.source << u'\n';
        }
    }
    return left ? EXIT_FAILED : EXIT_OK;
}

} // namespace korvel::cli
