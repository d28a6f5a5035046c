#include "batch/controller.h"

#include "base/file_system.h"
#include "media/probe.h"
#include "timetext/start_times.h"

#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

using namespace Qt::StringLiterals;

namespace korvel {

int worker_count(const QString& parallel_text, int file_count) {
    long long parallel = 1;
    try {
        parallel = read_int(parallel_text);
    } catch (const SettingReadError&) {
        parallel = 1;
    }
    parallel = std::clamp(parallel == 0 ? 1LL : parallel, 1LL, 8LL);
    return static_cast<int>(std::min<long long>(parallel, std::max(file_count, 1)));
}

namespace {

void emit_message(MessageQueue& queue, MessageKind kind,
                  decltype(ProgressMessage::payload) payload = {}) {
    queue.post({kind, std::move(payload)});
}

// The state one run's workers share. The task queue may be filled while the workers run: a
// worker that finds it empty waits until a task comes or the queue is closed.
struct RunState {
    std::mutex task_lock;
    std::condition_variable task_ready;
    std::deque<FileTask> task_q;
    int queued = 0;      // tasks ever put in the queue
    bool closed = false; // no more tasks will come
    std::mutex completed_lock;
    int completed = 0;
    int file_count = 0;
    Flag error_flag;

    void push(FileTask task) {
        {
            std::lock_guard lock(task_lock);
            task_q.push_back(std::move(task));
            ++queued;
        }
        task_ready.notify_one();
    }

    void close() {
        {
            std::lock_guard lock(task_lock);
            closed = true;
        }
        task_ready.notify_all();
    }

    std::optional<FileTask> next_task() {
        std::unique_lock lock(task_lock);
        task_ready.wait(lock, [&] { return !task_q.empty() || closed; });
        if (task_q.empty())
            return std::nullopt;
        FileTask task = std::move(task_q.front());
        task_q.pop_front();
        return task;
    }
};

void worker(RunState& state, const RunContext& context) {
    while (!context.stop->is_set() && !state.error_flag.is_set()) {
        const std::optional<FileTask> task = state.next_task();
        if (!task)
            return;
        const FileResult result = process_file(*task, context);
        switch (result.outcome) {
        case FileOutcome::Succeeded: {
            emit_message(*context.queue, MessageKind::FileDone, FileFinished{task->index});
            std::lock_guard lock(state.completed_lock);
            ++state.completed;
            emit_message(*context.queue, MessageKind::Total,
                         TotalProgress{state.completed * 100 / state.file_count});
            break;
        }
        case FileOutcome::Failed:
            emit_message(*context.queue, MessageKind::FileFailed, FileFinished{task->index});
            emit_message(*context.queue, MessageKind::Error, result.error);
            state.error_flag.set();
            return;
        case FileOutcome::Stopped:
            return;
        }
    }
}

} // namespace

BatchController::BatchController(BatchServices services) : services_(std::move(services)) {}

BatchController::~BatchController() {
    if (thread_.joinable()) {
        services_.stop->set();
        thread_.join();
    }
}

void BatchController::start(RunInputs inputs) {
    if (busy_.load())
        throw RunRefused("上一次处理还没有结束，请等它结束后再开始。");
    if (thread_.joinable())
        thread_.join();
    services_.stop->clear();
    busy_.store(true);
    thread_ = std::thread([this, inputs = std::move(inputs)]() mutable {
        worker_run(std::move(inputs));
        busy_.store(false);
    });
}

void BatchController::wait() {
    if (thread_.joinable())
        thread_.join();
}

void BatchController::worker_run(RunInputs inputs) {
    MessageQueue& queue = *services_.queue;
    try {
        const JobSettings settings = services_.settings->job_settings();
        const int parallel =
            worker_count(settings.var_parallel, static_cast<int>(inputs.files.size()));

        // A chain's starts are known one after the other, as the files are probed; the other
        // modes know them all at once.
        const ChainMode mode = read_chain_mode(settings);
        const bool chained = mode == ChainMode::Chain;
        std::vector<TimedFile> pairs;
        if (chained) {
            for (const QString& video : inputs.files)
                pairs.push_back({video, inputs.base});
        } else {
            pairs = align_times(mode, inputs.files, inputs.base, inputs.gap_seconds,
                                inputs.txt_instants, {});
        }

        RunState state;
        state.file_count = static_cast<int>(pairs.size());
        if (state.file_count == 0) {
            emit_message(queue, MessageKind::Total, TotalProgress{100});
            emit_message(queue, MessageKind::Done);
            return;
        }
        RunAnnouncement announcement{state.file_count, {}};
        for (int i = 0; i < state.file_count; ++i)
            announcement.names[i + 1] = QFileInfo(pairs[i].video).fileName();
        emit_message(queue, MessageKind::InitTotal, std::move(announcement));
        if (!chained) {
            // Pairs keep the order of the files; only the TXT list can leave files out at the end.
            for (int i = 0; i < state.file_count; ++i)
                state.push({i + 1, pairs[i].video, pairs[i].start, nullptr});
            state.close();
        }

        // The run's subtitle files and font copies live in a folder of its own, so that two runs
        // at once never read each other's files; it goes when the run ends, however it ends.
        const PrivateTempFolder temp(services_.temp_dir);
        const RunContext context{services_.tools, temp.path(),           inputs.outdir,
                                 inputs.files,    services_.settings,    services_.queue,
                                 services_.stop,  services_.family_name, services_.warn};
        const int workers = std::min(parallel, state.file_count);
        std::vector<std::thread> threads;
        threads.reserve(static_cast<std::size_t>(workers));
        for (int i = 0; i < workers; ++i)
            threads.emplace_back([&] { worker(state, context); });

        if (chained) {
            // Each file is probed once, here; its worker reuses what was read. The first file
            // starts as soon as it is probed, while the next ones are probed.
            try {
                ChainStarts chain(inputs.base, inputs.gap_seconds);
                for (int i = 0; i < state.file_count; ++i) {
                    if (services_.stop->is_set() || state.error_flag.is_set())
                        break;
                    const QString& video = pairs[i].video;
                    auto info = std::make_shared<const ProbeInfo>(
                        services_.probe ? services_.probe(services_.tools.ffprobe, video)
                                        : probe_media(services_.tools.ffprobe, video));
                    const Instant start = chain.current();
                    // A clock runs from the first picture: the next one starts where it ends.
                    if (i + 1 < state.file_count)
                        chain.advance(info->duration
                                          ? std::optional<double>(std::max(
                                                0.0, *info->duration - info->first_picture_s))
                                          : std::nullopt);
                    state.push({i + 1, video, start, std::move(info)});
                }
            } catch (const std::exception& e) {
                // Files already under way finish; no further file starts.
                emit_message(queue, MessageKind::Error, QString::fromUtf8(e.what()));
                state.error_flag.set();
            }
            state.close();
        }
        for (std::thread& t : threads)
            t.join();

        if (services_.stop->is_set()) {
            emit_message(queue, MessageKind::Canceled);
        } else if (state.error_flag.is_set()) {
            QStringList untouched;
            for (const FileTask& task : state.task_q)
                untouched << task.source;
            for (int i = state.queued; i < state.file_count; ++i)
                untouched << pairs[i].video;
            if (!untouched.isEmpty())
                emit_message(queue, MessageKind::NotStarted, untouched);
        } else {
            emit_message(queue, MessageKind::Total, TotalProgress{100});
            emit_message(queue, MessageKind::Done);
        }
    } catch (const std::exception& e) {
        emit_message(queue, MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

} // namespace korvel
