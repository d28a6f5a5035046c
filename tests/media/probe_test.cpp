/*
 * Checks what is read from media files: duration, shown size, codec, rotation, tracks and
 * recording time, and the encoder chosen from the codec. Tables of texts and JSON test the parsing
 * alone, without any file. The other tests make small clips with ffmpeg in temporary folders,
 * sometimes damage them, and probe the result, so ffmpeg and ffprobe must be found by name. Where
 * a file can be read in several ways, the answer of probe_json is the measure, and probe_media,
 * probe_in_process and probe_tracks are compared with it.
 */
#include "media/probe.h"

#include "media/process.h"
#include "support/media_clips.h"
#include "support/test_support.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <tuple>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// An empty optional means the text is no number, which differs from a duration of 0.0. googletest
// finds PrintTo by the type of its argument and shows the quoted text when a case fails.
struct DurationCase {
    QString text;
    std::optional<double> duration;
    friend void PrintTo(const DurationCase& c, std::ostream* os) {
        *os << '"' << c.text.toStdString() << '"';
    }
};

class ProbeDuration : public testing::TestWithParam<DurationCase> {};

TEST_P(ProbeDuration, ReadsPlainDecimalsOnly) {
    EXPECT_EQ(parse_probe_duration(GetParam().text), GetParam().duration);
}

// Empty text counts as 0.0, while text that is not a plain decimal gives nothing. A sign, an
// exponent and a missing digit on one side of the point are accepted: "+1e3" is 1000 and ".5" is
// 0.5. The C library's strtod would also take "inf", "nan" and "0x10", and would read 1.2 from
// "1.2.3"; here the whole text must fit. A number after a warning line is therefore refused too.
INSTANTIATE_TEST_SUITE_P(
    Texts, ProbeDuration,
    testing::Values(DurationCase{u""_s, 0.0}, DurationCase{u"2.500000"_s, 2.5},
                    DurationCase{u"+1e3"_s, 1000.0}, DurationCase{u".5"_s, 0.5},
                    DurationCase{u"7."_s, 7.0}, DurationCase{u"-0.25"_s, -0.25},
                    DurationCase{u"N/A"_s, std::nullopt}, DurationCase{u"inf"_s, std::nullopt},
                    DurationCase{u"nan"_s, std::nullopt}, DurationCase{u"1.2.3"_s, std::nullopt},
                    DurationCase{u"0x10"_s, std::nullopt},
                    DurationCase{u"[mov] warning\n2.5"_s, std::nullopt}));

struct CodecCase {
    QString codec;
    EncoderChoice choice;
    friend void PrintTo(const CodecCase& c, std::ostream* os) {
        *os << '"' << c.codec.toStdString() << '"';
    }
};

// Each row goes through choose_encoder_and_crf and is compared as a whole, so a right encoder with
// a wrong number beside it fails.
class EncoderChoiceTest : public testing::TestWithParam<CodecCase> {};

TEST_P(EncoderChoiceTest, H265SourcesKeepH265) {
    EXPECT_EQ(choose_encoder_and_crf(GetParam().codec), GetParam().choice);
}

// 28 and 23 are the default CRF values of the two encoders. Their scales differ, so the numbers
// cannot be swapped or compared with each other.
const EncoderChoice x265{u"libx265"_s, 28};
const EncoderChoice x264{u"libx264"_s, 23};

// Case, surrounding white space and the dot in "H.265" do not matter, but the name must match as a
// whole: "hevc1" is not taken for H.265. Every other codec here, and an empty name, falls back to
// libx264.
INSTANTIATE_TEST_SUITE_P(Codecs, EncoderChoiceTest,
                         testing::Values(CodecCase{u"hevc"_s, x265}, CodecCase{u" HEVC\n"_s, x265},
                                         CodecCase{u"h265"_s, x265}, CodecCase{u"H.265"_s, x265},
                                         CodecCase{u"x265"_s, x265}, CodecCase{u"h264"_s, x264},
                                         CodecCase{u"mpeg4"_s, x264}, CodecCase{u"vp9"_s, x264},
                                         CodecCase{u"av1"_s, x264}, CodecCase{u""_s, x264},
                                         CodecCase{u"hevc1"_s, x264}));

