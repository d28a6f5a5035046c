/*
 * Turns the messages of a run into terminal text. handle feeds each message to the tally and
 * returns a lasting line when a file ends; block draws the live bars from that same tally. A
 * message that bypassed handle would be missing from the bars. Nothing is printed here: the caller
 * gets strings.
 */
#include "cli/run_progress.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel::cli {

QString progress_bar(int percent, int width) {
    // Integer division rounds down: 99 percent of 30 gives 29 marks, so the bar is full only at
    // 100.
    const int filled = std::clamp(percent, 0, 100) * width / 100;
    return u'[' + QString(filled, u'#') + QString(width - filled, u'.') + u']';
}

QString clock_text(long long seconds) {
    seconds = std::max(seconds, 0LL);
    // Minutes wrap at 60 because hours are put in front: 3725 seconds become "1:02:05", and 65
    // become "01:05".
    const QString mm_ss = u"%1:%2"_s.arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                              .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return seconds >= 3600 ? QString::number(seconds / 3600) + u':' + mm_ss : mm_ss;
}

QString RunProgress::file_label(int index) const {
    // Passing all values in one arg call keeps a "%1" inside a file name from being replaced.
    return u"[%1/%2] %3"_s.arg(QString::number(index), QString::number(tally_.file_count()),
                               tally_.file_name(index));
}

QString RunProgress::handle(const ProgressMessage& message, Clock::time_point now) {
    tally_.add(message, now);
    if (const auto* done = std::get_if<FileDone>(&message))
        return u"完成 "_s + file_label(done->index) + u'\n';
    // Why it failed comes with the run's summary.
    if (const auto* failed = std::get_if<FileFailed>(&message); failed && failed->index > 0)
        return u"失败 "_s + file_label(failed->index) + u'\n';
    return {};
}

QString RunProgress::block(Clock::time_point now) const {
    if (!interactive_ || tally_.file_count() == 0)
        return {};
    const int total = tally_.total_percent();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::seconds>(now - tally_.started()).count();
    QString text =
        u"总进度 "_s + progress_bar(total, 30) +
        u" %1%  已用 %2"_s.arg(QString::number(total).rightJustified(3), clock_text(elapsed));
    if (const std::optional<long long> left = tally_.seconds_left(now))
        text += u"  剩余约 "_s + clock_text(*left);
    text += u'\n';
    // File indexes start at 1, as in the labels.
    for (int index = 1; index <= tally_.file_count(); ++index) {
        if (tally_.file_state(index) != FileState::Running)
            continue;
        const int percent = tally_.file_percent(index);
        text += u"  "_s + progress_bar(percent, 20) +
                u" %1% "_s.arg(QString::number(percent).rightJustified(3)) + file_label(index) +
                u'\n';
    }
    return text;
}

} // namespace korvel::cli
