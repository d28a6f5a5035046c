/*
 * Follows a run by folding its progress messages into one record per file, from which the total,
 * the time left and the summaries are computed. add sends each message to the take overload for
 * its type, which changes file states and, where the share of work done may move, calls
 * count_total. The announcement sizes the list, so it has to come before messages about single
 * files. Indexes count from 1, and lookups go through file(), which gives null for an unknown one.
 * The clock is passed in by the caller.
 */
#include "batch/run_tally.h"

#include "input/file_names.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace korvel {

// Overload resolution picks the take for the type the variant holds, so a new message type needs
// its own overload.
void RunTally::add(const ProgressMessage& message, Clock::time_point now) {
    std::visit([this, now](const auto& event) { take(event, now); }, message);
}

// Discards all that was kept of the previous run. A negative count is raised to 0, as the cast to
// size_t would make it huge. Names and lengths for indexes outside the list are ignored.
void RunTally::take(const RunAnnouncement& run, Clock::time_point now) {
    files_.assign(static_cast<std::size_t>(std::max(run.count, 0)), File{});
    for (const auto& [index, name] : run.names)
        if (File* named = file(index))
            named->name = name;
    for (const auto& [index, seconds] : run.durations_s)
        if (File* timed = file(index))
            timed->duration_s = seconds;
    run_failures_.clear();
    not_started_.clear();
    total_percent_ = 0;
    running_ = true;
    started_ = now;
}

// The closing 100 matters when every file failed: no file counts then, and count_total gives 0.
void RunTally::take(const TotalProgress& total, Clock::time_point) {
    // While the files are known, the total follows their mean; only the closing 100 counts.
    if (files_.empty() || total.percent == 100)
        total_percent_ = total.percent;
}

void RunTally::take(const FileProgress& progress, Clock::time_point) {
    File* changed = progress.index ? file(*progress.index) : nullptr;
    if (!changed)
        return;
    changed->percent = progress.percent;
    // Only a waiting file starts running. Progress that arrives late does not bring a finished or
    // failed file back.
    if (changed->state == FileState::Waiting)
        changed->state = FileState::Running;
    count_total();
}

// A new length changes the weights, so the total can fall. With one of two files done it stands at
// 50 %; once their lengths are known as 10 s and 90 s, it is 10 %.
void RunTally::take(const FileDuration& duration, Clock::time_point) {
    if (File* timed = file(duration.index)) {
        timed->duration_s = duration.seconds;
        count_total();
    }
}

void RunTally::take(const FileDone& done, Clock::time_point) {
    if (File* finished = file(done.index)) {
        finished->state = FileState::Done;
        finished->percent = 100;
        count_total();
    }
}

// A failure with an unknown index is kept as plain text for summary_text, or dropped if it has no
// reason. A known file leaves the total: with one 100 s file done and another failing at 50 %, it
// goes from 75 % to 100 %.
void RunTally::take(const FileFailed& failed, Clock::time_point) {
    File* finished = file(failed.index);
    if (!finished) {
        if (!failed.reason.isEmpty())
            run_failures_ << failed.reason;
        return;
    }
    finished->state = FileState::Failed;
    finished->reason = failed.reason;
    count_total();
}

void RunTally::take(const FileWarning& warning, Clock::time_point) {
    if (File* warned = file(warning.index))
        warned->warnings.push_back({warning.kind, warning.text});
}

// The paths are kept beside the states because summary_text prefers them to its own labels.
void RunTally::take(const FilesNotStarted& untouched, Clock::time_point) {
    not_started_ = untouched.files;
    restate(FileState::Waiting, FileState::NotStarted);
}

void RunTally::take(const RunFailed&, Clock::time_point) {
    restate(FileState::Waiting, FileState::NotStarted);
    running_ = false;
}

// Files under way become cancelled and those not begun become not started; finished and failed
// ones keep their state.
void RunTally::take(const RunCanceled&, Clock::time_point) {
    restate(FileState::Running, FileState::Cancelled);
    restate(FileState::Waiting, FileState::NotStarted);
    running_ = false;
}

void RunTally::take(const RunDone&, Clock::time_point) {
    running_ = false;
}

void RunTally::take(const RunError&, Clock::time_point) {
    running_ = false;
}

// Does not recount the total. With one of four equal files done and three set to NotStarted, a
// recount would jump from 25 % to 100 %.
void RunTally::restate(FileState from, FileState to) {
    for (File& each : files_)
        if (each.state == from)
            each.state = to;
}

bool RunTally::known(int index) const {
    return index >= 1 && index <= file_count();
}

// The pointer goes into files_ and is no longer valid after the next announcement.
RunTally::File* RunTally::file(int index) {
    return known(index) ? &files_[static_cast<std::size_t>(index - 1)] : nullptr;
}

const RunTally::File* RunTally::file(int index) const {
    return known(index) ? &files_[static_cast<std::size_t>(index - 1)] : nullptr;
}

QString RunTally::file_name(int index) const {
    return known(index) ? file(index)->name : QString();
}

// An unknown index reads as Waiting, the same as a file not yet begun; callers that must tell them
// apart compare with file_count().
FileState RunTally::file_state(int index) const {
    return known(index) ? file(index)->state : FileState::Waiting;
}

int RunTally::file_percent(int index) const {
    return known(index) ? file(index)->percent : 0;
}

std::optional<double> RunTally::file_duration(int index) const {
    return known(index) ? file(index)->duration_s : std::nullopt;
}

QString RunTally::file_reason(int index) const {
    return known(index) ? file(index)->reason : QString();
}

const std::vector<RunWarning>& RunTally::file_warnings(int index) const {
    // Static, because the method returns a reference and needs an empty list that outlives the
    // call.
    static const std::vector<RunWarning> none;
    return known(index) ? file(index)->warnings : none;
}

