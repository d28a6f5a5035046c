/*
 * Runs the times, plan and run commands on two short clips with sidecar files beside them and
 * checks that each clip's start comes from its sidecar. The fixture builds clips and sidecars anew
 * for each test, and the tests pass its `card` folder together with the shared `settings`. The
 * clips' own times are misleading on purpose, so a start taken from the clip itself would show.
 * times and plan are judged by their JSON, the run by the subtitle tracks it writes.
 */
#include "support/media_clips.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <map>

using namespace Qt::StringLiterals;
using korvel::test::run_cli;

namespace {

// A drone's clip and a Sony camera's clip from one morning in Shenzhen, each with the sidecar its
// camera wrote beside it. The drone's creation_time is its local time, which read as UTC (the
// default) would put it 8 hours late; the Sony clip was copied without its creation date and
// a week later, so only its modification time is left in the file.
class SidecarClips : public testing::Test {
protected:
    QTemporaryDir root;
    QString at(const QString& relative) const { return QDir(root.path()).filePath(relative); }

    void SetUp() override {
        QDir().mkpath(at(u"card"_s));
        // make_clip returns an error text, empty on success. A fatal failure in SetUp keeps the
        // test body from running on an incomplete folder.
        ASSERT_EQ(korvel::test::make_clip(at(u"card/DJI_0001.MP4"_s), 2, true, false,
                                          {u"-c:v"_s, u"libx264"_s, u"-metadata"_s,
                                           u"creation_time=2024-05-13T08:30:00Z"_s}),
                  QString());
        // Two cues with a byte order mark and CRLF line ends. The first cue's 08:30:00.123 is the
        // start expected below; the second is 100 ms later and must not be used.
        korvel::test::write_file(
            at(u"card/DJI_0001.SRT"_s),
            "\xef\xbb\xbf"
            "1\r\n00:00:00,000 --> 00:00:00,100\r\n"
            "<font size=\"28\">FrameCnt: 1, DiffTime: 100ms\r\n2024-05-13 08:30:00.123\r\n"
            "[iso: 100] [shutter: 1/500.0] [fnum: 1.7] [ev: 0] [latitude: 22.543096] "
            "[longitude: 114.057865] [rel_alt: 1.200 abs_alt: 45.678] </font>\r\n\r\n"
            "2\r\n00:00:00,100 --> 00:00:00,200\r\n"
            "<font size=\"28\">FrameCnt: 2, DiffTime: 100ms\r\n2024-05-13 08:30:00.223\r\n"
            "</font>\r\n\r\n");
        ASSERT_EQ(korvel::test::make_clip(at(u"card/C0001.MP4"_s), 2, true, false,
                                          {u"-c:v"_s, u"libx264"_s}),
                  QString());
        korvel::test::write_file(
            at(u"card/C0001M01.XML"_s),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<NonRealTimeMeta xmlns=\"urn:schemas-professionalDisc:nonRealTimeMeta:ver.2.00\" "
            "lastUpdate=\"2024-05-13T08:31:00+08:00\">\r\n"
            "\t<Duration value=\"50\"/>\r\n"
            "\t<CreationDate value=\"2024-05-13T08:31:00+08:00\"/>\r\n"
            "\t<Device manufacturer=\"Sony\" modelName=\"ILCE-7SM3\"/>\r\n"
            "</NonRealTimeMeta>\r\n");
        // The time is set after the clip is written, since writing would renew it, and setFileTime
        // needs the file open. 01:00 UTC on 20 May is 09:00 in Shanghai, a week after the
        // sidecar's date.
        QFile sony(at(u"card/C0001.MP4"_s));
        ASSERT_TRUE(sony.open(QIODevice::ReadWrite));
        ASSERT_TRUE(sony.setFileTime(QDateTime(QDate(2024, 5, 20), QTime(1, 0), Qt::UTC),
                                     QFileDevice::FileModificationTime));
    }

    // The zone matters for the drone: 08:30 taken as UTC would become 16:30 in Shanghai.
    const QStringList settings{u"--set"_s, u"mode=file"_s, u"--set"_s,
                               u"time_zone=Asia/Shanghai"_s};
};

// `times --json` and `plan` give each clip the start its sidecar says, and name the sidecar.
TEST_F(SidecarClips, TimesAndPlanTakeTheStartFromTheSidecar) {
    const auto result =
        run_cli(QStringList{u"times"_s, u"--json"_s} + settings + QStringList{at(u"card"_s)});
    ASSERT_EQ(result.exit_code, 0) << result.err.toStdString();
    const std::map<QString, nlohmann::json> rows = korvel::test::times_rows_by_name(result.out);
    // The folder holds four files but gives two rows: sidecars are not listed as clips.
    ASSERT_EQ(rows.size(), 2U) << result.out.toStdString();
    // The SRT states no offset, so the drone's start has none, while the XML's +08:00 is kept in
    // the Sony clip's start.
    const std::map<QString, std::pair<std::string, std::string>> expected{
        {u"DJI_0001.MP4"_s, {"2024-05-13 08:30:00.123000", "取自伴随文件 DJI_0001.SRT"}},
        {u"C0001.MP4"_s, {"2024-05-13 08:31:00.000000+08:00", "取自伴随文件 C0001M01.XML"}},
    };
    for (const auto& [name, want] : expected) {
        SCOPED_TRACE(name.toStdString());
        const nlohmann::json& row = rows.at(name);
        EXPECT_EQ(row["start"], want.first);
        EXPECT_EQ(row["source"], "sidecar");
        EXPECT_EQ(row["note"], want.second);
    }

    const auto planned = run_cli(QStringList{u"plan"_s} + settings +
                                 QStringList{u"-o"_s, at(u"out"_s), at(u"card"_s)});
    ASSERT_EQ(planned.exit_code, 0) << planned.err.toStdString();
    const nlohmann::json plan = nlohmann::json::parse(planned.out.toStdString());
    // Asserted first, because the loop below would pass without checking anything on an empty
    // list.
    ASSERT_EQ(plan["files"].size(), 2U);
    for (const nlohmann::json& file : plan["files"])
        EXPECT_EQ(file["start_source"], "sidecar") << file.dump();
}

// A run stamps each clip from its sidecar's time on.
TEST_F(SidecarClips, ARunStampsFromTheSidecarsTime) {
    // output_mode=soft writes the stamps into an MKV as a subtitle track, so they can be read back
    // as text.
    const auto result =
        run_cli(QStringList{u"run"_s} + settings +
                QStringList{u"--set"_s, u"output_mode=soft"_s, u"--set"_s, u"weekday=false"_s,
                            u"-o"_s, at(u"out"_s), at(u"card"_s)});
    ASSERT_EQ(result.exit_code, 0) << result.err.toStdString();
    const QString drone = korvel::test::first_subtitle_track(at(u"out/DJI_0001.mkv"_s));
    const QString sony = korvel::test::first_subtitle_track(at(u"out/C0001.mkv"_s));
    EXPECT_TRUE(drone.contains(u"2024-05-13 08:30:00"_s)) << drone.toStdString();
    // The hour that creation_time would give if read as UTC.
    EXPECT_FALSE(drone.contains(u"16:30"_s)) << drone.toStdString();
    EXPECT_TRUE(sony.contains(u"2024-05-13 08:31:00"_s)) << sony.toStdString();
    // The date of the modification time set in SetUp.
    EXPECT_FALSE(sony.contains(u"2024-05-20"_s)) << sony.toStdString();
}

} // namespace
