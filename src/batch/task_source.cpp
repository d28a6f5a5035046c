#include "batch/task_source.h"

#include "media/probe.h"

#include <QDir>

#include <algorithm>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace korvel {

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
    : chained_(mode == ChainMode::Chain), base_(inputs.base), gap_seconds_(inputs.gap_seconds) {
    if (chained_) {
        for (const QString& video : inputs.files)
            files_.push_back({video, inputs.base});
    } else {
        files_ = align_times(mode, inputs.files, inputs.base, inputs.gap_seconds,
                             inputs.txt_instants, {});
    }
}

void TaskSource::fill(TaskQueue& tasks, const ToolPair& tools, const ProbeFn& probe,
                      const Flag& stop, Flag& failed, MessageQueue& messages) const {
    if (!chained_) {
        // The files keep their order; only the TXT list can leave files out at the end.
        for (std::size_t i = 0; i < files_.size(); ++i)
            tasks.push({static_cast<int>(i) + 1, files_[i].video, files_[i].start, nullptr});
        tasks.close();
        return;
    }
    try {
        fill_chain(tasks, tools.ffprobe, probe, stop, failed);
    } catch (const std::exception& e) {
        // Files already under way finish; no further file starts.
        messages.post({MessageKind::Error, QString::fromUtf8(e.what())});
        failed.set();
    }
    tasks.close();
}

void TaskSource::fill_chain(TaskQueue& tasks, const QString& ffprobe, const ProbeFn& probe,
                            const Flag& stop, const Flag& failed) const {
    // The first file starts as soon as it is probed, while the next ones are probed.
    ChainStarts chain(base_, gap_seconds_);
    const int count = static_cast<int>(files_.size());
    for (int i = 0; i < count; ++i) {
        if (stop.is_set() || failed.is_set())
            return;
        const QString& video = files_[static_cast<std::size_t>(i)].video;
        auto info = std::make_shared<const ProbeInfo>(probe ? probe(ffprobe, video)
                                                            : probe_media(ffprobe, video));
        // Without this video's length no later start is known.
        if (i + 1 < count && !info->codec.isEmpty() && info->duration.value_or(0.0) <= 0)
            throw std::runtime_error(
                u"无法确定视频时长（文件头和数据包都没有给出），其后的文件无法接续计时：%1"_s
                    .arg(QDir::toNativeSeparators(video))
                    .toStdString());
        const Instant start = chain.current();
        // A clock runs from the first picture: the next one starts where it ends.
        if (i + 1 < count)
            chain.advance(info->duration ? std::optional<double>(std::max(
                                               0.0, *info->duration - info->first_picture_s))
                                         : std::nullopt);
        tasks.push({i + 1, video, start, std::move(info)});
    }
}

QStringList TaskSource::untouched(const TaskQueue& tasks) const {
    QStringList videos = tasks.waiting();
    for (std::size_t i = static_cast<std::size_t>(tasks.queued()); i < files_.size(); ++i)
        videos << files_[i].video;
    return videos;
}

} // namespace korvel