// Clips of every container the program takes, one in H.265, one without a picture, and a file
// that is no media at all; made once for the suite.
class ProbeMedia : public testing::Test {
protected:
    // googletest runs this once per suite and not before each test. ProbeClips inherits it and is
    // a suite of its own, so the clips are made again in a new folder for it. Tests of one suite
    // share the folder: they may add files but must leave these clips as they are.
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        // With video false the clip holds sound alone, and an empty option list leaves the codec
        // to ffmpeg. The x265 library prints a log of its own, which log-level=none turns off.
        const struct {
            const char* name;
            bool video;
            QStringList options;
        } clips[] = {
            {"clip.mp4", true, {u"-c:v"_s, u"libx264"_s}},
            {"clip.mkv", true, {u"-c:v"_s, u"libx264"_s}},
            {"clip.mov", true, {u"-c:v"_s, u"libx264"_s}},
            {"clip.avi", true, {u"-c:v"_s, u"mpeg4"_s}},
            {"hevc.mkv", true, {u"-c:v"_s, u"libx265"_s, u"-x265-params"_s, u"log-level=none"_s}},
            {"sound.mkv", false, {}},
        };
        for (const auto& clip : clips) {
            const QString error = korvel::test::make_clip(path(QString::fromLatin1(clip.name)), 1.0,
                                                          clip.video, true, clip.options);
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        }
        // The name ends in .mp4 so that the contents, and not the extension, must decide that this
        // is no media.
        korvel::test::write_file(path(u"notes.mp4"_s), "not a video at all\n");
    }
    // Deleting the QTemporaryDir removes the folder with all its clips. The pointer is cleared
    // because the next suite that inherits these functions uses the same static member.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // Valid only between set-up and tear-down, since it follows dir_ without a check.
    static QString path(const QString& name) { return dir_->filePath(name); }

    static inline QTemporaryDir* dir_ = nullptr;
};

// Here has_size is false for a clip without a picture. The codec expected is then an empty string,
// because it names the picture's codec and not the sound's.
struct ClipCase {
    const char* file;
    const char* codec;
    bool has_size;
    friend void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.file; }
};

// ProbeMedia already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class ProbeClips : public ProbeMedia, public testing::WithParamInterface<ClipCase> {};

// Apart from the picture's size and codec, the checks hold for every container: a duration must be
// there at all before it is read, and none of these clips is rotated.
TEST_P(ProbeClips, GivesDurationSizeAndCodec) {
    const ClipCase& c = GetParam();
    const ProbeInfo info = probe_json(u"ffprobe"_s, path(QString::fromLatin1(c.file)));
    ASSERT_TRUE(info.duration.has_value());
    EXPECT_NEAR(*info.duration, 1.0, 0.15); // containers round to their own time base
    if (c.has_size) {
        EXPECT_EQ(info.width, 64);
        EXPECT_EQ(info.height, 48);
    } else {
        EXPECT_FALSE(info.width.has_value());
        EXPECT_FALSE(info.height.has_value());
    }
    EXPECT_EQ(info.codec, QString::fromLatin1(c.codec));
    EXPECT_EQ(info.rotation_deg, 0);
}

// Not every number in a name tells the bits. In "yuv420p" and "nv12" the digits describe the
// layout, so both have 8 bits, while "yuv420p10le" has 10 after the "p". Names such as "y210le",
// "gray12le" and "x2rgb10le" carry the bits without that "p". An empty name counts as 8.
TEST(PixelFormat, TellsTheBitsOfASampleFromTheName) {
    const std::pair<const char*, int> cases[] = {
        {"yuv420p", 8},   {"yuvj420p", 8},     {"nv12", 8},         {"nv16", 8},
        {"", 8},          {"yuv420p10le", 10}, {"yuv422p10be", 10}, {"p010le", 10},
        {"gray12le", 12}, {"yuv444p16le", 16}, {"x2rgb10le", 10},   {"y210le", 10},
        {"gbrp12le", 12},
    };
    for (const auto& [name, bits] : cases)
        EXPECT_EQ(pixel_format_bits(QString::fromLatin1(name)), bits) << name;
}

struct AnswerCase {
    const char* what;
    const char* json;
    // The expected values stand in the order of ProbeInfo's fields, so a new field in the middle
    // shifts every row. The size is the one shown: a rotation of -90 becomes 270 and turns
    // 1920x1080 into 1080x1920, the older tag "90" turns 640x480 into 480x640, and 180 leaves the
    // sides alone.
    ProbeInfo expected;
    friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.what; }
};

class ProbeAnswer : public testing::TestWithParam<AnswerCase> {};

// For the recording time, the container's creation_time is used where it exists, and otherwise the
// video track's; the audio track's 2019 date is passed over. The Apple key is kept apart from it
// and is found in capitals as well.
TEST_P(ProbeAnswer, Reads) {
    EXPECT_EQ(parse_probe_answer(GetParam().json), GetParam().expected);
}

