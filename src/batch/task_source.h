#pragma once

#include "batch/pipeline.h"
#include "batch/run_checks.h"
#include "timetext/start_times.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace korvel {

// The tasks of one run on their way to the workers. It may be filled while the workers run: a
// worker that finds it empty waits until a task comes or the queue is closed.
class TaskQueue {
public:
    void push(FileTask task);
    // No more tasks will come; waiting workers go.
    void close();
    // The next task, or nothing once the queue is closed and empty.
    std::optional<FileTask> next_task();
    // How many tasks were ever put in.
    int queued() const;
    // The videos of the tasks put in and never taken.
    QStringList waiting() const;

private:
    mutable std::mutex lock_;
    std::condition_variable ready_;
    std::deque<FileTask> tasks_;
    int queued_ = 0;
    bool closed_ = false;
};

// Where a run's tasks come from. A chain's starts are known one after the other, as the files are
// probed; the file-time mode finds each file's start as it probes it; the fixed and TXT modes know
// them all at once. A start typed for a file wins in every mode, and a chain goes on from it. Only
// the picked files become tasks, numbered from 1 in order; the others count for the clocks only.
class TaskSource {
public:
    // Throws TxtListShort when a picked file has neither a typed start nor a time in the TXT list.
    TaskSource(const RunInputs& inputs, ChainMode mode);

    // The videos the run will take, in task order.
    const std::vector<TimedFile>& files() const { return files_; }

    // Puts the tasks into the queue and closes it. A chain probes each file here, once (its worker
    // reuses what was read), up to the last picked one, and stops at the stop request or at
    // `halt`; a probe that fails is posted as that file's failure and sets `halt`, since no later
    // start can be known, while the files under way finish. The file-time mode probes each picked
    // file here, once, and finds its start from what was read; a file whose start cannot be found
    // is posted as failed and the others go on.
    void fill(TaskQueue& tasks, const ToolPair& tools, const ProbeFn& probe, const Flag& stop,
              Flag& halt, MessageSink& messages);

    // Whether a file failed while the tasks were made (its failure is posted, it is no task).
    bool any_failed() const { return failed_ > 0; }

    // The files no worker took, once the workers have ended: those left in the queue, then those
    // never put in.
    QStringList untouched(const TaskQueue& tasks) const;

private:
    void fill_chain(TaskQueue& tasks, const QString& ffprobe, const ProbeFn& probe,
                    const Flag& stop, const Flag& halt, MessageSink& messages);
    void fill_file_times(TaskQueue& tasks, const QString& ffprobe, const ProbeFn& probe,
                         const Flag& stop, const Flag& halt, MessageSink& messages);
    const std::optional<Instant>& manual_start(int position) const;
    // What the front end read of the file at `position`; null when it read nothing.
    std::shared_ptr<const ProbeInfo> reading(int position) const;
    // The position a chain is read from: the last typed start up to the first picked file.
    int chain_origin() const;

    ChainMode mode_ = ChainMode::Chain;
    Instant base_;
    long long gap_seconds_ = 0;
    ClockRules rules_;
    std::vector<std::optional<Instant>> manual_;           // a typed start by position in all_
    std::vector<std::shared_ptr<const ProbeInfo>> probed_; // what was read, by position in all_
    bool planned_ = false;
    QStringList all_;   // every file of the list
    QList<int> picked_; // the positions in all_ that become tasks
    std::vector<TimedFile> files_;
    int failed_ = 0; // tasks that failed while filling
};

} // namespace korvel
