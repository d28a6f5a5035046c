#include "cli/run_progress.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel::cli {

QString progress_bar(int percent, int width) {
    const int filled = std::clamp(percent, 0, 100) * width / 100;
    return u'[' + QString(filled, u'#') + QString(width - filled, u'.') + u']';
}

QString clock_text(long long seconds) {
    seconds = std::max(seconds, 0LL);
    const QString mm_ss = u"%1:%2"_s.arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                              .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return seconds >= 3600 ? QString::number(seconds / 3600) + u':' + mm_ss : mm_ss;
}

RunProgress::RunProgress(bool interactive, Clock::time_point start)
    : interactive_(interactive), start_(start) {}

int RunProgress::total_percent() const {
    if (count_ == 0)
        return 0;
    int sum = 0;
    for (const auto& [index, percent] : percents_)
        sum += percent;
    return sum / count_;
}

QString RunProgress::file_label(int index) const {
    const auto name = names_.find(index);
    return u"[%1/%2] %3"_s.arg(QString::number(index), QString::number(count_),
                               name == names_.end() ? QString() : name->second);
}

QString RunProgress::handle(const ProgressMessage& message, Clock::time_point) {
    switch (message.kind) {
    case MessageKind::InitTotal: {
        const auto& run = std::get<RunAnnouncement>(message.payload);
        count_ = run.count;
        names_ = run.names;
        percents_.clear();
        active_.clear();
        for (int i = 1; i <= count_; ++i)
            percents_[i] = 0;
        return {};
    }
    case MessageKind::File: {
        const auto& file = std::get<FileProgress>(message.payload);
        if (file.index && count_ > 0) {
            percents_[*file.index] = file.percent;
            active_[*file.index] = true;
        }
        return {};
    }
    case MessageKind::FileDone: {
        const int index = std::get<FileFinished>(message.payload).index;
        percents_[index] = 100;
        active_.erase(index);
        return u"完成 "_s + file_label(index) + u'\n';
    }
    default:
        return {};
    }
}

QString RunProgress::block(Clock::time_point now) const {
    if (!interactive_ || count_ == 0)
        return {};
    const int total = total_percent();
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - start_).count();
    QString text =
        u"总进度 "_s + progress_bar(total, 30) +
        u" %1%  已用 %2"_s.arg(QString::number(total).rightJustified(3), clock_text(elapsed));
    if (total > 0 && total < 100)
        text += u"  剩余约 "_s + clock_text(elapsed * (100 - total) / total);
    text += u'\n';
    for (const auto& [index, running] : active_) {
        const int percent = percents_.at(index);
        text += u"  "_s + progress_bar(percent, 20) +
                u" %1% "_s.arg(QString::number(percent).rightJustified(3)) + file_label(index) +
                u'\n';
    }
    return text;
}

} // namespace korvel::cli
