/*
 * Runs one shard of a saved plan and keeps a report of what became of its files. run_plan reads
 * the plan, chooses the shard and lays this machine's local settings over the planned ones;
 * PlanShard then sorts the shard's files into finished, refused and still to do. The last group
 * goes to run_to_end with two callbacks: refusal, asked by the workers before a file starts, and
 * on_message, which books results on the main thread. The two share the set of refused files under
 * a lock. The plan must outlive the PlanShard, which holds a reference to it.
 */
#include "cli/plan_run.h"
#include "cli/run_session.h"
#include "cli/settings_options.h"

#include "base/json_text.h"
#include "batch/plan_making.h"
#include "batch/shard_choice.h"
#include "batch/shard_report.h"
#include "input/file_names.h"
#include "presets/param_config.h"
#include "timetext/stamp_text.h"

#include <QDir>

#include <mutex>
#include <set>

using namespace Qt::StringLiterals;

namespace korvel::cli {

namespace {

// The settings that only say how this machine runs; every other setting is fixed by the plan.
const QStringList machine_local_keys{u"parallel"_s, u"continue_on_error"_s,
                                     u"output_folder_shared"_s, u"memory_share_percent"_s};

// Takes the machine-local --set options into `settings`; any other setting, preset, output
// folder or input would make the outputs differ from the plan's and is refused.
void take_local_settings(QStringList& options, Settings& settings) {
    // Accepted assignments are moved to a list of their own, so that whatever is left in `options`
    // afterwards can be refused as a whole.
    QStringList local;
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QString& arg = options[i];
        // Stays empty for a --set at the very end with no value; the empty key is not in the list
        // of local ones, so that is refused too.
        QString assignment;
        if (arg == u"--set"_s && i + 1 < options.size())
            assignment = options[i + 1];
        else if (arg.startsWith(u"--set="_s))
            assignment = arg.mid(6);
        else
            continue;
        if (!machine_local_keys.contains(assignment.section(u'=', 0, 0).trimmed()))
            throw UsageError(
                u"--plan fixes every setting that changes the outputs; only --set parallel=N, "
                "--set continue_on_error=1, --set output_folder_shared=1 and "
                "--set memory_share_percent=N may be given with "
                "it, not '%1'"_s.arg(assignment)
                    .toStdString());
        local << u"--set"_s << assignment;
        // `arg` refers into the list, so it may be compared here, before the removal, but not used
        // after it. The step back makes the loop look at the element that moved into this place:
        // removing two at i = 0 leaves the next argument at 0.
        options.remove(i, arg == u"--set"_s ? 2 : 1);
        --i;
    }
    take_settings_options(local, settings);
    // A bare "--" is the one leftover allowed. The shard options must have been taken out before
    // this function is called, or they would be refused here.
    for (const QString& arg : options)
        if (arg != u"--"_s)
            throw UsageError(u"--plan fixes the inputs, the output folder and the settings; '%1' "
                             "cannot be given with it"_s.arg(arg)
                                 .toStdString());
}

ShardOptions take_shard_options(QStringList& options) {
    ShardOptions shard;
    shard.shard = take_option(options, u"--shard"_s);
    shard.files = take_option(options, u"--files"_s);
    shard.shards = take_option(options, u"--shards"_s);
    return shard;
}

// The settings every file of the plan gets: the plan's, with this machine's local ones. A stamp
// format that cannot be read would fail every file: it is refused with the plan's other unusable
// settings (PresetFormatError).
JobSettings plan_settings(const RunPlan& plan, const Settings& local) {
    Settings settings;
    apply_param_config(plan.settings, settings);
    // The local values are copied even when no --set gave them, so this machine's defaults replace
    // what the plan holds for these four. A key added to machine_local_keys needs a copy here as
    // well, or it would be accepted without effect.
    settings.var_parallel.set_value(local.var_parallel.value());
    settings.var_continue_on_error.set_value(local.var_continue_on_error.value());
    settings.var_output_folder_shared.set_value(local.var_output_folder_shared.value());
    settings.var_memory_share_percent.set_value(local.var_memory_share_percent.value());
    JobSettings job = settings.snapshot();
    apply_plan_run_settings(plan, job);
    try {
        // The composer is built and thrown away at once; only the exceptions from reading the
        // options and the format matter here.
        StampComposer{read_text_options(job)};
    } catch (const FormatError& e) {
        throw PresetFormatError(e.what());
    } catch (const SettingReadError& e) {
        throw PresetFormatError(e.what());
    }
    return job;
}

// One shard's run of a plan: which files it takes, the check before each file starts, and its
// report, kept up to date after every file.
class PlanShard {
public:
    PlanShard(Context& context, const RunPlan& plan, const QString& id, const ShardChoice& choice)
        : context_(context), plan_(plan),
          report_(shard_report_path(plan.outdir, id, choice.label()), id, choice.label()) {
        // Reports of earlier runs under the same plan id decide what can be skipped; a problem in
        // reading them is printed and does not stop the run.
        const MergedReports reports = read_shard_reports(plan.outdir, id);
        for (const QString& problem : reports.problems)
            context_.err << problem << u'\n';
        for (const PlannedFile& file : plan.files) {
            if (!choice.selects(file.index))
                continue;
            const auto known = reports.files.find(file.index);
            // Being recorded as done is not enough: done_doubt must also find nothing against the
            // file, otherwise it is handled like one that has not been done.
            if (known != reports.files.end() && known->second.state == PlanFileState::Done &&
                done_doubt(plan, file, known->second).isEmpty()) {
                context_.out << u"跳过（已完成，输出仍在）："_s << display_path(file.source)
                             << u'\n';
                // The earlier record is carried into this shard's report, so a skipped file is
                // still listed there as done.
                report_.record(known->second);
                ++skipped_;
            } else if (!file.start) {
                const QString reason =
                    u"计划中没有这个文件的起始时间：%1"_s.arg(display_path(file.source));
                context_.err << reason << u'\n';
                // The file never enters picked_, so the run will not see it; the record and
                // refused_any_ are what make the command fail in the end.
                record(file.index, PlanFileState::Refused, reason);
            } else {
                picked_ << file.index;
            }
        }
        context_.out.flush();
        // Saved before the run starts, so skipped and refused files are on record even if nothing
        // is left to process.
        save();
    }

