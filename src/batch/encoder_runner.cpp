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

// A line of ffmpeg's "-progress" report ("frame=25", "speed=   0x", "progress=end"): one key and
// its value, whatever the key and however the value is padded. It says nothing about a failure
// and would push the error messages out of the tail. ffmpeg's own status line
// ("frame=  25 fps=0.0 q=-1.0 size=N/A") holds several keys and stays.
bool is_progress_report(const QString& trimmed) {
    static const QRegularExpression key_value(u"^[A-Za-z_][A-Za-z0-9_]*="_s);
    static const QRegularExpression another_key(u"\\s[A-Za-z_][A-Za-z0-9_]*="_s);
    return key_value.match(trimmed).hasMatch() && !another_key.match(trimmed).hasMatch();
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
                                     MessageSink& queue, const Flag& stop) {
    auto child = run_popen(args);
    int last_percent = 0;
    std::deque<QString> tail;
    auto post = [&](int percent) { queue.post(FileProgress{index, percent, name}); };
    const auto stopping = [&stop] { return stop.is_set(); };
    while (auto line = child->read_line(stopping)) {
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
        if (stop.is_set())
            break;
    }
    if (stop.is_set() && child->running()) {
        child->terminate();
        return {false, QString()};
    }
    const int exit_code = child->wait();
    post(exit_code == 0 ? 100 : last_percent);
    return {exit_code == 0, QStringList(tail.begin(), tail.end()).join(u'\n')};
}

} // namespace korvel
