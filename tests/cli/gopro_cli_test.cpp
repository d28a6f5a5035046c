#include "support/gopro_clips.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <map>

using namespace Qt::StringLiterals;
using korvel::test::run_cli;

namespace {

// Two GoPro clips from one morning in Shenzhen. The first (GPSU, as a HERO5 to HERO10 writes it)
// found its fix two seconds in, and its camera wrote its local time into creation_time, which read
// as UTC (the default) would put it 8 hours late. The second (GPS9, HERO11 on) had its fix from the
// start and no creation_time. A third never found a fix: the ladder goes on to creation_time.
class GoProClips : public testing::Test {
protected:
    QTemporaryDir root;
    QString at(const QString& relative) const { return QDir(root.path()).filePath(relative); }

    void SetUp() override {
        QDir().mkpath(at(u"card"_s));
        ASSERT_EQ(korvel::test::make_gopro_clip(
                      at(u"card/GX010001.MP4"_s), 4,
                      {korvel::test::gpsu_packet("240513002956.000", 0),
                       korvel::test::gpsu_packet("240513002957.000", 0),
                       korvel::test::gpsu_packet("240513003000.250", 3)},
                      {u"-metadata"_s, u"creation_time=2024-05-13T08:29:58Z"_s}),
                  QString());
        // 2024-05-13 is day 8899 after 2000-01-01; 00:35:10.500 UTC.
        ASSERT_EQ(
            korvel::test::make_gopro_clip(at(u"card/GX010002.MP4"_s), 2,
                                          {korvel::test::gps9_packet({{8899, 2'110'500, 3}}),
                                           korvel::test::gps9_packet({{8899, 2'111'500, 3}})}),
            QString());
        ASSERT_EQ(korvel::test::make_gopro_clip(
                      at(u"card/GX010003.MP4"_s), 2,
                      {korvel::test::gpsu_packet("240513004000.000", 0)},
                      {u"-metadata"_s, u"creation_time=2024-05-13T00:40:00Z"_s}),
                  QString());
    }
};

// `times --json` gives each clip the start its GPS time says, in the footage zone, and names the
// source; the clip without a fix takes its creation_time.
TEST_F(GoProClips, TimesTakeTheStartFromTheGpsTime) {
    const auto result =
        run_cli(QStringList{u"times"_s, u"--json"_s, u"--set"_s, u"mode=file"_s, u"--set"_s,
                            u"time_zone=Asia/Shanghai"_s, at(u"card"_s)});
    ASSERT_EQ(result.exit_code, 0) << result.err.toStdString();
    const std::map<QString, nlohmann::json> rows = korvel::test::times_rows_by_name(result.out);
    ASSERT_EQ(rows.size(), 3U) << result.out.toStdString();
    const std::string note = "取自 GoPro 的 GPS 时间（UTC），已换算到所选时区";
    const std::map<QString, std::tuple<std::string, std::string, std::string>> expected{
        {u"GX010001.MP4"_s, {"2024-05-13 08:29:58.250000+08:00", "gps", note}},
        {u"GX010002.MP4"_s, {"2024-05-13 08:35:10.500000+08:00", "gps", note}},
        {u"GX010003.MP4"_s, {"2024-05-13 08:40:00.000000+08:00", "creation_time", ""}},
    };
    for (const auto& [name, want] : expected) {
        SCOPED_TRACE(name.toStdString());
        const nlohmann::json& row = rows.at(name);
        EXPECT_EQ(row["start"], std::get<0>(want));
        EXPECT_EQ(row["source"], std::get<1>(want));
        EXPECT_EQ(row["note"].is_string() ? row["note"].get<std::string>() : "", std::get<2>(want));
    }
}

} // namespace
