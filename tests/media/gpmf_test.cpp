#include "media/gpmf.h"
#include "support/gopro_clips.h"
#include "support/media_clips.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;
using korvel::gps_time_in_packet;
using korvel::GpsTime;
using namespace korvel::test;

namespace {

// The packet read from a buffer of exactly its size, so that a read past its end is one past
// the allocation (valgrind and the sanitizers see it).
std::optional<GpsTime> read_packet(const QByteArray& bytes) {
    const std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
    return gps_time_in_packet(exact.data(), exact.size());
}

constexpr std::int32_t DAYS_TO_2024_05_13 = 8899;
constexpr std::int32_t DAYS_TO_2024_02_29 = 8825;
const GpsTime MAY_13{2024, 5, 13, 8, 30, 0, 250'000};

TEST(GpsTimeInPacket, ReadsTheFirstFixedTimeOfEachCamera) {
    const std::vector<std::tuple<std::string, QByteArray, std::optional<GpsTime>>> cases = {
        {"GPSU with a 3D fix", gpsu_packet("240513083000.250", 3), MAY_13},
        {"GPSU with a 2D fix", gpsu_packet("240513083000.250", 2), MAY_13},
        {"GPSU without a fix", gpsu_packet("240513083000.250", 0), std::nullopt},
        {"GPSU with a date that is no date", gpsu_packet("241313083000.250", 3), std::nullopt},
        {"GPSU with a letter in it", gpsu_packet("24051308300x.250", 3), std::nullopt},
        {"GPSU without GPSF",
         gpmf_nest("DEVC", gpmf_nest("STRM", gpmf_item("GPSU", 'U', 16, 1, "240513083000.250"))),
         std::nullopt},
        {"GPS9, the first sample without a fix",
         gps9_packet({{DAYS_TO_2024_05_13, 30'599'000, 0}, {DAYS_TO_2024_05_13, 30'600'250, 3}}),
         MAY_13},
        {"GPS9 with a 2D fix on a leap day", gps9_packet({{DAYS_TO_2024_02_29, 86'399'999, 2}}),
         GpsTime{2024, 2, 29, 23, 59, 59, 999'000}},
        {"GPS9 without a fix", gps9_packet({{DAYS_TO_2024_05_13, 30'600'250, 0}}), std::nullopt},
        {"GPS9 past midnight", gps9_packet({{DAYS_TO_2024_05_13, 86'400'000, 3}}), std::nullopt},
        {"GPS9 before 2000", gps9_packet({{-1, 0, 3}}), std::nullopt},
        {"no GPS stream", gpmf_nest("DEVC", gpmf_nest("STRM", gpmf_item("ACCL", 's', 6, 0, {}))),
         std::nullopt},
        {"empty", QByteArray(), std::nullopt},
        {"zero padding after a packet", gpsu_packet("240513083000.250", 3) + QByteArray(16, '\0'),
         MAY_13},
    };
    for (const auto& [name, bytes, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read_packet(bytes), expected);
    }
}

// Every cut, every changed byte and random bytes: the telemetry comes from the file. A packet
// cut anywhere gives no time; a changed byte gives no time or a real one.
TEST(GpsTimeInPacket, SurvivesCutAndDamagedPackets) {
    for (const QByteArray& whole :
         {gpsu_packet("240513083000.250", 3),
          gps9_packet({{DAYS_TO_2024_05_13, 0, 0}, {DAYS_TO_2024_05_13, 30'600'250, 3}})}) {
        for (qsizetype cut = 0; cut < whole.size(); ++cut)
            EXPECT_EQ(read_packet(whole.left(cut)), std::nullopt) << cut;
        for (qsizetype at = 0; at < whole.size(); ++at)
            for (const char value : {'\0', '\x01', '\x7f', '\x80', '\xff'}) {
                QByteArray damaged = whole;
                damaged[at] = value;
                if (const std::optional<GpsTime> time = read_packet(damaged)) {
                    EXPECT_TRUE(time->month >= 1 && time->month <= 12 && time->hour < 24) << at;
                }
            }
    }
    std::mt19937 random(20240513);
    for (int round = 0; round < 2000; ++round) {
        QByteArray noise(static_cast<qsizetype>(random() % 200), '\0');
        for (char& byte : noise)
            byte = static_cast<char>(random());
        // Some rounds start like a real nest, so that the reader goes deeper than the first key.
        if (round % 2 == 0 && noise.size() >= 8)
            noise.replace(0, 4, "DEVC").replace(4, 1, QByteArray(1, '\0'));
        read_packet(noise);
    }
}

TEST(GpsTimeInPacket, RefusesLengthsPastTheBufferAndEndlessNesting) {
    // A GPSU that says it holds two samples but carries one.
    QByteArray long_claim = gpsu_packet("240513083000.250", 3);
    const qsizetype gpsu = long_claim.indexOf("GPSU");
    long_claim[gpsu + 7] = '\x02';
    EXPECT_EQ(read_packet(long_claim), std::nullopt);

    QByteArray deep = gpsu_packet("240513083000.250", 3);
    for (int level = 0; level < 100; ++level)
        deep = gpmf_nest("DEVC", deep);
    EXPECT_EQ(read_packet(deep), std::nullopt);
    EXPECT_EQ(gps_time_in_packet(nullptr, 8), std::nullopt);
}

// The telemetry track of a clip muxed by ffmpeg: the first two packets have no fix yet.
TEST(ReadGoproGps, ReadsTheFirstFixedPacketAndWhenItPlays) {
    const QTemporaryDir dir;
    const QString clip = dir.filePath(u"GX010001.MP4"_s);
    ASSERT_EQ(
        make_gopro_clip(clip, 4,
                        {gpsu_packet("240513082958.000", 0), gpsu_packet("240513082959.000", 0),
                         gpsu_packet("240513083000.250", 3)}),
        QString());
    ASSERT_EQ(probe_entries(clip, u"stream=codec_tag_string"_s, u"d"_s), u"gpmd"_s);
    const std::optional<korvel::GpsReading> reading = korvel::read_gopro_gps(clip);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->utc, MAY_13);
    EXPECT_DOUBLE_EQ(reading->packet_s, 2.0);

    const QString plain = dir.filePath(u"plain.mp4"_s);
    ASSERT_EQ(make_clip(plain, 1, true, false, {u"-c:v"_s, u"libx264"_s}), QString());
    EXPECT_EQ(korvel::read_gopro_gps(plain), std::nullopt);
    const QString unfixed = dir.filePath(u"GX010002.MP4"_s);
    ASSERT_EQ(make_gopro_clip(unfixed, 2, {gpsu_packet("240513082958.000", 0)}), QString());
    EXPECT_EQ(korvel::read_gopro_gps(unfixed), std::nullopt);
}

} // namespace
