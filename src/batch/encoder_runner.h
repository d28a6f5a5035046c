#pragma once

#include "batch/progress.h"

#include <QStringList>

#include <optional>

namespace korvel {

struct EncoderRunResult {
    bool ok = false;
    QString tail; // the last lines of ffmpeg's messages (no progress reports), joined with LF
};

inline constexpr int TAIL_LINES = 60;

// The percentage of a file that a progress value stands for: ffmpeg's "out_time_ms" counts
// microseconds (the same number as "out_time_us"), so it is scaled against the duration in
// milliseconds times 1000, floored and clamped to 0..100. nullopt for a value that is no integer.
std::optional<int> progress_percent(const QString& value, long long duration_ms);

// Runs one ffmpeg command (which carries "-progress pipe:1"), posts each change of the file's
// percentage as a `file` message, keeps the tail of its messages for the error report, and stops
// the child within moments once `stop` is set, whether it writes or not (then gives ok false and
// an empty tail, without a final message). Throws ProcessError when ffmpeg cannot be started.
EncoderRunResult run_ffmpeg_progress(const QStringList& args, long long duration_ms,
                                     std::optional<int> index, const QString& name,
                                     MessageSink& queue, const Flag& stop);

} // namespace korvel
