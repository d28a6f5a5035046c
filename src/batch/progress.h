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

// What a run tells its front end, one struct per event. Workers and the controller never touch a
// window and never wait for the user: what they have to say reaches the front end as one of
// these, in the order it was posted.

// The run's files, before any of them starts.
struct RunAnnouncement {
    int count = 0;
    std::map<int, QString> names; // index from 1 -> base name with extension
    // index from 1 -> seconds played, for the files whose length was read before the run
    std::map<int, double> durations_s;
};

// The share of the run's files done; the closing 100 of a complete run.
struct TotalProgress {
    int percent = 0;
};

// A file under way and how far it has come.
struct FileProgress {
    std::optional<int> index; // absent when the runner was given none
    int percent = 0;
    QString name;
};

// How long a file of the run plays, as its reading told.
struct FileDuration {
    int index = 0; // from 1
    double seconds = 0;
};

// A file is complete: its output is written.
struct FileDone {
    int index = 0; // from 1
};

// A file failed, or was refused before it started.
struct FileFailed {
    int index = 0;  // from 1; 0 for a file that was no task of the run (read only for its clock)
    QString reason; // the text the user sees
};

// What a warning is about; the front ends group and mark by it, the text is for people.
enum class WarningKind {
    TurnedPictureBurnedIn, // a rotated picture the MKV would lose, burned in upright
    StampPlacement,        // a stamp moved into the picture, or larger than it
    MuxedByFfmpeg,         // the in-process mux could not read the source; ffmpeg muxed it
    MkvFellBackToBurnIn,   // the MKV could not be written; the stamp was burned in
    FontNotEmbedded,       // the output carries no copy of its font
    FontUnreadable,        // a burn-in drew the stamp with another font
    CreationTimeLeftOut,   // the output's container cannot hold the start as creation_time
};

// Something the user should know about a file; the file goes on.
struct FileWarning {
    int index = 0; // from 1
    WarningKind kind = WarningKind::StampPlacement;
    QString text; // the user's text, one sentence or more
};

// After a failure: the files the run left untouched, by their paths.
struct FilesNotStarted {
    QStringList files;
};

// A run ends with exactly one of these: every file complete; files failed (the front end sums up
// what its tally holds); cancelled; or the run itself could not go on.
struct RunDone {};
struct RunFailed {};
struct RunCanceled {};
struct RunError {
    QString text; // the user's text
};

using ProgressMessage =
    std::variant<RunAnnouncement, TotalProgress, FileProgress, FileDuration, FileDone, FileFailed,
                 FileWarning, FilesNotStarted, RunDone, RunFailed, RunCanceled, RunError>;

// Whether the message is a run's last.
bool ends_run(const ProgressMessage& message);

// Where a run's messages go; any thread may post.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void post(ProgressMessage message) = 0;
};

// An unbounded first-in first-out queue that any thread may post to.
class MessageQueue : public MessageSink {
public:
    void post(ProgressMessage message) override;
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
