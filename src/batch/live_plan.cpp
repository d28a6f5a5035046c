/*
 * Keeps the run's plan as an immutable snapshot behind a shared pointer. The lock covers just the
 * swap or copy of that pointer, so a reader goes on with the snapshot it took even when replace()
 * puts in another one meanwhile. file_start() takes one snapshot and draws the settings, start and
 * stamp from it, so they belong together.
 */
#include "batch/live_plan.h"

#include "input/file_names.h"

using namespace Qt::StringLiterals;

namespace korvel {

LivePlan::LivePlan(Snapshot first) : current_(std::make_shared<const Snapshot>(std::move(first))) {}

void LivePlan::replace(Snapshot next) {
    auto made = std::make_shared<const Snapshot>(std::move(next));
    const std::lock_guard lock(lock_);
    current_ = std::move(made);
}

std::shared_ptr<const LivePlan::Snapshot> LivePlan::current() const {
    const std::lock_guard lock(lock_);
    return current_;
}

JobSettings LivePlan::job_settings() {
    return current()->settings;
}

FontChoices LivePlan::font_choices_all() {
    return current()->fonts;
}

FileStart LivePlan::file_start(const FileTask& task) {
    const std::shared_ptr<const Snapshot> plan = current();
    FileStart begun{plan->settings, std::nullopt, {}};
    const auto at = static_cast<std::size_t>(task.position);
    // A position outside the list leaves the start empty, which ends in the refusal at the bottom.
    if (task.position >= 0 && at < plan->starts.size())
        begun.start = plan->starts[at];
    // A snapshot without a stamp or source for this position skips the comparison. A changed
    // source keeps its start beside the refusal, so the test for a missing start does not
    // overwrite the message.
    if (begun.start && at < plan->stamps.size() &&
        at < static_cast<std::size_t>(plan->sources.size())) {
        const QString& source = plan->sources[static_cast<qsizetype>(at)];
        const std::optional<SourceStamp> now = source_stamp(source);
        if (!now)
            begun.refusal = u"源文件已不存在或无法读取，未处理：%1"_s.arg(display_path(source));
        else if (*now != plan->stamps[at])
            begun.refusal = u"源文件在读取之后已改变（大小或修改时间不同），未处理：%1"_s.arg(
                display_path(source));
    }
    if (!begun.start)
        begun.refusal =
            plan->problem.isEmpty()
                ? u"设置改变后，这个文件没有起始时间，未处理：%1"_s.arg(display_path(task.source))
                : u"设置改变后无法确定起始时间（%1），未处理：%2"_s.arg(plan->problem,
                                                                        display_path(task.source));
    return begun;
}

} // namespace korvel
