/*
 * Works through a run's files on several threads. Each worker loops in work(): it takes a task
 * from the shared queue, processes it and posts the outcome, until the queue gives none or the
 * stop or halt flag is set. Both flags are read between files, so halting lets files under way
 * finish.
 */
#include "batch/worker_pool.h"

using namespace Qt::StringLiterals;

namespace korvel {

WorkerPool::WorkerPool(int workers, int file_count, TaskQueue& tasks, const RunContext& context,
                       Flag& halt, bool keep_going)
    : tasks_(tasks), context_(context), halt_(halt), keep_going_(keep_going),
      file_count_(file_count) {
    // The threads start here, before the constructor returns; threads_ is the last member, so the
    // lock, counter and flags they use exist already.
    threads_.reserve(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i)
        threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    // Closed before joining: workers waiting for a task would otherwise never end, and join()
    // would hang.
    tasks_.close();
    join();
}

void WorkerPool::join() {
    // A thread joined earlier is skipped, so the destructor may follow an explicit join().
    for (std::thread& thread : threads_)
        if (thread.joinable())
            thread.join();
}

void WorkerPool::post(ProgressMessage message) const {
    context_.queue->post(std::move(message));
}

void WorkerPool::work() {
    while (!context_.stop->is_set() && !halt_.is_set()) {
        const std::optional<FileTask> task = tasks_.next_task();
        if (!task)
            return;
        const FileResult result = process_file(*task, context_);
        switch (result.outcome) {
        case FileOutcome::Succeeded: {
            post(FileDone{task->index});
            // Under the lock, so that the totals come in rising order.
            std::lock_guard lock(completed_lock_);
            ++completed_;
            // Multiplied before the integer division: 2 of 3 files gives 200 / 3 = 66, not 0.
            post(TotalProgress{completed_ * 100 / file_count_});
            break;
        }
        case FileOutcome::Failed:
            post(FileFailed{task->index, result.error.isEmpty() ? u"处理失败"_s : result.error});
            failed_any_.set();
            if (!keep_going_) {
                halt_.set();
                return;
            }
            break;
        case FileOutcome::Refused:
            // The file was never started: the others still go.
            post(FileFailed{task->index, result.error});
            failed_any_.set();
            break;
        // A stopped file counts as neither done nor failed, and nothing is posted for it.
        case FileOutcome::Stopped:
            return;
        }
    }
}

} // namespace korvel
