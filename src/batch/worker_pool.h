#pragma once

#include "batch/pipeline.h"
#include "batch/task_source.h"

#include <mutex>
#include <thread>
#include <vector>

namespace korvel {

// The threads that take a run's tasks and process them, each file on its own: every finished
// file is posted with the run's total, every failed one with its reason. A failure halts the run
// (no worker takes a further file, the files under way finish) unless the run keeps going after
// errors. The stop request ends them too.
class WorkerPool {
public:
    // Starts `workers` threads at once; they wait for tasks until the queue is closed. `halt`
    // stops them taking files; they set it at a failure unless `keep_going`.
    WorkerPool(int workers, int file_count, TaskQueue& tasks, const RunContext& context, Flag& halt,
               bool keep_going = false);
    ~WorkerPool(); // closes the queue and waits for the workers
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Waits until every worker has ended.
    void join();
    // Whether a file has failed.
    bool any_failed() const { return failed_any_.is_set(); }

private:
    void work();
    void post(ProgressMessage message) const;

    TaskQueue& tasks_;
    const RunContext& context_;
    Flag& halt_;
    const bool keep_going_;
    Flag failed_any_;
    const int file_count_;
    std::mutex completed_lock_;
    int completed_ = 0;
    std::vector<std::thread> threads_;
};

} // namespace korvel
