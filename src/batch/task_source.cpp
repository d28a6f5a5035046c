#include "batch/task_source.h"

#include "batch/file_facts.h"
#include "input/file_names.h"
#include "media/probe.h"

#include <QDir>

#include <algorithm>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// A file's probe: what the front end read of it, else a probe now.
std::shared_ptr<const ProbeInfo> probe_once(const QString& ffprobe, const ProbeFn& probe,
                                            const QString& video,
                                            std::shared_ptr<const ProbeInfo> read) {
    if (read)
        return read;
    return std::make_shared<const ProbeInfo>(probe ? probe(ffprobe, video)
                                                   : probe_media(ffprobe, video));
}

// A chained file's probe. Without its length no later start is known, so a file that others
// follow fails when neither its header nor its packets give one.
std::shared_ptr<const ProbeInfo> probe_chained(const QString& ffprobe, const ProbeFn& probe,
                                               const QString& video, bool followed,
                                               std::shared_ptr<const ProbeInfo> read) {
    auto info = probe_once(ffprobe, probe, video, std::move(read));
    if (followed && !info->codec.isEmpty() && info->duration.value_or(0.0) <= 0)
        throw std::runtime_error(
            u"无法确定视频时长（文件头和数据包都没有给出），其后的文件无法接续计时：%1"_s
                .arg(display_path(video))
                .toStdString());
    return info;
}

// A clock runs from the first picture at the file's rate: the next file starts where it ends.
std::optional<double> clock_length(const ProbeInfo& info, const ClockRules& rules) {
    if (!info.duration)
        return std::nullopt;
    return file_clock_rate(rules, info.capture_fps, info.frame_rate) *
           std::max(0.0, *info.duration - info.first_picture_s);
}

// The length a task's probe told, for the run's progress.
void post_length(MessageSink& messages, int index, const ProbeInfo& info) {
    if (info.duration)
        messages.post(FileDuration{index, *info.duration});
}

// A file read only for its clock is no task: its failure names it and what it holds up.
QString chain_failure_text(const QString& video, const std::exception& failure, bool is_task) {
    QString reason = QString::fromUtf8(failure.what());
    if (is_task)
        return reason;
    return u"无法读取 %1 的时长，之后的文件无法计算起始时间：%2"_s.arg(display_path(video), reason);
}

} // namespace

void TaskQueue::push(FileTask task) {
    {
        std::lock_guard lock(lock_);
        tasks_.push_back(std::move(task));
        ++queued_;
    }
    ready_.notify_one();
}

void TaskQueue::close() {
    {
        std::lock_guard lock(lock_);
        closed_ = true;
    }
    ready_.notify_all();
}

std::optional<FileTask> TaskQueue::next_task() {
    std::unique_lock lock(lock_);
    ready_.wait(lock, [&] { return !tasks_.empty() || closed_; });
    if (tasks_.empty())
        return std::nullopt;
    FileTask task = std::move(tasks_.front());
    tasks_.pop_front();
    return task;
}

int TaskQueue::queued() const {
    std::lock_guard lock(lock_);
    return queued_;
}

QStringList TaskQueue::waiting() const {
    std::lock_guard lock(lock_);
    QStringList videos;
    for (const FileTask& task : tasks_)
        videos << task.source;
    return videos;
}

TaskSource::TaskSource(const RunInputs& inputs, ChainMode mode)
    : mode_(mode), base_(inputs.base), gap_seconds_(inputs.gap_seconds), rules_(inputs.clock),
      manual_(inputs.manual_starts), probed_(inputs.probed), planned_(inputs.planned),
      all_(inputs.files), picked_(picked_positions(inputs)) {
    if (planned_) {
        for (const int position : picked_) {
            const std::optional<Instant>& start = manual_start(position);
            if (!start)
                throw RunRefused(
                    u"计划中没有这个文件的起始时间：%1"_s.arg(display_path(all_[position]))
                        .toStdString());
            files_.push_back({all_[position], *start});
        }
        return;
    }
    if (mode_ == ChainMode::Chain || mode_ == ChainMode::FileTime) {
        // Their starts are found as the files are read.
        for (const int position : picked_)
            files_.push_back({all_[position], manual_start(position).value_or(inputs.base)});
        return;
    }
    const std::vector<TimedFile> timed =
        align_times(mode, inputs.files, inputs.base, inputs.gap_seconds, inputs.txt_instants, {});
    for (const int position : picked_) {
        if (const std::optional<Instant>& manual = manual_start(position))
            files_.push_back({all_[position], *manual});
        else if (static_cast<std::size_t>(position) < timed.size())
            files_.push_back(timed[static_cast<std::size_t>(position)]);
        else
            throw TxtListShort(static_cast<int>(timed.size()), static_cast<int>(picked_.size()));
    }
}

const std::optional<Instant>& TaskSource::manual_start(int position) const {
    static const std::optional<Instant> none;
    const auto at = static_cast<std::size_t>(position);
    return at < manual_.size() ? manual_[at] : none;
}

