#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace korvel {

// The creation_time tag of one output: the stamp's start in UTC where the output's container
// holds it exactly as FFmpeg writes and reads it back, else nothing with a word why. MP4 and MOV
// keep whole seconds since 1904 in 32 bits, and FFmpeg reads a time before 1970 there as one after
// it: 1970-01-01 00:00:01 to 2040-02-06 06:28:15. Matroska keeps nanoseconds since 2001 in 64
// bits: 1708-09-22 00:12:44 to 2293-04-11 23:47:16; FFmpeg misreads a fraction before 1970, so such
// a time is written to its second. Other containers (AVI) keep no recording time: the text is
// handed on, and the muxer leaves it out as it always has.
struct CreationTimeTag {
    // The tag's text; "" when the container cannot hold the start (the source's tag goes too);
    // nothing when the start has no place in UTC (the source's tag stays).
    std::optional<QString> text;
    QString refusal; // when "": "MP4 文件的 creation_time 只能记录 UTC … 至 … 之间的时间"
};
CreationTimeTag creation_time_tag(const std::optional<QDateTime>& start_utc,
                                  const QString& out_path);

} // namespace korvel
