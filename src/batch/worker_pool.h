#pragma once

#include "batch/pipeline.h"
#include "batch/task_source.h"

#include <mutex>
#include <thread>
#include <vector>

namespace korvel {

// The threads that take a run's tasks and process them, each file on its own: every finished
// file is posted with the run's total; the first failure is posted, marks the run failed and lets
// no worker take a further file, while the files under way finish. The stop request ends them
// too.
class WorkerPool {
public:
    // Starts `workers` threads at once; they wait for tasks until the queue is closed.
    WorkerPool(int workers, int file_count, TaskQueue& tasks, const RunContext& context,
               Flag& failed);
    ~WorkerPool(); // closes the queue and waits for the workers
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Waits until every worker has ended.
    void join();

private:
    void work();
    void post(MessageKind kind, decltype(ProgressMessage::payload) payload) const;

    TaskQueue& tasks_;
    const RunContext& context_;
    Flag& failed_;
    const int file_count_;
    std::mutex completed_lock_;
    int completed_ = 0;
    std::vector<std::thread> threads_;
};

} // namespace korvel
