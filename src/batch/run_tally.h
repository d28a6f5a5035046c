#pragma once

#include "batch/progress.h"

#include <QString>

#include <chrono>
#include <map>
#include <optional>
#include <vector>

namespace korvel {

// Where a file of the run stands.
enum class FileState { Waiting, Running, Done, Failed, Cancelled, NotStarted };

// How many files of a run came to each end.
struct RunCounts {
    int done = 0;
    int failed = 0;
    int cancelled = 0;
    int not_started = 0; // also those waiting when the run ended
    friend bool operator==(const RunCounts&, const RunCounts&) = default;
};

// A warning a file of the run was given.
struct RunWarning {
    WarningKind kind = WarningKind::StampPlacement;
    QString text;
    friend bool operator==(const RunWarning&, const RunWarning&) = default;
};

// A run as its messages tell it, for any front end to show: every file's state, percentage and
// length, the total, the time left and, once it is over, its summary. Kept from one run to the
// next until the next announcement replaces it.
class RunTally {
public:
    using Clock = std::chrono::steady_clock;

    void add(const ProgressMessage& message, Clock::time_point now);

    // The files of the run by index from 1; none before the first announcement.
    int file_count() const { return static_cast<int>(files_.size()); }
    // The name the announcement gave the file; "" when it gave none.
    QString file_name(int index) const;
    FileState file_state(int index) const;
    int file_percent(int index) const;
    // Seconds played, once the announcement or the file's reading told them.
    std::optional<double> file_duration(int index) const;
    // Why the file failed; "" unless it did.
    QString file_reason(int index) const;
    // The warnings the file was given, in the order they came.
    const std::vector<RunWarning>& file_warnings(int index) const;
    // Each kind of warning given in the run, with the files it was given to, rising.
    std::map<WarningKind, std::vector<int>> warned_files() const;
    // The indices of the files that failed or never started, rising: what a retry runs.
    std::vector<int> unfinished() const;

    RunCounts counts() const;
    // "完成 3 个，失败 1 个，未开始 1 个（共 5 个）".
    QString summary_line() const;
    // The line, then each failed file with its reason and the files not started.
    QString summary_text() const;

    // The share of the run's seconds of video done, rounded down (see `work`); the controller's
    // closing 100, or its figure when the run has no files. Kept as it was when the run ends.
    int total_percent() const { return total_percent_; }
    // From the announcement to the end of the run (done, failed or cancelled).
    bool running() const { return running_; }
    Clock::time_point started() const { return started_; }
    // Whole seconds to go at the rate the seconds of video have come since the announcement;
    // nothing while the run has no progress yet, is complete or is over.
    std::optional<long long> seconds_left(Clock::time_point now) const;

private:
    struct File {
        QString name;
        FileState state = FileState::Waiting;
        int percent = 0;
        QString reason;
        std::optional<double> duration_s;
        std::vector<RunWarning> warnings;
    };

    // Seconds of video done and in all.
    struct Work {
        double done_s = 0;
        double all_s = 0;
    };

    // One for each message of the run.
    void take(const RunAnnouncement& run, Clock::time_point now);
    void take(const TotalProgress& total, Clock::time_point now);
    void take(const FileProgress& progress, Clock::time_point now);
    void take(const FileDuration& duration, Clock::time_point now);
    void take(const FileDone& done, Clock::time_point now);
    void take(const FileFailed& failed, Clock::time_point now);
    void take(const FileWarning& warning, Clock::time_point now);
    void take(const FilesNotStarted& untouched, Clock::time_point now);
    void take(const RunDone& done, Clock::time_point now);
    void take(const RunFailed& failed, Clock::time_point now);
    void take(const RunCanceled& canceled, Clock::time_point now);
    void take(const RunError& error, Clock::time_point now);
    QString label(int index) const;
    void restate(FileState from, FileState to);

    bool known(int index) const;
    // nullptr for an index the announcement did not give.
    File* file(int index);
    const File* file(int index) const;
    // Each file weighs its length, so that a long file at 10 % counts more than a short one
    // done; a file still unread weighs the mean of the lengths known (every file the same
    // while none is known). A file done counts whole, one under way by its percentage; a
    // failed, cancelled or skipped file leaves the run.
    Work work() const;
    void count_total();

    std::vector<File> files_;
    QStringList run_failures_; // failures of files that were no task of the run
    QStringList not_started_;  // the paths the run named as not started
    int total_percent_ = 0;
    bool running_ = false;
    Clock::time_point started_;
};

} // namespace korvel
