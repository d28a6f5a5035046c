/*
 * Builds GPMF telemetry bytes and muxes them into a small video with ffmpeg. Packets grow from the
 * inside out: big_endian writes the numbers, gpmf_item puts a header before the data, gpmf_nest
 * wraps finished items, and the two packet builders nest a stream in a device. make_gopro_clip
 * then encodes a video, writes the packets to a raw file at equal sizes and joins the two files
 * without encoding again.
 */
#include "support/gopro_clips.h"

#include "support/media_clips.h"
#include "support/test_support.h"

#include <QFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel::test {

namespace {

// Most significant byte first: 500 in 2 bytes is 01 F4. Higher bytes of a value that does not fit
// are dropped.
QByteArray big_endian(std::uint64_t value, int bytes) {
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xff));
    return out;
}

} // namespace

QByteArray gpmf_item(const char* key, char type, int sample_size, int count,
                     const QByteArray& data) {
    // `key` must have four readable characters. Size and count are written as given, so they must
    // match `data`. The padding is not counted: a 15-byte text makes 8 + 15 = 23 bytes, padded to
    // 24.
    QByteArray item(key, 4);
    item.append(type);
    item.append(static_cast<char>(sample_size));
    item.append(big_endian(static_cast<std::uint64_t>(count), 2));
    item.append(data);
    while (item.size() % 4 != 0)
        item.append('\0');
    return item;
}

QByteArray gpmf_nest(const char* key, const QByteArray& inner) {
    // The count is the inner length in bytes and has a 2-byte field, so `inner` must stay within
    // 65535.
    return gpmf_item(key, '\0', 1, static_cast<int>(inner.size()), inner);
}

// `utc` must be 16 characters long, as its item declares one 16-byte sample.
QByteArray gpsu_packet(const QByteArray& utc, std::uint32_t fix) {
    QByteArray gps5;
    for (int i = 0; i < 5; ++i)
        gps5.append(big_endian(static_cast<std::uint32_t>(225'430'960 + i), 4));
    const QByteArray stream =
        gpmf_item("STNM", 'c', 1, 15, "GPS (Lat., Long") +
        gpmf_item("GPSF", 'L', 4, 1, big_endian(fix, 4)) + gpmf_item("GPSU", 'U', 16, 1, utc) +
        gpmf_item("GPSP", 'S', 2, 1, big_endian(500, 2)) + gpmf_item("GPS5", 'l', 20, 1, gps5);
    return gpmf_nest("DEVC",
                     gpmf_item("DVID", 'L', 4, 1, big_endian(1, 4)) + gpmf_nest("STRM", stream));
}

QByteArray gps9_packet(const std::vector<Gps9Sample>& samples) {
    // One divisor per field, in the order of the TYPE letters: days by 1, milliseconds by 1000 to
    // give seconds, fix by 1. Seven 4-byte and two 2-byte fields make the 32 bytes of a sample.
    QByteArray scales;
    for (const std::uint32_t scale :
         {10'000'000U, 10'000'000U, 1000U, 1000U, 100U, 1U, 1000U, 100U, 1U})
        scales.append(big_endian(scale, 4));
    QByteArray data;
    for (const Gps9Sample& sample : samples) {
        for (int i = 0; i < 5; ++i)
            data.append(big_endian(static_cast<std::uint32_t>(1000 + i), 4));
        data.append(big_endian(static_cast<std::uint32_t>(sample.days), 4));
        data.append(big_endian(static_cast<std::uint32_t>(sample.milliseconds), 4));
        data.append(big_endian(150, 2));
        data.append(big_endian(sample.fix, 2));
    }
    const QByteArray stream = gpmf_item("STNM", 'c', 1, 3, "GPS") +
                              gpmf_item("SCAL", 'L', 4, 9, scales) +
                              gpmf_item("TYPE", 'c', 1, 9, "lllllllSS") +
                              gpmf_item("GPS9", '?', 32, static_cast<int>(samples.size()), data);
    return gpmf_nest("DEVC", gpmf_nest("STRM", stream));
}

QString make_gopro_clip(const QString& path, double seconds, const std::vector<QByteArray>& packets,
                        const QStringList& output_options) {
    const QString video = path + u".video.mp4"_s;
    if (QString error = make_clip(video, seconds, true, false, {u"-c:v"_s, u"libx264"_s});
        !error.isEmpty())
        return error;
    // ffmpeg's raw data reader cuts a file into packets of one size: each payload is padded to
    // the longest with an item under the zero key, which readers skip. A last empty packet closes
    // the track, as the muxer drops the final packet's length otherwise.
    qsizetype longest = 0;
    for (const QByteArray& packet : packets)
        longest = std::max(longest, packet.size());
    // Leaves room for the 8-byte header of a padding item after even the longest packet.
    longest += 8;
    QByteArray all;
    for (const QByteArray& packet : packets) {
        // With packets of 100 and 60 bytes, `longest` is 108: the pads are 8 and 48, and their
        // items declare 0 and 40 bytes of data.
        const qsizetype pad = longest - packet.size();
        all += packet + QByteArray(5, '\0') + QByteArray(1, '\x01') +
               big_endian(static_cast<std::uint64_t>(pad - 8), 2) + QByteArray(pad - 8, '\0');
    }
    all += QByteArray(longest, '\0');
    const QString raw = path + u".gpmf"_s;
    write_file(raw, all);
    // ffmpeg applies input options to the next -i, so the packet size must come before the raw
    // file. The setts filter puts packet N at N seconds, and `output_options` must stand before
    // the output path.
    const QString error = run_ffmpeg(
        QStringList{u"-i"_s, video, u"-f"_s, u"data"_s, u"-raw_packet_size"_s,
                    QString::number(longest), u"-i"_s, raw, u"-map"_s, u"0"_s, u"-map"_s, u"1"_s,
                    u"-c"_s, u"copy"_s, u"-bsf:d"_s, u"setts=ts=N/TB"_s, u"-tag:d"_s, u"gpmd"_s} +
        output_options + QStringList{u"-f"_s, u"mov"_s, path});
    QFile::remove(video);
    QFile::remove(raw);
    return error;
}

} // namespace korvel::test
