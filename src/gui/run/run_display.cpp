#include "gui/run/run_display.h"

#include <numeric>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

QString file_progress_label(int percent) {
    return u"当前文件：%1%"_s.arg(percent);
}

} // namespace

void RunDisplay::show_total(int percent) {
    total_percent_ = percent;
    total_label_ = u"总进度：%1%"_s.arg(percent);
}

RunDisplayStep RunDisplay::handle(const ProgressMessage& message, Clock::time_point now) {
    RunDisplayStep step;
    switch (message.kind) {
    case MessageKind::InitTotal: {
        const auto& run = std::get<RunAnnouncement>(message.payload);
        file_total_ = run.count;
        file_names_ = run.names;
        file_pcts_.clear();
        states_.clear();
        for (int i = 1; i <= file_total_; ++i) {
            file_pcts_[i] = 0;
            states_[i] = FileState::Waiting;
        }
        show_total(0);
        file_percent_ = 0;
        file_label_ = file_progress_label(0);
        running_ = true;
        started_ = now;
        break;
    }
    case MessageKind::Total: {
        // While the files are known, the bar follows their mean; only the closing 100 counts.
        const int percent = std::get<TotalProgress>(message.payload).percent;
        if (file_total_ == 0 || percent == 100)
            show_total(percent);
        break;
    }
    case MessageKind::File: {
        const auto& file = std::get<FileProgress>(message.payload);
        file_percent_ = file.percent;
        if (!file.index || file_total_ == 0) {
            file_label_ = file_progress_label(file.percent);
            break;
        }
        const int index = *file.index;
        file_pcts_[index] = file.percent;
        if (const auto state = states_.find(index);
            state != states_.end() && state->second == FileState::Waiting)
            state->second = FileState::Running;
        const long long sum =
            std::accumulate(file_pcts_.begin(), file_pcts_.end(), 0LL,
                            [](long long s, const auto& p) { return s + p.second; });
        show_total(static_cast<int>(sum / file_total_));
        QString name = file.name;
        if (name.isEmpty())
            if (const auto known = file_names_.find(index); known != file_names_.end())
                name = known->second;
        file_label_ = u"当前文件[%1/%2]：%3%"_s.arg(
            QString::number(index), QString::number(file_total_), QString::number(file.percent));
        if (!name.isEmpty())
            file_label_ += u' ' + name;
        break;
    }
    case MessageKind::FileDone:
        states_[std::get<FileFinished>(message.payload).index] = FileState::Done;
        break;
    case MessageKind::FileFailed:
        states_[std::get<FileFinished>(message.payload).index] = FileState::Failed;
        break;
    case MessageKind::NotStarted:
        for (auto& [index, state] : states_)
            if (state == FileState::Waiting)
                state = FileState::NotStarted;
        break;
    case MessageKind::Done:
        running_ = false;
        step.run_ended = true;
        step.box = RunBox{RunBox::Kind::Information, u"完成"_s, u"全部处理完成！"_s};
        step.open_output_folder = true;
        break;
    case MessageKind::Error: {
        running_ = false;
        step.run_ended = true;
        const QString& text = std::get<QString>(message.payload);
        step.box = RunBox{RunBox::Kind::Error, u"错误"_s, text.isEmpty() ? u"处理失败"_s : text};
        break;
    }
    case MessageKind::Canceled:
        running_ = false;
        step.run_ended = true;
        for (auto& [index, state] : states_) {
            if (state == FileState::Running)
                state = FileState::Cancelled;
            else if (state == FileState::Waiting)
                state = FileState::NotStarted;
        }
        step.box = RunBox{RunBox::Kind::Information, u"已取消"_s, u"处理已被用户取消。"_s};
        break;
    }
    return step;
}

FileState RunDisplay::file_state(int index) const {
    const auto state = states_.find(index);
    return state == states_.end() ? FileState::Waiting : state->second;
}

int RunDisplay::file_percent_of(int index) const {
    const auto percent = file_pcts_.find(index);
    return percent == file_pcts_.end() ? 0 : percent->second;
}

QString RunDisplay::file_state_text(int index) const {
    switch (file_state(index)) {
    case FileState::Waiting:
        return u"等待"_s;
    case FileState::Running:
        return u"%1%"_s.arg(file_percent_of(index));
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
    if (!running_ || file_total_ == 0)
        return {};
    // The mean progress so far, unrounded, and the rate it came at.
    const double sum = std::accumulate(file_pcts_.begin(), file_pcts_.end(), 0.0,
                                       [](double s, const auto& p) { return s + p.second; });
    const double mean = sum / file_total_;
    if (mean <= 0 || mean >= 100)
        return {};
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    const auto left = static_cast<long long>(elapsed * (100 - mean) / mean + 0.5);
    return u"剩余约 "_s + time_left_text(left);
}

QString time_left_text(long long seconds) {
    seconds = std::max(seconds, 0LL);
    if (seconds < 60)
        return u"%1 秒"_s.arg(seconds);
    if (seconds < 3600)
        return u"%1 分 %2 秒"_s.arg(seconds / 60).arg(seconds % 60);
    return u"%1 小时 %2 分"_s.arg(seconds / 3600).arg(seconds % 3600 / 60);
}

} // namespace korvel
