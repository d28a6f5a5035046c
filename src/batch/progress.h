#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <variant>

namespace korvel {

// What a run tells its front end. Workers and the controller never touch a window.
// `FileLength` how long a file plays, once it is read; `FileDone` that a file is complete,
// `FileFailed` that it failed and why; `NotStarted`, after a
// failure, which files the run left untouched. A run ends with exactly one of `Done` (every file
// complete), `Failed` (files failed: the front end sums up what its tally holds), `Canceled`, or
// `Error` (the run itself could not go on).
enum class MessageKind {
    InitTotal,
    Total,
    File,
    Done,
    Error,
    Canceled,
    FileDone,
    FileFailed,
    NotStarted,
    Failed,
    FileLength
};

struct RunAnnouncement {
    int count = 0;
    std::map<int, QString> names; // index from 1 -> base name with extension
    // index from 1 -> seconds played, for the files whose length was read before the run
    std::map<int, double> durations_s;
};

// How long a file of the run plays, as its reading told.
struct FileDuration {
    int index = 0; // from 1
    double seconds = 0;
};

struct TotalProgress {
    int percent = 0;
};

struct FileFinished {
    FileFinished() = default;
    explicit FileFinished(int file_index, QString failure = {})
        : index(file_index), reason(std::move(failure)) {}
    int index = 0;  // from 1; 0 for a file that was no task of the run (read only for its clock)
    QString reason; // of a failure: the text the user sees
};

struct FileProgress {
    std::optional<int> index; // absent when the runner was given none
    int percent = 0;
    QString name;
};

struct ProgressMessage {
    MessageKind kind = MessageKind::Done;
    // InitTotal: RunAnnouncement; Total: TotalProgress; File:
    // FileProgress; FileDone, FileFailed: FileFinished; FileLength: FileDuration; Error: QString
    // (the user's text); NotStarted: QStringList (the files' paths); else nothing.
    std::variant<std::monostate, RunAnnouncement, TotalProgress, FileProgress, FileFinished,
                 FileDuration, QString, QStringList>
        payload;
};

// An unbounded first-in first-out queue that any thread may post to.
class MessageQueue {
public:
    void post(ProgressMessage message);
    std::optional<ProgressMessage> try_take();
    // Waits up to timeout_ms for a message.
    std::optional<ProgressMessage> take_for(int timeout_ms);

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<ProgressMessage> messages_;
};

// A thread-safe flag: the stop request and a run's error flag.
class Flag {
public:
    void set() { value_.store(true); }
    void clear() { value_.store(false); }
    bool is_set() const { return value_.load(); }
    // For code below this layer that watches the flag itself.
    const std::atomic<bool>& watched() const { return value_; }

private:
    std::atomic<bool> value_{false};
};

} // namespace korvel