// The container's duration may really be an end time. With a start of 3600 and a duration of 3603,
// 3.0 remains; with 5 and 7, the track's own 2.0 confirms it. The transport stream is the opposite
// case: its tracks run from 2.25 to 3.5, which is 1.25 and equals the stated duration, so nothing
// is subtracted. Its picture starts 0.25 after the container does, at 2.5 against 2.25. A start
// below zero does not lengthen the clip: 2.0 stays 2.0.
INSTANTIATE_TEST_SUITE_P(
    All, ProbeAnswer,
    testing::Values(
        AnswerCase{"plain",
                   R"({"streams":[{"codec_type":"audio","codec_name":"aac"},)"
                   R"({"codec_type":"video","codec_name":"h264","width":1920,"height":1080}],)"
                   R"("format":{"start_time":"0.000000","duration":"12.500000"}})",
                   {12.5, 1920, 1080, u"h264"_s, 0, {}, 0.0, 1, {}, {}}},
        AnswerCase{
            "cut from a longer recording",
            R"({"streams":[{"codec_type":"video","codec_name":"h264","width":64,"height":48}],)"
            R"("format":{"start_time":"3600.000000","duration":"3603.000000"}})",
            {3.0, 64, 48, u"h264"_s, 0, {}, 0.0, 0, {}, {}}},
        AnswerCase{
            "cut from a longer recording, its tracks telling their span",
            R"({"streams":[{"codec_type":"video","codec_name":"h264","width":64,"height":48,)"
            R"("start_time":"5.000000","duration":"2.000000"}],)"
            R"("format":{"start_time":"5.000000","duration":"7.000000"}})",
            {2.0, 64, 48, u"h264"_s, 0, {}, 0.0, 0, {}, {}}},
        AnswerCase{
            "camcorder's transport stream, whose length is its span",
            R"({"streams":[{"codec_type":"video","codec_name":"h264","width":64,"height":48,)"
            R"("start_time":"2.500000","duration":"1.000000"},)"
            R"({"codec_type":"audio","codec_name":"ac3","start_time":"2.250000",)"
            R"("duration":"1.000000"}],)"
            R"("format":{"start_time":"2.250000","duration":"1.250000"}})",
            {1.25, 64, 48, u"h264"_s, 0, {}, 0.25, 1, {}, {}}},
        AnswerCase{"sound primed before zero",
                   R"({"streams":[],"format":{"start_time":"-0.023220","duration":"2.000000"}})",
                   {2.0, std::nullopt, std::nullopt, QString(), 0, {}, 0.0, 0, {}, {}}},
        AnswerCase{"phone video on its side",
                   R"({"streams":[{"codec_type":"video","codec_name":"hevc","width":1920,)"
                   R"("height":1080,"side_data_list":[{"rotation":-90}]}],)"
                   R"("format":{"duration":"5.0"}})",
                   {5.0, 1080, 1920, u"hevc"_s, 270, {}, 0.0, 0, {}, {}}},
        AnswerCase{"older rotate tag",
                   R"({"streams":[{"codec_type":"video","codec_name":"h264","width":640,)"
                   R"("height":480,"tags":{"rotate":"90"}}],"format":{"duration":"1.0"}})",
                   {1.0, 480, 640, u"h264"_s, 90, {}, 0.0, 0, {}, {}}},
        AnswerCase{"upside down",
                   R"({"streams":[{"codec_type":"video","codec_name":"h264","width":640,)"
                   R"("height":480,"side_data_list":[{"rotation":180}]}],"format":{}})",
                   {0.0, 640, 480, u"h264"_s, 180, {}, 0.0, 0, {}, {}}},
        AnswerCase{"phone: both recording-time tags",
                   R"({"streams":[{"codec_type":"video","codec_name":"hevc","width":64,)"
                   R"("height":48,"tags":{"creation_time":"2024-05-13T00:30:05.000000Z"}}],)"
                   R"("format":{"duration":"1.0","tags":{)"
                   R"("creation_time":"2024-05-13T00:30:05.000000Z",)"
                   R"("com.apple.quicktime.creationdate":"2024-05-13T08:30:00+0800"}}})",
                   {1.0,
                    64,
                    48,
                    u"hevc"_s,
                    0,
                    {},
                    0.0,
                    0,
                    u"2024-05-13T00:30:05.000000Z"_s,
                    u"2024-05-13T08:30:00+0800"_s}},
        AnswerCase{"only the video track's header tells the time",
                   R"({"streams":[{"codec_type":"audio","codec_name":"aac",)"
                   R"("tags":{"creation_time":"2019-01-01T00:00:00.000000Z"}},)"
                   R"({"codec_type":"video","codec_name":"h264","width":64,"height":48,)"
                   R"("tags":{"creation_time":"2024-05-13T00:30:00.000000Z"}}],)"
                   R"("format":{"duration":"1.0","tags":{}}})",
                   {1.0, 64, 48, u"h264"_s, 0, {}, 0.0, 1, u"2024-05-13T00:30:00.000000Z"_s, {}}},
        AnswerCase{"Matroska written by FFmpeg keeps the QuickTime key in capitals",
                   R"({"streams":[],"format":{"duration":"1.0","tags":{)"
                   R"("COM.APPLE.QUICKTIME.CREATIONDATE":"2024-05-13T08:30:00+0800",)"
                   R"("creation_time":"2020-01-01T00:00:00.000000Z"}}})",
                   {1.0,
                    std::nullopt,
                    std::nullopt,
                    QString(),
                    0,
                    {},
                    0.0,
                    0,
                    u"2020-01-01T00:00:00.000000Z"_s,
                    u"2024-05-13T08:30:00+0800"_s}},
        AnswerCase{"no answer", "", {}},
        AnswerCase{"not json", "[matroska] something went wrong", {}}));