    const QList<int>& picked() const { return picked_; }
    int skipped() const { return skipped_; }
    bool any_refused() const { return refused_any_; }
    bool report_failed() const { return save_failed_; }

    RunInputs inputs() const {
        RunInputs inputs = plan_inputs(plan_);
        inputs.picked = picked_;
        return inputs;
    }

    // Called by the workers before a file starts.
    QString refusal(const FileTask& task) {
        // Task indexes count from 1 within this run's picks, while the plan has its own indexes.
        // With picked_ = [2, 5, 8], task 2 means index 5, that is plan_.files[5].
        const PlannedFile& file = plan_.files[static_cast<std::size_t>(position(task.index))];
        QString reason;
        // Looked up when the file is about to start, since the source may have changed or gone
        // after the plan was made or while earlier files were running.
        const std::optional<SourceStamp> now = source_stamp(task.source);
        if (!now)
            reason = u"源文件已不存在或无法读取，未处理：%1"_s.arg(display_path(file.source));
        else if (*now != file.stamp)
            reason = u"源文件在制定计划之后已改变（大小或修改时间不同），未处理：%1"_s.arg(
                display_path(file.source));
        else if (!plan_.overwrite && QFileInfo::exists(file.output))
            reason = u"输出文件已存在，未覆盖：%1"_s.arg(QDir::toNativeSeparators(file.output));
        if (!reason.isEmpty()) {
            // The index goes in before the reason is returned, so on_message finds it when the
            // resulting failure arrives and can tell a refusal from a failed run. An empty reason
            // means the file may start.
            const std::lock_guard lock(refused_lock_);
            refused_.insert(file.index);
        }
        return reason;
    }

    // Called on the main thread with every message of the run.
    void on_message(const ProgressMessage& message) {
        // The check for an index above 0 matters: QList::value gives 0 for a place outside the
        // list, so index 0 would be booked on the plan's file 0.
        if (const auto* done = std::get_if<FileDone>(&message); done && done->index > 0) {
            record(position(done->index), PlanFileState::Done, QString());
            save();
        } else if (const auto* failed = std::get_if<FileFailed>(&message);
                   failed && failed->index > 0) {
            const int index = position(failed->index);
            bool refused = false;
            {
                // The lock covers just the lookup; workers need not wait while the report is
                // written to disk.
                const std::lock_guard lock(refused_lock_);
                refused = refused_.contains(index);
            }
            record(index, refused ? PlanFileState::Refused : PlanFileState::Failed, failed->reason);
            save();
        }
    }

private:
    int position(int task_index) const { return picked_.value(task_index - 1); }

    void record(int index, PlanFileState state, const QString& reason) {
        const PlannedFile& file = plan_.files[static_cast<std::size_t>(index)];
        // A soft output whose mux failed went to the burn-in name.
        QString output = file.output;
        // The fallback name is recorded only if the planned output is not in place and the
        // fallback is.
        if (state == PlanFileState::Done && !output_in_place(output) && file.fallback &&
            output_in_place(*file.fallback))
            output = *file.fallback;
        refused_any_ = refused_any_ || state == PlanFileState::Refused;
        report_.record({index, display_path(file.source), output, state, reason, std::nullopt});
    }

