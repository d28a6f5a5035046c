/*
 * Turns a checked run and the one reading of its files into a plan, and a plan back into a run.
 * Planning settles the footage zone and the starts first, then walks the files by position,
 * joining each reading with its start and its output paths. On the way back the planned starts
 * return as typed ones and the zone returns as a setting, so the run keeps the times the plan
 * holds. One position indexes the files, the readings and the start rows, so their order must
 * agree.
 */
#include "batch/plan_making.h"

#include "base/job_options.h"
#include "batch/output_plan.h"
#include "input/file_names.h"
#include "timetext/stamp_text.h"
#include "timetext/start_times.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// The zone the settings name, or this system's: another machine must read the same one.
QString resolved_zone(const JobSettings& settings) {
    QString named = settings.var_time_zone.trimmed();
    // A name of blanks alone counts as none.
    if (!named.isEmpty())
        return named;
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

} // namespace

PlannedStarts plan_run_starts(const RunInputs& inputs, const JobSettings& settings,
                              const std::vector<ReadFile>& read) {
    PlannedStarts planned;
    planned.time_zone = resolved_zone(settings);
    StartPlanInputs starts = read_start_plan(settings);
    starts.manual = inputs.manual_starts;
    // The rules take the zone the plan records, so the starts and the recorded name agree; a name
    // that gives no zone leaves the rules as the settings set them.
    if (const std::optional<QTimeZone> zone = footage_zone(planned.time_zone))
        starts.rules.zone = *zone;
    std::vector<FileFacts> facts;
    facts.reserve(read.size());
    for (const ReadFile& file : read)
        facts.push_back(file.facts);
    planned.rows = plan_starts(facts, starts);
    return planned;
}

RunPlan make_run_plan(const RunInputs& inputs, const JobSettings& settings,
                      const std::vector<ReadFile>& read, nlohmann::ordered_json record) {
    PlannedStarts starts = plan_run_starts(inputs, settings, read);
    RunPlan plan;
    plan.program_version = QStringLiteral(KORVEL_VERSION);
    plan.settings = std::move(record);
    plan.outdir = inputs.outdir;
    plan.overwrite = inputs.overwrite;
    plan.time_zone = std::move(starts.time_zone);
    const std::vector<StartRow>& rows = starts.rows;
    const OutputOptions output = read_output_options(settings);
    const TextOptions text = read_text_options(settings);
    // Taken from the whole list, since mirrored folders depend on every file and not just the one
    // being planned.
    const SourceFolders folders = run_source_folders(inputs.files);

    plan.files.reserve(read.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        const QString& source = inputs.files[static_cast<qsizetype>(i)];
        const ProbeInfo& info = *read[i].probed;
        const std::optional<SourceStamp> stamp = source_stamp(source);
        // One file without a stamp ends the planning: no partial plan is returned.
        if (!stamp)
            throw PlanError(
                u"无法读取文件的大小和修改时间：%1"_s.arg(display_path(source)).toStdString());
        PlannedFile file;
        // Counts from 0 here, while FileTask::index counts from 1.
        file.index = static_cast<int>(i);
        file.source = source;
        file.stamp = *stamp;
        file.duration_s = info.duration;
        file.width = info.width;
        file.height = info.height;
        file.codec = info.codec;
        file.rotation_deg = info.rotation_deg;
        file.start = rows[i].start;
        file.start_shown = rows[i].start ? build_timestamp_text(*rows[i].start, text) : QString();
        file.start_source = rows[i].source;
        file.note = rows[i].note;
        file.outside_calendar = rows[i].outside_calendar;
        const OutputPaths paths = plan_output_paths(source, inputs.outdir, folders, output);
        file.output = paths.primary;
        file.fallback = paths.fallback;
        file.mode = output.mode;
        plan.files.push_back(std::move(file));
    }
    return plan;
}

RunInputs plan_inputs(const RunPlan& plan) {
    RunInputs inputs;
    for (const PlannedFile& file : plan.files) {
        inputs.files << file.source;
        // A file without a start still adds its empty entry, which keeps the later files at their
        // own positions.
        inputs.manual_starts.push_back(file.start);
        inputs.durations_s.push_back(file.duration_s);
    }
    inputs.outdir = plan.outdir;
    inputs.overwrite = plan.overwrite;
    inputs.planned = true;
    return inputs;
}

// Fixes the zone by name: a plan made with a blank zone under Asia/Tokyo stores that name, and
// resolved_zone then returns it on a machine set to another zone.
void apply_plan_run_settings(const RunPlan& plan, JobSettings& settings) {
    settings.var_outdir = plan.outdir;
    settings.var_overwrite = plan.overwrite;
    settings.var_time_zone = plan.time_zone;
}

} // namespace korvel