// Does on real files what the table above does on texts: a rotation and a late start written by
// ffmpeg must come back as the shown size and the played length.
TEST(ProbeOnDisk, RotatedAndOffsetClips) {
    QTemporaryDir dir;
    const QString plain = dir.filePath(u"plain.mp4"_s);
    ASSERT_EQ(korvel::test::make_clip(plain, 2.0, true, false, {u"-c:v"_s, u"libx264"_s}),
              QString());
    const QString portrait = dir.filePath(u"portrait.mp4"_s);
    // The stream is copied, so the stored pictures stay 64x48 and only the rotation beside them is
    // new. The probe must therefore swap the sides itself to give 48x64.
    ASSERT_EQ(korvel::test::run_ffmpeg({u"-i"_s, plain, u"-c"_s, u"copy"_s, u"-metadata:s:v:0"_s,
                                        u"rotate=90"_s, portrait}),
              QString());
    const ProbeInfo upright = probe_json(u"ffprobe"_s, portrait);
    EXPECT_EQ(upright.width, 48);
    EXPECT_EQ(upright.height, 64);
    // Accepts 90 and 270 alike, since either quarter turn swaps the sides.
    EXPECT_EQ(upright.rotation_deg % 180, 90);

    const QString cut = dir.filePath(u"cut.mkv"_s);
    // The offset moves all timestamps on by an hour. The length must still be about 3 seconds, and
    // not 3603.
    ASSERT_EQ(korvel::test::make_clip(cut, 3.0, true, true,
                                      {u"-c:v"_s, u"libx264"_s, u"-output_ts_offset"_s, u"3600"_s}),
              QString());
    const ProbeInfo played = probe_json(u"ffprobe"_s, cut);
    ASSERT_TRUE(played.duration);
    EXPECT_NEAR(*played.duration, 3.0, 0.1);
}

// A header that claims 49.7 days for a clip of two seconds, and a raw H.264 stream whose length
// no header tells: both ways of probing measure the packets instead.
TEST(ProbeOnDisk, FalseOrMissingDurationsAreMeasuredFromThePackets) {
    QTemporaryDir dir;
    const QStringList x264{u"-c:v"_s, u"libx264"_s};
    // The last two rows hold the same kind of raw stream, once under a fitting name and once as
    // .mp4, so the extension must not lead the probe astray. The silent clip makes sure that
    // measuring works without a sound track.
    const struct {
        const char* name;
        bool audio;
        QStringList options;
        bool false_header;
    } clips[] = {
        {"false header.mkv", true, x264, true},
        {"false header.mp4", true, x264, true},
        {"silent false header.mkv", false, x264, true},
        {"raw stream.h264", false, x264 + QStringList{u"-f"_s, u"h264"_s}, false},
        {"raw stream.mp4", false, x264 + QStringList{u"-f"_s, u"h264"_s}, false},
    };
    for (const auto& clip : clips) {
        const QString file = dir.filePath(QString::fromUtf8(clip.name));
        ASSERT_EQ(korvel::test::make_clip(file, 2.0, true, clip.audio, clip.options), QString());
        if (clip.false_header) {
            ASSERT_EQ(korvel::test::claim_false_duration(file), QString());
        }
        // Both answers go through the same checks. The tolerance of 0.1 is the length of one
        // picture at ten a second, and the width shows that measuring the packets does not lose
        // the rest of the answer.
        std::vector<std::optional<ProbeInfo>> readings{probe_json(u"ffprobe"_s, file),
                                                       probe_media(u"ffprobe"_s, file)};
        for (const std::optional<ProbeInfo>& info : readings) {
            ASSERT_TRUE(info && info->duration) << clip.name;
            EXPECT_NEAR(*info->duration, 2.0, 0.1) << clip.name;
            EXPECT_EQ(info->width, 64) << clip.name;
        }
    }
}

// The sound-only clip is the one row without a size. The AVI row expects mpeg4 because that clip
// was made with it, and not with H.264 like its neighbours.
INSTANTIATE_TEST_SUITE_P(
    Containers, ProbeClips,
    testing::Values(ClipCase{"clip.mp4", "h264", true}, ClipCase{"clip.mkv", "h264", true},
                    ClipCase{"clip.mov", "h264", true}, ClipCase{"clip.avi", "mpeg4", true},
                    ClipCase{"hevc.mkv", "hevc", true}, ClipCase{"sound.mkv", "", false}));

