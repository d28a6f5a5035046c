/*
 * Turns a run's messages into what the window shows. Each message goes into the tally, and the
 * returned step carries only what an ending message asks for: a box and perhaps opening the
 * folder. The labels are worked out from the tally on request, so they hold no state of their own.
 */
#include "gui/run/run_display.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel {

RunDisplayStep RunDisplay::handle(const ProgressMessage& message, Clock::time_point now) {
    // The tally takes the message first, because the text for a failed run below is drawn from it.
    tally_.add(message, now);
    RunDisplayStep step;
    switch (message.kind) {
    case MessageKind::Done:
        step.run_ended = true;
        step.box = RunBox{RunBox::Kind::Information, u"完成"_s, u"全部处理完成！"_s};
        step.open_output_folder = true;
        break;
    case MessageKind::Error: {
        step.run_ended = true;
        // Throws if the payload holds another type; by then the tally already has the message.
        const QString& text = std::get<QString>(message.payload);
        step.box = RunBox{RunBox::Kind::Error, u"错误"_s, text.isEmpty() ? u"处理失败"_s : text};
        break;
    }
    case MessageKind::Failed:
        step.run_ended = true;
        step.box = RunBox{RunBox::Kind::Error, u"处理未全部完成"_s, tally_.summary_text()};
        break;
    case MessageKind::Canceled:
        step.run_ended = true;
        step.box = RunBox{RunBox::Kind::Information, u"已取消"_s, u"处理已被用户取消。"_s};
        break;
    default:
        break;
    }
    return step;
}

QString RunDisplay::summary() const {
    // Both a run under way and a tally without files give an empty text.
    if (tally_.running() || tally_.file_count() == 0)
        return {};
    return u"上次处理："_s + tally_.summary_line();
}

QString RunDisplay::total_label() const {
    return u"总进度：%1%"_s.arg(tally_.total_percent());
}

QString RunDisplay::run_label() const {
    const int count = tally_.file_count();
    if (count == 0)
        return {};
    int running = 0;
    // File indices start at 1, so the last one equals the count.
    for (int index = 1; index <= count; ++index)
        running += tally_.file_state(index) == FileState::Running ? 1 : 0;
    const RunCounts counts = tally_.counts();
    QString label = u"%1/%2 完成"_s.arg(counts.done).arg(count);
    if (counts.failed > 0)
        label += u"，%1 个失败"_s.arg(counts.failed);
    if (running > 0)
        label += u"，%1 个进行中"_s.arg(running);
    return label;
}

QString RunDisplay::file_state_text(int index) const {
    switch (tally_.file_state(index)) {
    case FileState::Waiting:
        return u"等待"_s;
    case FileState::Running:
        return u"处理中 %1%"_s.arg(tally_.file_percent(index));
    case FileState::Done:
        return u"完成"_s;
    case FileState::Failed:
        return u"失败"_s;
    case FileState::Cancelled:
        return u"已取消"_s;
    case FileState::NotStarted:
        return u"未开始"_s;
    }
    return {};
}

QString RunDisplay::time_left(Clock::time_point now) const {
    const std::optional<long long> seconds = tally_.seconds_left(now);
    return seconds ? u"剩余约 "_s + time_left_text(*seconds) : QString();
}

QString time_left_text(long long seconds) {
    // A negative estimate counts as 0 seconds.
    seconds = std::max(seconds, 0LL);
    if (seconds < 60)
        return u"%1 秒"_s.arg(seconds);
    if (seconds < 3600)
        return u"%1 分 %2 秒"_s.arg(seconds / 60).arg(seconds % 60);
    // Leftover seconds are cut off, not rounded: 3900 leaves 300 after the hour and gives 1 hour 5
    // minutes, and 3659 gives 1 hour 0 minutes.
    return u"%1 小时 %2 分"_s.arg(seconds / 3600).arg(seconds % 3600 / 60);
}

} // namespace korvel
