/*
 * Runs the probe command as a user would and checks its exit code and the JSON it prints. One clip
 * made for the purpose gives a full answer, a text file with a video's name gives nulls and
 * defaults, and wrong calls give errors.
 */
#include "support/media_clips.h"
#include "support/test_support.h"

#include <QTemporaryDir>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using korvel::test::run_cli;

namespace {

// The ordered variant keeps the keys as printed, so the comparison below also covers their order.
nlohmann::ordered_json json_of(const QByteArray& line) {
    return nlohmann::ordered_json::parse(line.toStdString());
}

TEST(ProbeCommand, PrintsOneJsonObject) {
    QTemporaryDir dir;
    const QString clip = dir.filePath(u"clip.mkv"_s);
    ASSERT_EQ(
        korvel::test::make_clip(clip, 1.0, true, false,
                                {u"-c:v"_s, u"libx265"_s, u"-x265-params"_s, u"log-level=none"_s}),
        QString());
    const auto result = run_cli({u"probe"_s, clip});
    ASSERT_EQ(result.exit_code, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith("{\"duration\": ")) << result.out.toStdString();
    const auto object = json_of(result.out);
    EXPECT_NEAR(object["duration"].get<double>(), 1.0, 0.15);
    // The measured duration is put into the expected object, as it may vary a little; the other
    // values must match exactly.
    EXPECT_EQ(object.dump(), nlohmann::ordered_json({{"duration", object["duration"]},
                                                     {"width", 64},
                                                     {"height", 48},
                                                     {"rotation", 0},
                                                     {"codec", "hevc"},
                                                     {"encoder", "libx265"},
                                                     {"crf", 28}})
                                 .dump());
}

TEST(ProbeCommand, WhatCannotBeToldIsNull) {
    QTemporaryDir dir;
    const QString notes = dir.filePath(u"notes.mp4"_s);
    korvel::test::write_file(notes, "no video");
    const auto result = run_cli({u"probe"_s, notes});
    ASSERT_EQ(result.exit_code, 0);
    // Being unable to read the contents is an answer, not an error: the exit code stays 0 and the
    // encoder falls back to libx264 at 23.
    EXPECT_EQ(result.out, QByteArray("{\"duration\": null, \"width\": null, \"height\": null, "
                                     "\"rotation\": 0, \"codec\": \"\", \"encoder\": \"libx264\", "
                                     "\"crf\": 23}\n"));
}

TEST(ProbeCommand, MissingFileAndWrongArgumentsFail) {
    QTemporaryDir dir;
    const auto missing = run_cli({u"probe"_s, dir.filePath(u"missing.mp4"_s)});
    // Exit code 1 is for a file that is not there, 2 for a wrong number of arguments.
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_THAT(missing.err.toStdString(), testing::HasSubstr("missing.mp4"));
    EXPECT_EQ(run_cli({u"probe"_s}).exit_code, 2);
    EXPECT_EQ(run_cli({u"probe"_s, u"a"_s, u"b"_s}).exit_code, 2);
}

} // namespace
