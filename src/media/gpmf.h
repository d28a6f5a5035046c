#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace korvel {

// A GPS clock reading from a GoPro camera's telemetry (GPMF): the satellites' UTC time.
struct GpsTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;
    friend bool operator==(const GpsTime&, const GpsTime&) = default;
};

// The UTC time of the first GPS reading with a fix (2D or 3D) in one telemetry packet: GPSU with
// GPSF (HERO5 to HERO10), or the first GPS9 sample whose fix is 2 or more (HERO11 on). Nothing
// when the packet holds none, or when its items do not fit together: the bytes come from the
// file, so every length is checked against the buffer.
std::optional<GpsTime> gps_time_in_packet(const std::uint8_t* data, std::size_t size);

// The first fixed GPS time in a GoPro file's telemetry track ("gpmd"), with when its packet plays
// (seconds into the file, on the same clock as ProbeInfo::first_picture_s).
struct GpsReading {
    GpsTime utc;
    double packet_s = 0;
    friend bool operator==(const GpsReading&, const GpsReading&) = default;
};
// Reads only the telemetry track's packets, a bounded number of them, and stops at the first with
// a fix. Nothing for a file without such a track, without a fix in its first minutes, or when the
// FFmpeg libraries are not built in.
std::optional<GpsReading> read_gopro_gps(const QString& video);

} // namespace korvel