std::shared_ptr<const ProbeInfo> TaskSource::reading(int position) const {
    const auto at = static_cast<std::size_t>(position);
    return at < probed_.size() ? probed_[at] : nullptr;
}

void TaskSource::fill(TaskQueue& tasks, const ToolPair& tools, const ProbeFn& probe,
                      const Flag& stop, Flag& halt, MessageSink& messages) {
    if (planned_) {
        // Every start is known: the files go at once, each with what was read of it.
        for (std::size_t i = 0; i < files_.size(); ++i) {
            const int position = picked_[static_cast<qsizetype>(i)];
            tasks.push({static_cast<int>(i) + 1, files_[i].video, files_[i].start,
                        reading(position), position});
        }
    } else if (mode_ == ChainMode::Chain) {
        fill_chain(tasks, tools.ffprobe, probe, stop, halt, messages);
    } else if (mode_ == ChainMode::FileTime) {
        fill_file_times(tasks, tools.ffprobe, probe, stop, halt, messages);
    } else {
        for (std::size_t i = 0; i < files_.size(); ++i)
            tasks.push({static_cast<int>(i) + 1, files_[i].video, files_[i].start, nullptr,
                        picked_[static_cast<qsizetype>(i)]});
    }
    tasks.close();
}

int TaskSource::chain_origin() const {
    // A typed start at or before the first picked file makes the lengths before it no matter.
    for (int position = picked_.isEmpty() ? 0 : picked_.front(); position > 0; --position)
        if (manual_start(position))
            return position;
    return 0;
}

void TaskSource::fill_chain(TaskQueue& tasks, const QString& ffprobe, const ProbeFn& probe,
                            const Flag& stop, const Flag& halt, MessageSink& messages) {
    // The first file starts as soon as it is probed, while the next ones are probed.
    ChainStarts chain(base_, gap_seconds_);
    const int last = picked_.isEmpty() ? -1 : picked_.back();
    const int first = chain_origin();
    std::optional<double> previous_clock_s; // how long the previous file's clock ran
    int task = 0;
    for (int position = first; position <= last; ++position) {
        if (stop.is_set() || halt.is_set())
            return;
        const QString& video = all_[position];
        const bool is_task = picked_.contains(position);
        const bool restarts_next = position < last && manual_start(position + 1);
        // Only its length would count, and the next file starts where it was typed.
        if (!is_task && restarts_next)
            continue;
        try {
            // A start past the calendar is this file's failure, not the previous one's.
            if (const std::optional<Instant>& manual = manual_start(position))
                chain = ChainStarts(*manual, gap_seconds_);
            else if (position > first)
                chain.advance(previous_clock_s);
            auto info = probe_chained(ffprobe, probe, video, position < last && !restarts_next,
                                      reading(position));
            previous_clock_s = clock_length(*info, rules_);
            if (is_task) {
                post_length(messages, task + 1, *info);
                tasks.push({++task, video, chain.current(), std::move(info), position});
            }
        } catch (const std::exception& e) {
            // No later start can be known; the files whose starts are known run all the same,
            // whether or not a worker has taken them yet. A file read only for its clock is no
            // task: its failure goes without an index.
            const QString reason = chain_failure_text(video, e, is_task);
            if (is_task)
                ++failed_;
            messages.post(FileFailed{is_task ? task + 1 : 0, reason});
            return;
        }
    }
}

void TaskSource::fill_file_times(TaskQueue& tasks, const QString& ffprobe, const ProbeFn& probe,
                                 const Flag& stop, const Flag& halt, MessageSink& messages) {
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (stop.is_set() || halt.is_set())
            return;
        const int index = static_cast<int>(i) + 1;
        const QString& video = files_[i].video;
        try {
            auto info =
                probe_once(ffprobe, probe, video, reading(picked_[static_cast<qsizetype>(i)]));
            post_length(messages, index, *info);
            const FoundStart found = find_file_start(
                file_facts(video, *info), rules_, manual_start(picked_[static_cast<qsizetype>(i)]));
            if (!found.start)
                throw std::runtime_error(
                    u"找不到起始时间：文件的元数据、文件名和修改时间都没有给出。"_s.toStdString());
            tasks.push(
                {index, video, *found.start, std::move(info), picked_[static_cast<qsizetype>(i)]});
        } catch (const std::exception& e) {
            // Each file's start is its own: the others go on.
            ++failed_;
            messages.post(FileFailed{index, QString::fromUtf8(e.what())});
        }
    }
}

QStringList TaskSource::untouched(const TaskQueue& tasks) const {
    QStringList videos = tasks.waiting();
    // A file that failed while filling was never queued, yet it failed.
    const int first = tasks.queued() + failed_;
    for (std::size_t i = static_cast<std::size_t>(first); i < files_.size(); ++i)
        videos << files_[i].video;
    return videos;
}

} // namespace korvel
