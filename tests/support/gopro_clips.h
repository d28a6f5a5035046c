#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// GoPro telemetry (GPMF) written from its documented layout, and clips that carry it as a "gpmd"
// data track muxed by the real ffmpeg.
namespace korvel::test {

// One item: key, type letter, sample size, sample count, then the data padded to 4 bytes.
QByteArray gpmf_item(const char* key, char type, int sample_size, int count,
                     const QByteArray& data);
// A nested item (type 0) holding `inner`.
QByteArray gpmf_nest(const char* key, const QByteArray& inner);

// A HERO5–HERO10 packet: DEVC → STRM with GPSF `fix`, GPSU `utc` ("yymmddhhmmss.sss") and one
// GPS5 sample.
QByteArray gpsu_packet(const QByteArray& utc, std::uint32_t fix);
// A HERO11+ packet: DEVC → STRM with TYPE "lllllllSS", SCAL and one GPS9 sample per (days since
// 2000-01-01, milliseconds since midnight, fix).
struct Gps9Sample {
    std::int32_t days = 0;
    std::int32_t milliseconds = 0;
    std::uint16_t fix = 0;
};
QByteArray gps9_packet(const std::vector<Gps9Sample>& samples);

// A 64x48 clip of `seconds` whose telemetry track holds `packets`, one a second from 0, with the
// output options for the whole file (e.g. {"-metadata", "creation_time=..."}). The container is
// QuickTime's, as GoPro's MP4 files are. Gives ffmpeg's error, "" on success.
QString make_gopro_clip(const QString& path, double seconds, const std::vector<QByteArray>& packets,
                        const QStringList& output_options = {});

} // namespace korvel::test
