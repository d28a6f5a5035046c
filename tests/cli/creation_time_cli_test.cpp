/*
 * Takes clips through the whole program and reads the result back: it encodes one-second clips,
 * stamps the folder in a single run in the file-time mode, then probes each output's tags and
 * searches the run's standard error. One table row drives all of this for a clip, and the test
 * repeats for each muxer.
 */
#include "batch/batch_fixture.h"

#include "support/media_clips.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using korvel::test::run_cli;

namespace {

// Clips named by their start, from 1899 to 9999, each tagged with another recording time: every
// output gets its stamp's start as creation_time exactly where its container holds it, and
// otherwise none at all, the source's neither, with a warning naming the file.
struct Muxer {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* what;
    QString mode;
    QString ext;
    // Extra variables for the program's environment, as NAME=value.
    QStringList env;
    friend void PrintTo(const Muxer& m, std::ostream* os) { *os << m.what; }
};

class OutputCreationTime : public testing::TestWithParam<Muxer> {};

TEST_P(OutputCreationTime, IsTheStartWhereTheContainerHoldsIt) {
    const Muxer& muxer = GetParam();
    QTemporaryDir root;
    // The start in the name (UTC), and the tag of the output: "" where it cannot be held.
    const std::pair<QString, QString> mp4_cases[] = {
        {u"18990513_083000"_s, {}},
        {u"19031231_235959"_s, {}},
        {u"19040101_000000"_s, {}},
        {u"19691231_235959"_s, {}},
        {u"20240513_083005"_s, u"2024-05-13T08:30:05.000000Z"_s},
        {u"23000101_000000"_s, {}},
        {u"99991231_235900"_s, {}},
    };
    // Matroska counts its date in signed 64-bit nanoseconds from 2001, about 292 years either way:
    // 1899 fits, 2300 does not.
    const std::pair<QString, QString> mkv_cases[] = {
        {u"18990513_083000"_s, u"1899-05-13T08:30:00.000000Z"_s},
        {u"19031231_235959"_s, u"1903-12-31T23:59:59.000000Z"_s},
        {u"19040101_000000"_s, u"1904-01-01T00:00:00.000000Z"_s},
        {u"19691231_235959"_s, u"1969-12-31T23:59:59.000000Z"_s},
        {u"20240513_083005"_s, u"2024-05-13T08:30:05.000000Z"_s},
        {u"23000101_000000"_s, {}},
        {u"99991231_235900"_s, {}},
    };
    // Both tables need the same number of rows: arrays of different lengths would decay to
    // pointers here, and the loops below would not compile.
    const auto& cases = muxer.ext == u".mp4"_s ? mp4_cases : mkv_cases;
    for (const auto& [name, tag] : cases) {
        // The 2020 tag matches no row, so a value copied from the source would show. It also
        // checks that the time in the name wins over the tag.
        const QString clip = QDir(root.path()).filePath(u"in/"_s + name + u".mp4"_s);
        ASSERT_EQ(korvel::test::make_blue_clip(clip, 1, false,
                                               {u"-c:v"_s, u"libx264"_s, u"-metadata"_s,
                                                u"creation_time=2020-01-01T00:00:00Z"_s}),
                  QString());
    }
    const QString out = QDir(root.path()).filePath(u"out"_s);
    // With UTC as the zone, the time in the name is the tag's time unshifted: 083005 gives
    // 08:30:05Z.
    const auto result =
        run_cli({u"run"_s, u"--set"_s, u"mode=file"_s, u"--set"_s, u"time_zone=UTC"_s, u"--set"_s,
                 u"output_mode="_s + muxer.mode, u"-o"_s, out, QDir(root.path()).filePath(u"in"_s)},
                muxer.env);
    ASSERT_EQ(result.exit_code, 0) << result.err.toStdString();
    const QString err = QString::fromUtf8(result.err);
    for (const auto& [name, tag] : cases) {
        const QString output = QDir(out).filePath(name + muxer.ext);
        ASSERT_TRUE(QFileInfo(output).isFile()) << output.toStdString();
        EXPECT_EQ(korvel::test::probe_entries(output, u"format_tags=creation_time"_s), tag)
            << name.toStdString();
        // Matroska outputs carry the time on the file alone, while in MP4 the streams repeat it.
        EXPECT_EQ(korvel::test::probe_entries(output, u"stream_tags=creation_time"_s),
                  muxer.ext == u".mkv"_s ? QString() : tag)
            << name.toStdString();
        // All clips share one error text, so both sentences are searched with the clip's own name.
        // The comparison works both ways: a warning for a start that was written fails as well.
        const bool warned =
            err.contains(u"文件 "_s + name + u" 的起始时间为 UTC"_s) &&
            err.contains(u"输出文件 "_s + name + muxer.ext + u" 不写 creation_time"_s);
        EXPECT_EQ(warned, tag.isEmpty()) << name.toStdString() << "\n" << err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Muxers, OutputCreationTime,
    testing::Values(
        Muxer{"burn_in_mp4", u"burn"_s, u".mp4"_s, {}},
        Muxer{"matroska_in_process", u"soft"_s, u".mkv"_s, {}},
        Muxer{"matroska_by_ffmpeg", u"soft"_s, u".mkv"_s, {u"KORVEL_IN_PROCESS_MUX=0"_s}}),
    [](const testing::TestParamInfo<Muxer>& info) { return std::string(info.param.what); });

} // namespace