    void save() {
        try {
            report_.save();
        } catch (const JsonFileError& e) {
            // A failed write is announced once and the run goes on. The flag stays set even if a
            // later save succeeds, so the command still ends with a failure code.
            if (!save_failed_)
                context_.err << u"无法写入分片报告："_s << QString::fromUtf8(e.what()) << u'\n';
            save_failed_ = true;
        }
    }

    Context& context_;
    const RunPlan& plan_;
    ShardReport report_;
    // Filled in the constructor and not changed afterwards, which is why the workers can read it
    // through position() without a lock.
    QList<int> picked_; // the plan's indexes this run processes, rising
    int skipped_ = 0;
    bool refused_any_ = false;
    bool save_failed_ = false;
    std::mutex refused_lock_;
    // Plan indexes, not task indexes. Workers insert and the main thread looks up, both under
    // refused_lock_.
    std::set<int> refused_;
};

} // namespace

int run_plan(Context& context, const QStringList& arguments, const QString& plan_path) {
    QStringList options = arguments;
    // Has to come before take_local_settings, which refuses any option it does not know.
    const ShardOptions shard_options = take_shard_options(options);
    Settings local;
    take_local_settings(options, local);

    RunPlan plan;
    QString id;
    ShardChoice choice;
    JobSettings job;
    bool accept_shared = false;
    try {
        plan = read_plan(plan_path, &id);
        // A plan from another program version is run all the same; the difference is only pointed
        // out.
        if (plan.program_version != QStringLiteral(KORVEL_VERSION))
            context.err << u"注意：计划由版本 %1 制定，本程序是版本 %2。"_s.arg(
                               plan.program_version, QStringLiteral(KORVEL_VERSION))
                        << u'\n';
        choice = choose_shard(shard_options, system_environment());
        check_shard_fits(choice, static_cast<int>(plan.files.size()));
        job = plan_settings(plan, local);
        // The answer is kept for the run's inputs, which are built only after the checks have
        // passed.
        accept_shared = check_output_folder(plan.outdir, job);
        // An edited plan may send two files to one output, or an output over a source: every
        // shard refuses it as the run that made the plan would have.
        check_output_paths(plan_inputs(plan), job);
    } catch (const PlanError& e) {
        context.err << QString::fromUtf8(e.what()) << u'\n';
        return EXIT_USAGE;
    } catch (const ShardError& e) {
        context.err << QString::fromUtf8(e.what()) << u'\n';
        return EXIT_USAGE;
    } catch (const PresetFormatError& e) {
        context.err << u"计划中的设置无法使用："_s << QString::fromUtf8(e.what()) << u'\n';
        return EXIT_USAGE;
    } catch (const RunRefused& e) {
        context.err << refusal_text(e) << u'\n';
        return EXIT_USAGE;
    }

    // Created after all the checks, because the constructor already writes the shard's report; a
    // plan refused above leaves none from this run.
    PlanShard shard(context, plan, id, choice);
    RunInputs inputs = shard.inputs();
    inputs.accept_shared_outdir = accept_shared;
    // With nothing picked, this default value passes through the exit code checks below as it is.
    RunEnd end;
    if (!shard.picked().isEmpty())
        end = run_to_end(
            context, job, inputs, [&shard](const FileTask& task) { return shard.refusal(task); },
            [&shard](const ProgressMessage& message) { shard.on_message(message); });
    else
        context.out << u"本分片没有需要处理的文件。"_s << u'\n';

    if (end.exit_code == 130) {
        context.err << u"处理已被用户取消。"_s << end.summary_line << u'\n';
        return end.exit_code;
    }
    if (end.exit_code != EXIT_OK)
        return end.exit_code;
    // Files refused in the constructor and a report that could not be written are unknown to
    // run_to_end, so its success code alone does not settle the result.
    if (shard.any_refused() || shard.report_failed())
        return EXIT_FAILED;
    if (!shard.picked().isEmpty())
        context.out << end.summary_line << u'\n';
    if (shard.skipped() > 0)
        context.out << u"另有 %1 个文件此前已完成，已跳过。"_s.arg(shard.skipped()) << u'\n';
    context.out << u"全部处理完成！输出文件夹："_s << QDir::toNativeSeparators(plan.outdir)
                << u'\n';
    return EXIT_OK;
}

} // namespace korvel::cli
