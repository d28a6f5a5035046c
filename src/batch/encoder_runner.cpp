#include "batch/encoder_runner.h"

#include "media/process.h"

#include <QRegularExpression>
#include <QStringView>

#include <algorithm>
#include <deque>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

QString without_trailing_blanks(const QString& line) {
    qsizetype end = line.size();
    while (end > 0 && line[end - 1].isSpace())
        --end;
    return line.left(end);
}

// A line of ffmpeg's "-progress" report ("frame=25", "stream_0_0_q=28.0", "progress=end"): it
// says nothing about a failure and would push the error messages out of the tail.
bool is_progress_report(const QString& trimmed) {
    static const QRegularExpression report(
        u"^(frame|fps|stream_\\d+_\\d+_q|bitrate|total_size|out_time_us|out_time_ms|out_time|"
        "dup_frames|drop_frames|speed|progress)=\\S*$"_s);
    return report.match(trimmed).hasMatch();
}

long long floor_div(long long a, long long b) {
    const long long q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

} // namespace

std::optional<int> progress_percent(const QString& value, long long duration_ms) {
    bool ok = false;
    const long long microseconds = value.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (duration_ms <= 0)
        return std::nullopt;
    // Keep the product in range for absurd values: anything past the end is 100 anyway.
    const long long duration_us = duration_ms * 1000;
    const long long clamped = std::clamp(microseconds, -duration_us, 2 * duration_us);
    return static_cast<int>(std::clamp(floor_div(clamped * 100, duration_us), 0LL, 100LL));
}

EncoderRunResult run_ffmpeg_progress(const QStringList& args, long long duration_ms,
                                     std::optional<int> index, const QString& name,
                                     MessageQueue& queue, const Flag& stop) {
    auto child = run_popen(args);
    int last_percent = 0;
    std::deque<QString> tail;
    auto post = [&](int percent) {
        queue.post({MessageKind::File, FileProgress{index, percent, name}});
    };
    while (auto line = child->read_line()) {
        const QString trimmed = line->trimmed();
        if (!is_progress_report(trimmed)) {
            tail.push_back(without_trailing_blanks(*line));
            if (tail.size() > TAIL_LINES)
                tail.pop_front();
        }
        if (trimmed.startsWith(u"out_time_ms="_s)) {
            const auto percent =
                progress_percent(trimmed.mid(trimmed.indexOf(u'=') + 1), duration_ms);
            if (percent && *percent != last_percent) {
                last_percent = *percent;
                post(last_percent);
            }
        }
        if (stop.is_set()) {
            child->terminate();
            return {false, QString()};
        }
    }
    const int exit_code = child->wait();
    post(exit_code == 0 ? 100 : last_percent);
    return {exit_code == 0, QStringList(tail.begin(), tail.end()).join(u'\n')};
}

} // namespace korvel
