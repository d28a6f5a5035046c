#include "batch/run_tally.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace korvel {

void RunTally::add(const ProgressMessage& message, Clock::time_point now) {
    switch (message.kind) {
    case MessageKind::InitTotal:
        start(std::get<RunAnnouncement>(message.payload), now);
        break;
    case MessageKind::Total: {
        // While the files are known, the total follows their mean; only the closing 100 counts.
        const int percent = std::get<TotalProgress>(message.payload).percent;
        if (files_.empty() || percent == 100)
            total_percent_ = percent;
        break;
    }
    case MessageKind::File:
        follow(std::get<FileProgress>(message.payload));
        break;
    case MessageKind::FileDone:
        finish(std::get<FileFinished>(message.payload).index, FileState::Done);
        break;
    case MessageKind::FileFailed:
        finish(std::get<FileFinished>(message.payload).index, FileState::Failed);
        break;
    case MessageKind::NotStarted:
        restate(FileState::Waiting, FileState::NotStarted);
        break;
    case MessageKind::Canceled:
        restate(FileState::Running, FileState::Cancelled);
        restate(FileState::Waiting, FileState::NotStarted);
        running_ = false;
        break;
    case MessageKind::Done:
    case MessageKind::Error:
        running_ = false;
        break;
    }
}

void RunTally::start(const RunAnnouncement& run, Clock::time_point now) {
    files_.assign(static_cast<std::size_t>(std::max(run.count, 0)), File{});
    for (const auto& [index, name] : run.names)
        if (File* named = file(index))
            named->name = name;
    total_percent_ = 0;
    running_ = true;
    started_ = now;
}

void RunTally::follow(const FileProgress& progress) {
    File* changed = progress.index ? file(*progress.index) : nullptr;
    if (!changed)
        return;
    changed->percent = progress.percent;
    if (changed->state == FileState::Waiting)
        changed->state = FileState::Running;
    total_percent_ = mean_percent();
}

void RunTally::finish(int index, FileState state) {
    File* finished = file(index);
    if (!finished)
        return;
    finished->state = state;
    if (state == FileState::Done) {
        finished->percent = 100;
        total_percent_ = mean_percent();
    }
}

void RunTally::restate(FileState from, FileState to) {
    for (File& each : files_)
        if (each.state == from)
            each.state = to;
}

bool RunTally::known(int index) const {
    return index >= 1 && index <= file_count();
}

RunTally::File* RunTally::file(int index) {
    return known(index) ? &files_[static_cast<std::size_t>(index - 1)] : nullptr;
}

const RunTally::File* RunTally::file(int index) const {
    return known(index) ? &files_[static_cast<std::size_t>(index - 1)] : nullptr;
}

QString RunTally::file_name(int index) const {
    return known(index) ? file(index)->name : QString();
}

FileState RunTally::file_state(int index) const {
    return known(index) ? file(index)->state : FileState::Waiting;
}

int RunTally::file_percent(int index) const {
    return known(index) ? file(index)->percent : 0;
}

long long RunTally::percent_sum() const {
    return std::accumulate(files_.begin(), files_.end(), 0LL,
                           [](long long sum, const File& each) { return sum + each.percent; });
}

int RunTally::mean_percent() const {
    return static_cast<int>(percent_sum() / file_count());
}

std::optional<long long> RunTally::seconds_left(Clock::time_point now) const {
    if (!running_ || files_.empty())
        return std::nullopt;
    // The mean unrounded: a run at 0.5 % already has a rate, and one at 99.5 % is not done.
    const double mean = static_cast<double>(percent_sum()) / file_count();
    if (mean <= 0 || mean >= 100)
        return std::nullopt;
    const double elapsed_s = std::chrono::duration<double>(now - started_).count();
    return std::llround(elapsed_s * (100 - mean) / mean);
}

} // namespace korvel