// Joins the two steps: the codec goes into the choice just as ffprobe spells it. The clip without
// a picture gives an empty codec and so ends at libx264.
TEST_F(ProbeMedia, HevcClipGetsTheH265Encoder) {
    EXPECT_EQ(choose_encoder_and_crf(probe_json(u"ffprobe"_s, path(u"hevc.mkv"_s)).codec), x265);
    EXPECT_EQ(choose_encoder_and_crf(probe_json(u"ffprobe"_s, path(u"sound.mkv"_s)).codec), x264);
}

// Both cases give the same default ProbeInfo and no exception, so a caller cannot tell from the
// answer whether the file was missing or unreadable.
TEST_F(ProbeMedia, NonMediaFileAndMissingFileGiveNothing) {
    for (const QString& file : {path(u"notes.mp4"_s), path(u"missing.mp4"_s)}) {
        EXPECT_EQ(probe_json(u"ffprobe"_s, file), ProbeInfo{}) << file.toStdString();
    }
}

// The path names a program inside the test's own folder, so one installed on the machine cannot be
// found in its place. Failing to start it is no exception, unlike in extract_first_frame.
TEST_F(ProbeMedia, MissingFfprobeGivesNothing) {
    const QString missing = path(u"no-such-ffprobe"_s);
    EXPECT_EQ(probe_json(missing, path(u"clip.mp4"_s)), ProbeInfo{});
}

// A recording cut off inside its data (a full card, a pulled battery), its header at the front
// intact: it claims its ten seconds but holds about five. Both ways of probing measure what its
// packets hold, to the end of its last picture.
TEST(ProbeOnDisk, AnMp4CutInsideItsDataPlaysAsFarAsItsPackets) {
    QTemporaryDir dir;
    const QString whole = dir.filePath(u"whole.mp4"_s);
    // With +faststart the index stands before the data. Without it, ffmpeg would write the index
    // at the end, in the half that is cut away, and the file could not be read at all.
    ASSERT_EQ(korvel::test::make_clip(whole, 10.0, true, true,
                                      {u"-c:v"_s, u"libx264"_s, u"-movflags"_s, u"+faststart"_s}),
              QString());
    const QString cut = dir.filePath(u"cut.mp4"_s);
    const QByteArray bytes = korvel::test::read_file(whole);
    korvel::test::write_file(cut, bytes.left(bytes.size() / 2));
    // Makes sure that the cut file still claims its full ten seconds. If it did not, a right
    // answer below would prove nothing.
    ASSERT_EQ(korvel::test::probe_entries(cut, u"format=duration"_s), u"10.000000"_s);
    // The end of the last picture still in the file, as ffprobe lists the packets (10 a second).
    double last_picture = 0;
    // ffprobe lists packets in decoding order, in which the display times can jump back, so the
    // largest time is taken and not the last. Adding 0.1 turns the start of a picture into its
    // end: a last start of 4.8 gives 4.9.
    for (const QString& pts : korvel::test::probe_entries(cut, u"packet=pts_time"_s, u"v"_s)
                                  .split(u'\n', Qt::SkipEmptyParts))
        last_picture = std::max(last_picture, pts.toDouble() + 0.1);
    // Half the bytes should hold roughly half the time. These bounds catch a cut that left nearly
    // nothing or nearly everything, where the comparison below would mean little.
    ASSERT_GT(last_picture, 3.0);
    ASSERT_LT(last_picture, 7.0);
    for (const ProbeInfo& info : {probe_json(u"ffprobe"_s, cut), probe_media(u"ffprobe"_s, cut)}) {
        ASSERT_TRUE(info.duration);
        EXPECT_NEAR(*info.duration, last_picture, 0.1);
    }
    // A whole file keeps its header's length.
    EXPECT_EQ(probe_media(u"ffprobe"_s, whole).duration, 10.0);
    // Compared exactly and not within a tolerance: a length measured from the packets could differ
    // slightly, the header's does not.
    EXPECT_EQ(probe_json(u"ffprobe"_s, whole).duration, 10.0);
}

