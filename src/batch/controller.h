#pragma once

#include "batch/pipeline.h"
#include "batch/run_checks.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace korvel {

// What a run needs besides its inputs; it outlives every run.
struct BatchServices {
    RunEnvironment environment;
    SettingsSource* settings = nullptr; // each file's settings and start, and its refusal
    MessageSink* queue = nullptr;
    Flag* stop = nullptr; // the user's stop request
};

// Runs batches one at a time: a controller thread assigns the start instants, announces the run
// and lets up to eight workers take files from the task queue; everything it has to say goes to
// the message sink, and nothing in it waits for the front end.
class BatchController {
public:
    explicit BatchController(BatchServices services);
    ~BatchController(); // stops a run under way and waits for it
    BatchController(const BatchController&) = delete;
    BatchController& operator=(const BatchController&) = delete;

    // Starts a run on its own thread and clears the stop request. Throws RunRefused while the
    // threads of an earlier run are still at work (they share the temporary files).
    void start(RunInputs inputs);
    bool busy() const { return busy_.load(); }
    // Waits for the run under way, if any.
    void wait();

private:
    // One run on the controller thread: its tasks come from the task source, the worker pool
    // processes them, and the outcome is reported when every worker has ended.
    void run(const RunInputs& given);

    BatchServices services_;
    std::thread thread_;
    std::atomic<bool> busy_{false};
};

// The number of workers: the setting kept within 1..8 and no more than there are files.
int worker_count(long long parallel, int file_count);

} // namespace korvel
