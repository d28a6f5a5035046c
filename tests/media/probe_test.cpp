#include "media/probe.h"

#include "support/media_clips.h"
#include "media/process.h"
#include "support/test_support.h"

#include <QImage>
#include <QTemporaryDir>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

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

INSTANTIATE_TEST_SUITE_P(
    Texts, ProbeDuration,
    testing::Values(DurationCase{u""_s, 0.0}, DurationCase{u"2.500000"_s, 2.5},
                    DurationCase{u"+1e3"_s, 1000.0}, DurationCase{u".5"_s, 0.5},
                    DurationCase{u"7."_s, 7.0}, DurationCase{u"-0.25"_s, -0.25},
                    DurationCase{u"N/A"_s, std::nullopt}, DurationCase{u"inf"_s, std::nullopt},
                    DurationCase{u"nan"_s, std::nullopt}, DurationCase{u"1.2.3"_s, std::nullopt},
                    DurationCase{u"0x10"_s, std::nullopt},
                    DurationCase{u"[mov] warning\n2.5"_s, std::nullopt}));

struct SizeCase {
    QString text;
    std::optional<std::pair<int, int>> size;
    friend void PrintTo(const SizeCase& c, std::ostream* os) {
        *os << '"' << c.text.toStdString() << '"';
    }
};

class ProbeSize : public testing::TestWithParam<SizeCase> {};

TEST_P(ProbeSize, NeedsExactlyTwoIntegers) {
    EXPECT_EQ(parse_probe_size(GetParam().text), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ProbeSize,
    testing::Values(SizeCase{u"1920x1080"_s, std::pair{1920, 1080}},
                    SizeCase{u" 64 x +48 "_s, std::pair{64, 48}},
                    SizeCase{u"-2x7"_s, std::pair{-2, 7}}, SizeCase{u"1920x1080x"_s, std::nullopt},
                    SizeCase{u"1920"_s, std::nullopt}, SizeCase{u""_s, std::nullopt},
                    SizeCase{u"1920xabc"_s, std::nullopt}, SizeCase{u"19.5x10"_s, std::nullopt},
                    SizeCase{u"99999999999x10"_s, std::nullopt}));

struct CodecCase {
    QString codec;
    EncoderChoice choice;
    friend void PrintTo(const CodecCase& c, std::ostream* os) {
        *os << '"' << c.codec.toStdString() << '"';
    }
};

class EncoderChoiceTest : public testing::TestWithParam<CodecCase> {};

TEST_P(EncoderChoiceTest, H265SourcesKeepH265) {
    EXPECT_EQ(choose_encoder_and_crf(GetParam().codec), GetParam().choice);
}

const EncoderChoice x265{u"libx265"_s, 28};
const EncoderChoice x264{u"libx264"_s, 23};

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
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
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
        korvel::test::write_file(path(u"notes.mp4"_s), "not a video at all\n");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static QString path(const QString& name) { return dir_->filePath(name); }

    static inline QTemporaryDir* dir_ = nullptr;
};

struct ClipCase {
    const char* file;
    const char* codec;
    bool has_size;
    friend void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.file; }
};

class ProbeClips : public ProbeMedia, public testing::WithParamInterface<ClipCase> {};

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
    EXPECT_EQ(probe_vcodec(u"ffprobe"_s, path(QString::fromLatin1(c.file))),
              QString::fromLatin1(c.codec));
}

INSTANTIATE_TEST_SUITE_P(
    Containers, ProbeClips,
    testing::Values(ClipCase{"clip.mp4", "h264", true}, ClipCase{"clip.mkv", "h264", true},
                    ClipCase{"clip.mov", "h264", true}, ClipCase{"clip.avi", "mpeg4", true},
                    ClipCase{"hevc.mkv", "hevc", true}, ClipCase{"sound.mkv", "", false}));

TEST_F(ProbeMedia, HevcClipGetsTheH265Encoder) {
    EXPECT_EQ(choose_encoder_and_crf(probe_vcodec(u"ffprobe"_s, path(u"hevc.mkv"_s))), x265);
    EXPECT_EQ(choose_encoder_and_crf(probe_vcodec(u"ffprobe"_s, path(u"sound.mkv"_s))), x264);
}

TEST_F(ProbeMedia, NonMediaFileAndMissingFileGiveNothing) {
    for (const QString& file : {path(u"notes.mp4"_s), path(u"missing.mp4"_s)}) {
        EXPECT_EQ(probe_json(u"ffprobe"_s, file), ProbeInfo{}) << file.toStdString();
        EXPECT_EQ(probe_vcodec(u"ffprobe"_s, file), QString()) << file.toStdString();
    }
}

TEST_F(ProbeMedia, MissingFfprobeGivesNothing) {
    const QString missing = path(u"no-such-ffprobe"_s);
    EXPECT_EQ(probe_json(missing, path(u"clip.mp4"_s)), ProbeInfo{});
    EXPECT_EQ(probe_vcodec(missing, path(u"clip.mp4"_s)), QString());
}

TEST_F(ProbeMedia, FirstFrameIsWrittenAsPng) {
    const QString png = path(u"frame.png"_s);
    korvel::test::write_file(png, "old contents are replaced");
    extract_first_frame(u"ffmpeg"_s, path(u"clip.mkv"_s), png);
    EXPECT_EQ(korvel::test::probe_entries(png, u"stream=codec_name,width,height"_s),
              u"png\n64\n48"_s);
    EXPECT_FALSE(QImage(png).isNull());
}

TEST_F(ProbeMedia, FirstFrameFailsForNonMediaAndMissingFfmpeg) {
    EXPECT_THROW(extract_first_frame(u"ffmpeg"_s, path(u"notes.mp4"_s), path(u"bad.png"_s)),
                 ProcessError);
    EXPECT_THROW(
        extract_first_frame(path(u"no-such-ffmpeg"_s), path(u"clip.mp4"_s), path(u"bad.png"_s)),
        ProcessError);
}

} // namespace