// Files as people have them, each with what makes ffprobe's answer unusual: the in-process
// reading must give the very same values.
TEST(ProbeInProcess, GivesWhatFfprobeGives) {
    QTemporaryDir dir;
    const auto file = [&](const char* name) { return dir.filePath(QString::fromUtf8(name)); };
    const QStringList x264{u"-c:v"_s, u"libx264"_s};
    ASSERT_EQ(korvel::test::make_clip(file("clip.mp4"), 2.0, true, true, x264), QString());
    // The plain clip is the easiest to read in-process, so getting nothing for it is taken to mean
    // that the libraries were not built in.
    if (!probe_in_process(file("clip.mp4")))
        GTEST_SKIP() << "built without the FFmpeg libraries";
    // Rows run in order, and tagged.mkv reads tagged.mov, so it must come after it. The
    // sound-first clip has its picture in the second stream, -live leaves the duration out of the
    // Matroska header, and the names with a dash and a colon look like an option and a protocol to
    // FFmpeg. The row "false duration.mkv" is an ordinary copy until its header is changed after
    // the loop.
    const struct {
        const char* name;
        QStringList args; // for ffmpeg; empty for a clip made otherwise below
    } made[] = {
        {"front.mp4",
         {u"-i"_s, file("clip.mp4"), u"-c"_s, u"copy"_s, u"-movflags"_s, u"+faststart"_s}},
        {"clip.mkv", {u"-i"_s, file("clip.mp4"), u"-c"_s, u"copy"_s}},
        {"clip.mov", {u"-i"_s, file("clip.mp4"), u"-c"_s, u"copy"_s}},
        {"clip.avi", {u"-i"_s, file("clip.mp4"), u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"mp3"_s}},
        {"portrait.mp4",
         {u"-i"_s, file("clip.mp4"), u"-c"_s, u"copy"_s, u"-metadata:s:v:0"_s, u"rotate=90"_s}},
        {"sound first.mkv",
         {u"-i"_s, file("clip.mp4"), u"-map"_s, u"0:a"_s, u"-map"_s, u"0:v"_s, u"-c"_s, u"copy"_s}},
        {"cut from an hour.mkv",
         {u"-i"_s, file("clip.mp4"), u"-c"_s, u"copy"_s, u"-output_ts_offset"_s, u"3600"_s}},
        {"odd size.mkv",
         {u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=67x33:rate=7:duration=1"_s, u"-c:v"_s,
          u"libx264"_s}},
        {"hevc.mp4",
         {u"-i"_s, file("clip.mp4"), u"-c:v"_s, u"libx265"_s, u"-x265-params"_s,
          u"log-level=none"_s}},
        {"subtitled.mkv",
         {u"-i"_s, file("clip.mp4"), u"-i"_s, file("words.srt"), u"-map"_s, u"0"_s, u"-map"_s,
          u"1"_s, u"-c"_s, u"copy"_s}},
        {"-dash.mp4", {u"-i"_s, file("clip.mp4"), u"-c"_s, u"copy"_s}},
        {"a:colon.mkv", {u"-i"_s, file("clip.mp4"), u"-c"_s, u"copy"_s}},
        {"no duration.mkv",
         {u"-i"_s, file("clip.mp4"), u"-c"_s, u"copy"_s, u"-f"_s, u"matroska"_s, u"-live"_s,
          u"1"_s}},
        {"false duration.mkv", {u"-i"_s, file("clip.mp4"), u"-c"_s, u"copy"_s}},
        {"raw stream.h264", {u"-i"_s, file("clip.mp4"), u"-c"_s, u"copy"_s, u"-an"_s}},
        {"tagged.mov",
         {u"-i"_s, file("clip.mp4"), u"-c"_s, u"copy"_s, u"-metadata"_s,
          u"creation_time=2024-05-13T00:30:00Z"_s, u"-metadata"_s,
          u"com.apple.quicktime.creationdate=2024-05-13T08:30:00+0800"_s, u"-movflags"_s,
          u"use_metadata_tags"_s}},
        {"tagged.mkv",
         {u"-i"_s, file("tagged.mov"), u"-c"_s, u"copy"_s, u"-map_metadata"_s, u"0"_s}},
    };
    // The subtitled clip takes this file as its second input, so it must exist before the loop
    // runs.
    korvel::test::write_file(file("words.srt"), "1\n00:00:00,000 --> 00:00:01,000\nhello\n");
    QStringList files{file("clip.mp4")};
    for (const auto& clip : made) {
        QStringList args = clip.args;
        // The "./" in front keeps ffmpeg from reading "-dash.mp4" as an option and "a:colon.mkv"
        // as a protocol. It is relative to the working directory set below.
        args << u"./"_s + QString::fromUtf8(clip.name);
        QProcess ffmpeg;
        ffmpeg.setWorkingDirectory(dir.path());
        ffmpeg.start(u"ffmpeg"_s, QStringList{u"-v"_s, u"error"_s, u"-y"_s} + args);
        ASSERT_TRUE(ffmpeg.waitForFinished(60000));
        ASSERT_EQ(ffmpeg.exitCode(), 0) << clip.name << ffmpeg.readAllStandardError().toStdString();
        files << file(clip.name);
    }
    ASSERT_EQ(korvel::test::claim_false_duration(file("false duration.mkv")), QString());
    // Cut short: the index at the front survives, the one at the end does not.
    for (const char* name : {"front.mp4", "clip.mp4"}) {
        // Half of each file is written under a new name, such as "front cut short.mp4", and the
        // whole one stays for the checks further down.
        QFile whole(file(name));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QString cut = file(name).replace(u".mp4"_s, u" cut short.mp4"_s);
        korvel::test::write_file(cut, whole.read(whole.size() / 2));
        files << cut;
    }
    // What an output check reads: everything but the duration.
    const auto tracks = [](const ProbeInfo& info) {
        return std::tuple(info.codec, info.width, info.height, info.rotation_deg,
                          info.audio_streams, info.subtitle_codecs, info.creation_time,
                          info.apple_creation_date);
    };
    // The full answer of probe_media must equal ffprobe's for every file, even where that answer
    // is empty, as for a file whose index was cut away.
    for (const QString& video : files) {
        const ProbeInfo expected = probe_json(u"ffprobe"_s, video);
        EXPECT_EQ(probe_media(u"ffprobe"_s, video), expected) << video.toStdString();
        // Without a duration from ffprobe, the in-process reading is not compared for that file;
        // probe_media and probe_tracks still are.
        if (expected.duration) {
            EXPECT_EQ(probe_in_process(video), expected) << video.toStdString();
        }
        EXPECT_EQ(tracks(probe_tracks(u"ffprobe"_s, video)), tracks(expected))
            << video.toStdString();
    }
    // The tracks come from the header alone where it lists them all, and only there.
    for (const char* name : {"clip.mp4", "clip.mkv", "clip.mov", "portrait.mp4", "subtitled.mkv"})
        EXPECT_TRUE(probe_header_in_process(file(name))) << name;
    // For these files the header alone gives no answer. They went through the loop above as well,
    // so probe_tracks has already been shown to give the right tracks for them.
    for (const char* name : {"clip.avi", "raw stream.h264", "clip cut short.mp4"})
        EXPECT_FALSE(probe_header_in_process(file(name))) << name;
    // What no reader understands gives nothing, by either way.
    korvel::test::write_file(file("notes.mp4"), "not a video at all\n");
    // The two functions report failure differently: probe_in_process gives no value, while
    // probe_media gives a default ProbeInfo.
    EXPECT_EQ(probe_in_process(file("notes.mp4")), std::nullopt);
    EXPECT_EQ(probe_media(u"ffprobe"_s, file("notes.mp4")), ProbeInfo{});
    EXPECT_EQ(probe_in_process(file("missing.mp4")), std::nullopt);
}

