#include "batch/controller.h"

#include "base/file_system.h"
#include "batch/memory_budget.h"
#include "batch/task_source.h"
#include "batch/worker_pool.h"
#include "fonts/font_scan_guard.h"
#include "input/file_names.h"

#include <QFileInfo>

#include <algorithm>

namespace korvel {

int worker_count(long long parallel, int file_count) {
    parallel = std::clamp(parallel, 1LL, 8LL);
    return static_cast<int>(std::min<long long>(parallel, std::max(file_count, 1)));
}

namespace {

// The files in task order, with the lengths the front end read before the run.
void announce(MessageSink& queue, const RunInputs& inputs, const std::vector<TimedFile>& files) {
    RunAnnouncement announcement{static_cast<int>(files.size()), {}, {}};
    const QList<int> positions = picked_positions(inputs);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        announcement.names[index] = QFileInfo(files[i].video).fileName();
        const auto position = static_cast<std::size_t>(positions.value(index - 1));
        if (position < inputs.durations_s.size() && inputs.durations_s[position])
            announcement.durations_s[index] = *inputs.durations_s[position];
    }
    queue.post(std::move(announcement));
}

void report_complete(MessageSink& queue) {
    queue.post(TotalProgress{100});
    queue.post(RunDone{});
}

// How the run ended, once every worker has: cancelled; with failed files, and the files it
// never started; or complete.
void report_outcome(MessageSink& queue, const Flag& stop, bool failed,
                    const QStringList& untouched) {
    if (stop.is_set()) {
        queue.post(RunCanceled{});
    } else if (failed) {
        if (!untouched.isEmpty())
            queue.post(FilesNotStarted{untouched});
        queue.post(RunFailed{});
    } else {
        report_complete(queue);
    }
}

int memory_share_percent(const JobSettings& settings) {
    return static_cast<int>(std::clamp(settings.var_memory_share_percent, 25LL, 90LL));
}

bool keeps_going(const JobSettings& settings) {
    return settings.var_continue_on_error;
}

} // namespace

BatchController::BatchController(BatchServices services) : services_(std::move(services)) {}

BatchController::~BatchController() {
    // The thread uses this object, so it must end first. Setting the stop flag asks it to finish
    // early rather than work through the remaining files.
    if (thread_.joinable()) {
        services_.stop->set();
        thread_.join();
    }
}

void BatchController::start(RunInputs inputs) {
    if (busy_.load())
        throw RunRefused("上一次处理还没有结束，请等它结束后再开始。");
    // A finished thread stays joinable until joined, and assigning over a joinable std::thread
    // ends the program.
    if (thread_.joinable())
        thread_.join();
    // Cleared before the new thread starts, so an earlier cancel does not stop this run.
    services_.stop->clear();
    busy_.store(true);
    thread_ = std::thread([this, inputs = std::move(inputs)] {
        run(inputs);
        busy_.store(false);
    });
}

// Waits for the run's natural end without asking it to stop.
void BatchController::wait() {
    if (thread_.joinable())
        thread_.join();
}

void BatchController::run(const RunInputs& given) {
    MessageSink& queue = *services_.queue;
    try {
        const JobSettings settings = services_.settings->job_settings();
        // The ffmpeg children scan the font folders as they are now, not as at the program's
        // start.
        renew_font_scan_guard();
        // The run's subtitle files and font copies live in a folder of its own, so that two runs
        // at once never read each other's files; it goes when the run ends, however it ends.
        const PrivateTempFolder temp(services_.environment.temp_dir);
        RunInputs inputs = given;
        inputs.files = openable_paths(given.files, temp.path());
        TaskSource source(inputs, read_chain_mode(settings));
        const int file_count = static_cast<int>(source.files().size());
        if (file_count == 0) {
            report_complete(queue);
            return;
        }
        const int parallel = worker_count(settings.var_parallel, file_count);
        announce(queue, inputs, source.files());

        const RunEnvironment& environment = services_.environment;
        RunContext context{
            environment,        temp.path(),     inputs.outdir, run_source_folders(inputs.files),
            services_.settings, services_.queue, services_.stop};
        context.overwrite = inputs.overwrite;
        context.accept_shared_outdir = inputs.accept_shared_outdir;
        context.out_folder = HeldFolder::open(inputs.outdir, inputs.accept_shared_outdir);
        // The files under way share the machine's memory, however many `parallel` lets run.
        context.memory_share_percent = memory_share_percent(settings);
        MemoryBudget memory(
            memory_together_bytes(environment.machine, context.memory_share_percent));
        context.memory = &memory;
        TaskQueue tasks;
        Flag halt;
        WorkerPool pool(std::min(parallel, file_count), file_count, tasks, context, halt,
                        keeps_going(settings));
        source.fill(tasks, services_.environment.tools, services_.environment.probe,
                    *services_.stop, halt, queue);
        pool.join();
        // The files as the user gave them, not as the run opened them.
        QStringList untouched = source.untouched(tasks);
        for (QString& file : untouched)
            file = given.files.value(inputs.files.indexOf(file), file);
        report_outcome(queue, *services_.stop,
                       halt.is_set() || pool.any_failed() || source.any_failed(), untouched);
    } catch (const std::exception& e) {
        queue.post(RunError{QString::fromUtf8(e.what())});
    }
}

} // namespace korvel