std::map<WarningKind, std::vector<int>> RunTally::warned_files() const {
    std::map<WarningKind, std::vector<int>> files;
    for (int index = 1; index <= file_count(); ++index)
        for (const RunWarning& warning : file(index)->warnings) {
            std::vector<int>& warned = files[warning.kind];
            // Indexes rise, so comparing with the last entry is enough to list a file once per
            // kind, even if it was given the same kind of warning several times.
            if (warned.empty() || warned.back() != index)
                warned.push_back(index);
        }
    return files;
}

std::vector<int> RunTally::unfinished() const {
    std::vector<int> indices;
    for (int index = 1; index <= file_count(); ++index)
        if (file_state(index) == FileState::Failed || file_state(index) == FileState::NotStarted ||
            file_state(index) == FileState::Cancelled)
            indices.push_back(index);
    return indices;
}

// Files still waiting or running are counted as not started, so the four numbers add up to
// file_count().
RunCounts RunTally::counts() const {
    RunCounts counts;
    for (const File& each : files_) {
        switch (each.state) {
        case FileState::Done:
            ++counts.done;
            break;
        case FileState::Failed:
            ++counts.failed;
            break;
        case FileState::Cancelled:
            ++counts.cancelled;
            break;
        case FileState::Waiting:
        case FileState::Running:
        case FileState::NotStarted:
            ++counts.not_started;
            break;
        }
    }
    return counts;
}

QString RunTally::label(int index) const {
    // All three texts go into one arg call, so a file name containing "%1" is left as it is.
    return u"[%1/%2] %3"_s.arg(QString::number(index), QString::number(file_count()),
                               file_name(index));
}

QString RunTally::summary_line() const {
    const RunCounts n = counts();
    QString line = u"完成 %1 个，失败 %2 个"_s.arg(n.done).arg(n.failed);
    if (n.cancelled > 0)
        line += u"，已取消 %1 个"_s.arg(n.cancelled);
    return line + u"，未开始 %1 个（共 %2 个）"_s.arg(n.not_started).arg(file_count());
}

// Failures without a known file come first, then the failed files by index.
QString RunTally::summary_text() const {
    QString text = summary_line() + u'\n';
    QStringList failures = run_failures_;
    for (int index = 1; index <= file_count(); ++index)
        if (file_state(index) == FileState::Failed)
            failures << label(index) + u"："_s + file_reason(index);
    if (!failures.isEmpty())
        text += u"\n失败的文件：\n"_s + failures.join(u'\n') + u'\n';
    QStringList waiting = not_started_;
    // Labels built from the states stand in when the run named no paths, as after a cancellation
    // without such a message.
    if (waiting.isEmpty())
        for (int index = 1; index <= file_count(); ++index)
            if (file_state(index) == FileState::NotStarted)
                waiting << label(index);
    if (!waiting.isEmpty()) {
        text += u"\n未开始处理的文件：\n"_s;
        for (const QString& each : waiting)
            text += u"  "_s + display_path(each) + u'\n';
    }
    return text;
}

namespace {

bool counted(FileState state) {
    return state == FileState::Waiting || state == FileState::Running || state == FileState::Done;
}

// Treats zero, negative, infinite and NaN lengths as unknown. A single NaN would otherwise spoil
// both sums in work().
std::optional<double> length_of(const std::optional<double>& duration_s) {
    if (duration_s && std::isfinite(*duration_s) && *duration_s > 0)
        return duration_s;
    return std::nullopt;
}

} // namespace

// Needs two passes, since the mean of the known lengths must be ready before unknown files can be
// weighed. Example: 60 s done, 120 s at 50 % and one unread file. The mean is 90, so all_s is 270
// and done_s is 60 + 60 = 120, shown as 44 %.
RunTally::Work RunTally::work() const {
    double known_s = 0;
    int known_count = 0;
    for (const File& each : files_)
        if (const std::optional<double> length = length_of(each.duration_s);
            length && counted(each.state)) {
            known_s += *length;
            ++known_count;
        }
    const double unknown_s = known_count > 0 ? known_s / known_count : 1.0;
    Work work;
    for (const File& each : files_) {
        if (!counted(each.state))
            continue;
        const double weight_s = length_of(each.duration_s).value_or(unknown_s);
        work.all_s += weight_s;
        // The state decides for a finished file; for others the percentage is held to 0 to 100, so
        // that done_s cannot exceed all_s.
        work.done_s += each.state == FileState::Done
                           ? weight_s
                           : weight_s * std::clamp(each.percent, 0, 100) / 100.0;
    }
    return work;
}

void RunTally::count_total() {
    const Work now = work();
    // A hair over the floor, so that 29 % of 100 s is not shown as 28 %.
    total_percent_ =
        now.all_s > 0 ? static_cast<int>(std::floor(now.done_s * 100 / now.all_s + 1e-9)) : 0;
}

std::optional<long long> RunTally::seconds_left(Clock::time_point now) const {
    if (!running_ || files_.empty())
        return std::nullopt;
    const Work done = work();
    // Unrounded: a run at 0.5 % already has a rate, and one at 99.5 % is not done.
    const double share = done.all_s > 0 ? done.done_s / done.all_s : 0;
    // A share of 0 would divide by zero below. The small margin treats a share just under 1, left
    // by rounding in the sums, as complete.
    if (share <= 0 || share >= 1 - 1e-9)
        return std::nullopt;
    const double elapsed_s = std::chrono::duration<double>(now - started_).count();
    // Assumes the rate so far continues: 60 s elapsed at a share of 0.25 gives 60 * 0.75 / 0.25 =
    // 180 s.
    return std::llround(elapsed_s * (1 - share) / share);
}

} // namespace korvel