// Overwrites every `from` in the file with `to` (of the same length); gives how many there were.
int patch_bytes(const QString& path, const QByteArray& from, const QByteArray& to) {
    QByteArray bytes = korvel::test::read_file(path);
    // Counted before the replacement, which changes the bytes in place. The equal length matters
    // because MP4 boxes store sizes and offsets that a longer text would make wrong.
    const int count = static_cast<int>(bytes.count(from));
    korvel::test::write_file(path, bytes.replace(from, to));
    return count;
}

// A movie header whose creation time is zero, as some cameras leave it: only the tracks' headers
// tell the time.
bool clear_movie_header_time(const QString& path) {
    QByteArray bytes = korvel::test::read_file(path);
    // The search finds the box's type. One version byte and three bytes of flags follow it, so the
    // creation time starts 8 bytes after the find: bytes 8 to 11 in version 0, and 8 to 15 in
    // version 1. The modification time behind it is left alone.
    const qsizetype box = bytes.indexOf("mvhd");
    if (box < 0)
        return false;
    const int width = bytes[box + 4] == 1 ? 8 : 4; // version 1 holds 64-bit times
    for (int i = 0; i < width; ++i)
        bytes[box + 8 + i] = '\0';
    korvel::test::write_file(path, bytes);
    return true;
}

// What is done to a clip after ffmpeg wrote it.
enum class Afterwards { Nothing, KeyOverMovieHeader, TracksOnly };

// The extension of the file name picks the container ffmpeg writes. An empty expected string means
// that the probe must find no such tag.
struct TagCase {
    const char* file;
    QStringList options; // ffmpeg's output options
    Afterwards afterwards;
    QString creation_time;
    QString apple_creation_date;
    friend void PrintTo(const TagCase& c, std::ostream* os) { *os << c.file; }
};

class ProbeTags : public testing::TestWithParam<TagCase> {};

