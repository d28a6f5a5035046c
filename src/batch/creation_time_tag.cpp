#include "batch/creation_time_tag.h"

#include "base/platform.h"
#include "timetext/file_clock.h"

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

constexpr qint64 MS_PER_SECOND = 1000;
constexpr qint64 US_PER_MS = 1000;
constexpr qint64 US_PER_S = 1'000'000;
// 1970-01-01 00:00:01 and 2040-02-06 06:28:15 UTC: 1904-based 32-bit seconds that FFmpeg reads
// back as the same time (a stored 0 is no time at all).
constexpr qint64 MP4_FIRST_S = 1;
constexpr qint64 MP4_LAST_S = 0xFFFF'FFFFLL - 2'082'844'800LL;
// Matroska's DateUTC: nanoseconds since 2001-01-01 in a signed 64-bit number, which FFmpeg
// computes from microseconds.
constexpr qint64 MKV_EPOCH_US = 978'307'200'000'000LL;
constexpr qint64 MKV_REACH_US = 9'223'372'036'854'775LL;

qint64 floor_div(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

QString utc_text(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QString refusal_text(const QString& kind, qint64 first_ms, qint64 last_ms) {
    return u"%1 文件的 creation_time 只能记录 UTC %2 至 %3 之间的时间"_s.arg(
        kind, utc_text(first_ms), utc_text(last_ms));
}

} // namespace

CreationTimeTag creation_time_tag(const std::optional<QDateTime>& start_utc,
                                  const QString& out_path) {
    if (!start_utc)
        return {};
    const qint64 ms = start_utc->toMSecsSinceEpoch();
    const QString ext = path_extension(host_platform(), out_path).toLower();
    if (ext == u".mp4"_s || ext == u".m4v"_s || ext == u".mov"_s) {
        const qint64 seconds = floor_div(ms, MS_PER_SECOND);
        if (seconds < MP4_FIRST_S || seconds > MP4_LAST_S)
            return {QString(), refusal_text(ext.mid(1).toUpper(), MP4_FIRST_S * MS_PER_SECOND,
                                            MP4_LAST_S * MS_PER_SECOND)};
    } else if (ext == u".mkv"_s) {
        // FFmpeg shows a time before 1970 with a fraction as the next second less a negative
        // fraction; to its second it reads back right.
        const qint64 kept_ms = ms < 0 ? floor_div(ms, MS_PER_SECOND) * MS_PER_SECOND : ms;
        const qint64 since_2001_us = kept_ms * US_PER_MS - MKV_EPOCH_US;
        if (since_2001_us < -MKV_REACH_US || since_2001_us > MKV_REACH_US)
            return {QString(),
                    refusal_text(u"MKV"_s,
                                 -floor_div(MKV_REACH_US - MKV_EPOCH_US, US_PER_S) * MS_PER_SECOND,
                                 floor_div(MKV_EPOCH_US + MKV_REACH_US, US_PER_S) * MS_PER_SECOND)};
        return {creation_time_text(QDateTime::fromMSecsSinceEpoch(kept_ms, Qt::UTC)), {}};
    }
    return {creation_time_text(*start_utc), {}};
}

} // namespace korvel