// The recording-time tags of clips as cameras, phones and recorders write them, kept as FFmpeg
// prints them; both ways of probing give the same.
TEST_P(ProbeTags, ReadsTheRecordingTimeAsFfmpegPrintsIt) {
    const TagCase& c = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath(QString::fromUtf8(c.file));
    ASSERT_EQ(korvel::test::make_clip(file, 1.0, true, true,
                                      QStringList{u"-c:v"_s, u"libx264"_s} + c.options),
              QString());
    // The movie header stores its time as a number, so only the key's text matches, and exactly
    // once. Afterwards the header still says 2020 and the key 2024, which shows which of them is
    // read.
    if (c.afterwards == Afterwards::KeyOverMovieHeader) {
        // The QuickTime key named creation_time says otherwise than the movie header.
        ASSERT_EQ(patch_bytes(file, "2020-01-01T00:00:00Z", "2024-05-13T00:30:00Z"), 1);
    } else if (c.afterwards == Afterwards::TracksOnly) {
        ASSERT_TRUE(clear_movie_header_time(file));
    }
    const ProbeInfo by_ffprobe = probe_json(u"ffprobe"_s, file);
    EXPECT_EQ(by_ffprobe.creation_time, c.creation_time);
    EXPECT_EQ(by_ffprobe.apple_creation_date, c.apple_creation_date);
    // Without the FFmpeg libraries there is no in-process reading, and the test then checks
    // ffprobe's answer alone.
    if (const std::optional<ProbeInfo> in_process = probe_in_process(file)) {
        EXPECT_EQ(*in_process, by_ffprobe);
    }
}

const QString utc_tag = u"creation_time=2024-05-13T00:30:00Z"_s;

// A time from a header is printed with six decimals, so 00:30:00Z comes back as 00:30:00.000000Z.
// The Apple date keeps its offset and is not converted: 08:30 at +0800 is the same moment as 00:30
// UTC. The iPhone row sets no creation_time and so expects none. The row "tracks only.mp4" has its
// movie header's time cleared, yet still expects the time, which then comes from the track.
INSTANTIATE_TEST_SUITE_P(
    Vendors, ProbeTags,
    testing::Values(
        TagCase{"android.mp4",
                {u"-metadata"_s, utc_tag},
                Afterwards::Nothing,
                u"2024-05-13T00:30:00.000000Z"_s,
                {}},
        TagCase{"iphone.mov",
                {u"-metadata"_s, u"com.apple.quicktime.creationdate=2024-05-13T08:30:00+0800"_s,
                 u"-movflags"_s, u"use_metadata_tags"_s},
                Afterwards::Nothing,
                {},
                u"2024-05-13T08:30:00+0800"_s},
        // FFmpeg gives the key's text as it is written, without the microseconds it prints for a
        // movie header's time.
        TagCase{"key over movie header.mov",
                {u"-metadata"_s, u"creation_time=2020-01-01T00:00:00Z"_s, u"-metadata"_s,
                 u"com.apple.quicktime.creationdate=2024-05-13T08:30:00+0800"_s, u"-movflags"_s,
                 u"use_metadata_tags"_s},
                Afterwards::KeyOverMovieHeader,
                u"2024-05-13T00:30:00Z"_s,
                u"2024-05-13T08:30:00+0800"_s},
        TagCase{"dashcam.mkv",
                {u"-metadata"_s, utc_tag},
                Afterwards::Nothing,
                u"2024-05-13T00:30:00.000000Z"_s,
                {}},
        TagCase{"tracks only.mp4",
                {u"-metadata"_s, utc_tag},
                Afterwards::TracksOnly,
                u"2024-05-13T00:30:00.000000Z"_s,
                {}},
        TagCase{"untagged.mp4", {}, Afterwards::Nothing, {}, {}}));

// The target exists beforehand, since ffmpeg does not overwrite a file unless told to. The result
// is read back twice, by ffprobe for format and size, and by Qt, which must be able to load the
// picture.
TEST_F(ProbeMedia, FirstFrameIsWrittenAsPng) {
    const QString png = path(u"frame.png"_s);
    korvel::test::write_file(png, "old contents are replaced");
    extract_first_frame(u"ffmpeg"_s, path(u"clip.mkv"_s), png);
    EXPECT_EQ(korvel::test::probe_entries(png, u"stream=codec_name,width,height"_s),
              u"png\n64\n48"_s);
    EXPECT_FALSE(QImage(png).isNull());
}

// Two failures end in the same exception: in the first ffmpeg runs but finds no picture, in the
// second the program cannot be started at all.
TEST_F(ProbeMedia, FirstFrameFailsForNonMediaAndMissingFfmpeg) {
    EXPECT_THROW(extract_first_frame(u"ffmpeg"_s, path(u"notes.mp4"_s), path(u"bad.png"_s)),
                 ProcessError);
    EXPECT_THROW(
        extract_first_frame(path(u"no-such-ffmpeg"_s), path(u"clip.mp4"_s), path(u"bad.png"_s)),
        ProcessError);
}

} // namespace
