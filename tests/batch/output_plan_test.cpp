/*
 * Pins down what is decided about an output before ffmpeg is started: its extension, whether two
 * paths are the same file, the audio options, the subtitle file's name, the folders to mirror, and
 * the full argument lists. The tests compare returned values only and run no ffmpeg. Rules with
 * many variants are tables of cases fed to one parameterized test. The command tests mostly
 * compare whole lists, so the order of arguments counts as much as their presence, and they share
 * the metadata lists defined above them.
 */
#include "batch/commands.h"
#include "batch/output_plan.h"

#include "support/test_support.h"

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

constexpr OutputMode burn = OutputMode::BurnIn;
constexpr OutputMode soft = OutputMode::SoftSubtitle;

struct ExtCase {
    QString source_ext;
    OutputMode mode;
    bool keep_ext;
    QString expected;
    // GoogleTest finds this friend through the argument's type and prints a failing case as words,
    // such as ".AVI kept" and the mode's label, instead of raw bytes.
    friend void PrintTo(const ExtCase& c, std::ostream* os) {
        *os << c.source_ext.toStdString() << (c.keep_ext ? " kept " : " not kept ")
            << choice_label(c.mode).toStdString();
    }
};

class DecideOutExtTest : public testing::TestWithParam<ExtCase> {};

TEST_P(DecideOutExtTest, Decides) {
    const ExtCase& c = GetParam();
    EXPECT_EQ(decide_out_ext(c.source_ext, c.mode, c.keep_ext), c.expected);
}

// Soft subtitles give .mkv in both rows, even where the extension is to be kept. Burning in keeps
// .avi, .mkv and .mov, in lower case, and falls back to .mp4 for .webm, for a source without an
// extension, and when the extension is not to be kept.
INSTANTIATE_TEST_SUITE_P(All, DecideOutExtTest,
                         testing::Values(ExtCase{u".AVI"_s, soft, true, u".mkv"_s},
                                         ExtCase{u".mp4"_s, soft, false, u".mkv"_s},
                                         ExtCase{u".mov"_s, burn, false, u".mp4"_s},
                                         ExtCase{u".AVI"_s, burn, true, u".avi"_s},
                                         ExtCase{u".mkv"_s, burn, true, u".mkv"_s},
                                         ExtCase{u".MOV"_s, burn, true, u".mov"_s},
                                         ExtCase{u".webm"_s, burn, true, u".mp4"_s},
                                         ExtCase{QString(), burn, true, u".mp4"_s}));

TEST(PathIdentity, FoldsLetterCaseWhereTheSystemDoes) {
    QTemporaryDir dir;
    // None of these files is created, so the answers have to come from the path text and the
    // platform passed in, not from the disk the test runs on.
    const QString lower = dir.filePath(u"clip.mp4"_s);
    const QString upper = dir.filePath(u"CLIP.MP4"_s);
    EXPECT_TRUE(same_file_path(lower, upper, Platform::Windows));
    EXPECT_TRUE(same_file_path(lower, upper, Platform::MacOS));
    EXPECT_FALSE(same_file_path(lower, upper, Platform::Other));
    // The folder sub does not exist either, so the ".." has to be resolved in the text of the
    // path.
    EXPECT_TRUE(same_file_path(lower, dir.filePath(u"sub/../clip.mp4"_s), Platform::Other));
}

TEST(AudioOptions, FollowTheOutputContainer) {
    const QStringList aac{u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"192k"_s};
    const QStringList mp3{u"-c:a"_s, u"mp3"_s, u"-b:a"_s, u"192k"_s};
    const QStringList copy{u"-c:a"_s, u"copy"_s};
    // The extension is matched without regard to letter case.
    EXPECT_EQ(audio_opts_for_out(u"/o/a.MP4"_s), aac);
    EXPECT_EQ(audio_opts_for_out(u"/o/a.m4v"_s), aac);
    EXPECT_EQ(audio_opts_for_out(u"/o/a.mov"_s), aac);
    EXPECT_EQ(audio_opts_for_out(u"/o/a.avi"_s), mp3);
    EXPECT_EQ(audio_opts_for_out(u"/o/a.mkv"_s), copy);
    // The dot belongs to the folder's name. The file itself has no extension, so its audio is
    // copied as it is for .mkv.
    EXPECT_EQ(audio_opts_for_out(u"/o.mp4/noext"_s), copy);
}

TEST(AssPath, IsAsciiAndZeroPadded) {
    EXPECT_EQ(ascii_ass_path(1, u"/tmp"_s), u"/tmp/TS_001.ass"_s);
    // A slash at the end of the folder must not be doubled.
    EXPECT_EQ(ascii_ass_path(42, u"/tmp/"_s), u"/tmp/TS_042.ass"_s);
    // Three digits are the least, not the most: 1234 keeps all four, so numbers past 999 still
    // give different names.
    EXPECT_EQ(ascii_ass_path(1234, u"/tmp"_s), u"/tmp/TS_1234.ass"_s);
}

// One batch and one file from it; expected holds the folders to create below the output folder,
// outermost first.
struct StructureCase {
    const char* what;
    Platform platform;
    QStringList files;
    QString source;
    QStringList expected;
    friend void PrintTo(const StructureCase& c, std::ostream* os) { *os << c.what; }
};

class KeepStructureTest : public testing::TestWithParam<StructureCase> {};

TEST_P(KeepStructureTest, MirrorsTheSourceFolders) {
    const StructureCase& c = GetParam();
    // The result is what remains of the source's folder after the folder common to all files: /P/a
    // and /P/b/c share /P, which leaves b and c for the second file.
    EXPECT_EQ(keep_structure_subfolders(c.platform, c.files, c.source), c.expected);
}

// Folders are compared by whole names. Compared letter by letter, /P/ab and /P/abc would share
// "/P/ab" and leave only "c" instead of "abc". Where letter case counts, /P/A and /p/a share just
// the root, so both p and a remain. On Windows the case is ignored for comparing, yet the result
// keeps the source's own spelling, "B". Files on two drives have no common folder, and the list is
// then empty.
INSTANTIATE_TEST_SUITE_P(
    All, KeepStructureTest,
    testing::Values(
        StructureCase{"two folders",
                      Platform::Other,
                      {u"/P/a/1.mp4"_s, u"/P/b/c/2.mp4"_s},
                      u"/P/b/c/2.mp4"_s,
                      {u"b"_s, u"c"_s}},
        StructureCase{
            "one folder", Platform::Other, {u"/P/a/1.mp4"_s, u"/P/a/2.mp4"_s}, u"/P/a/2.mp4"_s, {}},
        StructureCase{"a single file", Platform::Other, {u"/P/a/1.mp4"_s}, u"/P/a/1.mp4"_s, {}},
        StructureCase{"source in the root",
                      Platform::Other,
                      {u"/P/1.mp4"_s, u"/P/a/2.mp4"_s},
                      u"/P/1.mp4"_s,
                      {}},
        StructureCase{"names sharing a prefix are different folders",
                      Platform::Other,
                      {u"/P/ab/1.mp4"_s, u"/P/abc/2.mp4"_s},
                      u"/P/abc/2.mp4"_s,
                      {u"abc"_s}},
        StructureCase{"letter case counts on Linux",
                      Platform::Other,
                      {u"/P/A/1.mp4"_s, u"/p/a/2.mp4"_s},
                      u"/p/a/2.mp4"_s,
                      {u"p"_s, u"a"_s}},
        StructureCase{"Windows: case and slashes do not count",
                      Platform::Windows,
                      {u"D:\\Clips\\a\\1.mp4"_s, u"d:/clips/B/2.mp4"_s},
                      u"d:/clips/B/2.mp4"_s,
                      {u"B"_s}},
        StructureCase{"Windows: two drives share nothing",
                      Platform::Windows,
                      {u"C:\\v\\a\\1.mp4"_s, u"D:\\v\\a\\2.mp4"_s},
                      u"C:\\v\\a\\1.mp4"_s,
                      {}}));

// Both zeros name the first input, the video, also in the soft commands where the subtitle file is
// a second input. This list must stay above stamped_metadata, which copies it while the globals
// are initialized in the order they are defined.
const QStringList kept_metadata{u"-map_metadata"_s, u"0"_s, u"-map_chapters"_s, u"0"_s};

// The same text is spelled out in the creation_time entry below; the two have to change together,
// or the commands given this time no longer match.
const QString stamp_time = u"2024-05-13T00:30:00.000000Z"_s;
// The source's tags with the recording time of the stamp in place of the source's.
const QStringList stamped_metadata =
    kept_metadata + QStringList{u"-metadata"_s, u"creation_time=2024-05-13T00:30:00.000000Z"_s,
                                u"-metadata"_s, u"com.apple.quicktime.creationdate="_s};

TEST(Commands, BurnIn) {
    // The second value ends up as the argument of -crf.
    const VideoEncode x264{u"libx264"_s, 23};
    // An empty recording time adds no tags, so only kept_metadata is expected. The question mark
    // in 0:a? makes the audio optional, so a video without sound does not fail. The file: prefix
    // makes ffmpeg take the rest as a local path, even if it holds a colon.
    EXPECT_EQ(
        burn_in_command(u"ffmpeg"_s, u"/v/in.avi"_s, u"ass='x.ass'"_s, x264, {}, u"/o/a.avi"_s),
        QStringList({u"ffmpeg"_s, u"-y"_s, u"-i"_s, u"file:/v/in.avi"_s, u"-map"_s, u"0:v:0"_s,
                     u"-map"_s, u"0:a?"_s, u"-vf"_s, u"ass='x.ass'"_s, u"-c:v"_s, u"libx264"_s,
                     u"-preset"_s, u"medium"_s, u"-crf"_s, u"23"_s}) +
            kept_metadata +
            QStringList({u"-c:a"_s, u"mp3"_s, u"-b:a"_s, u"192k"_s, u"-progress"_s, u"pipe:1"_s,
                         u"-nostats"_s, u"-loglevel"_s, u"error"_s, u"file:/o/a.avi"_s}));
    const VideoEncode x265{u"libx265"_s, 28};
    // A .MOV output changes three things against the .avi above: HEVC is tagged hvc1, the audio
    // becomes AAC, and +faststart moves the index to the front of the file. The upper case
    // extension must not hide any of them.
    EXPECT_EQ(burn_in_command(u"ffmpeg"_s, u"/v/in.mkv"_s, u"f"_s, x265, stamp_time, u"/o/a.MOV"_s),
              QStringList({u"ffmpeg"_s, u"-y"_s, u"-i"_s, u"file:/v/in.mkv"_s, u"-map"_s,
                           u"0:v:0"_s, u"-map"_s, u"0:a?"_s, u"-vf"_s, u"f"_s, u"-c:v"_s,
                           u"libx265"_s, u"-preset"_s, u"medium"_s, u"-crf"_s, u"28"_s}) +
                  stamped_metadata +
                  QStringList({u"-tag:v"_s, u"hvc1"_s, u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"192k"_s,
                               u"-movflags"_s, u"+faststart"_s, u"-progress"_s, u"pipe:1"_s,
                               u"-nostats"_s, u"-loglevel"_s, u"error"_s, u"file:/o/a.MOV"_s}));
    // Written elsewhere than under its name (a temporary file's descriptor), the output's
    // container is named by its name's extension.
    for (const auto& [name, muxer] : {std::pair{u"/o/a.mp4"_s, u"mp4"_s},
                                      {u"/o/a.MOV"_s, u"mov"_s},
                                      {u"/o/a.avi"_s, u"avi"_s},
                                      {u"/o/a.mkv"_s, u"matroska"_s}}) {
        // The name still decides the options, while the last argument is where the bytes go. That
        // path has no extension for ffmpeg to choose a muxer by, so -f has to name it.
        const QStringList command =
            burn_in_command(u"ffmpeg"_s, u"in.mkv"_s, u"f"_s, x264, {}, name, u"/proc/self/fd/9"_s);
        EXPECT_EQ(command.mid(command.size() - 3),
                  (QStringList{u"-f"_s, muxer, u"file:/proc/self/fd/9"_s}))
            << name.toStdString();
        // Follows the container of the name as well: MP4 and MOV get it, AVI and Matroska do not.
        EXPECT_EQ(command.contains(u"+faststart"_s), muxer == u"mp4"_s || muxer == u"mov"_s);
    }
    // HEVC into Matroska needs no tag.
    EXPECT_FALSE(burn_in_command(u"ffmpeg"_s, u"/v/in.mkv"_s, u"f"_s, x265, {}, u"/o/a.mkv"_s)
                     .contains(u"hvc1"_s));
}

TEST(Commands, SoftSubtitle) {
    // The end shared by the two full comparisons below, which differ only before it. Neither has
    // subtitles of the source to carry over, so one -c:s and one subtitle disposition are enough.
    const QStringList tail{u"-c:a"_s,
                           u"copy"_s,
                           u"-c:s"_s,
                           u"ass"_s,
                           u"-disposition:v:0"_s,
                           u"default"_s,
                           u"-disposition:a:0"_s,
                           u"default"_s,
                           u"-disposition:s:0"_s,
                           u"default"_s,
                           u"-metadata:s:s:0"_s,
                           u"language=chi"_s,
                           u"-max_interleave_delta"_s,
                           u"0"_s,
                           u"-write_crc32"_s,
                           u"0"_s,
                           u"-progress"_s,
                           u"pipe:1"_s,
                           u"-nostats"_s,
                           u"-loglevel"_s,
                           u"error"_s,
                           u"file:/o/a.mkv"_s};
    // Without an encoder the video is copied. 1:0 is the subtitle file, the second input, so the
    // two -i options must keep their order.
    EXPECT_EQ(soft_subtitle_command(u"ff"_s, u"/v/in.mp4"_s, u"/t/TS_001.ass"_s, {}, nullptr,
                                    stamp_time, u"/o/a.mkv"_s),
              QStringList({u"ff"_s, u"-y"_s, u"-i"_s, u"file:/v/in.mp4"_s, u"-i"_s,
                           u"file:/t/TS_001.ass"_s, u"-map"_s, u"0:v:0"_s, u"-map"_s, u"0:a?"_s,
                           u"-map"_s, u"1:0"_s}) +
                  stamped_metadata + QStringList({u"-c:v"_s, u"copy"_s}) + tail);
    const VideoEncode x264{u"libx264"_s, 23};
    // Given an encoder, the video is encoded with it instead of copied. For this AVI source
    // -fflags +genpts must stand before the first -i, because ffmpeg applies input options to the
    // input that follows them.
    EXPECT_EQ(
        soft_subtitle_command(u"ff"_s, u"/v/in.AVI"_s, u"/t/TS_001.ass"_s, {}, &x264, stamp_time,
                              u"/o/a.mkv"_s),
        QStringList({u"ff"_s, u"-y"_s, u"-fflags"_s, u"+genpts"_s, u"-i"_s, u"file:/v/in.AVI"_s,
                     u"-i"_s, u"file:/t/TS_001.ass"_s, u"-map"_s, u"0:v:0"_s, u"-map"_s, u"0:a?"_s,
                     u"-map"_s, u"1:0"_s}) +
            stamped_metadata +
            QStringList({u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"medium"_s, u"-crf"_s, u"23"_s}) +
            tail);
    // The source's own subtitles follow the stamp, not default; MP4 text becomes SubRip.
    const QStringList with_subtitles =
        soft_subtitle_command(u"ff"_s, u"/v/in.mp4"_s, u"/t/TS_001.ass"_s,
                              {u"mov_text"_s, u"hdmv_pgs_subtitle"_s}, nullptr, {}, u"/o/a.mkv"_s);
    // Joined into one line, so that a run of neighbouring arguments can be checked without
    // spelling out the whole command.
    const QString line = with_subtitles.join(u' ');
    // Without a recording time of its own, the source's stays.
    EXPECT_FALSE(line.contains(u"creation_time"_s)) << line.toStdString();
    // Mapping order sets the output's numbering: the stamp becomes subtitle 0, and the source's
    // subtitles 0 and 1 become 1 and 2.
    EXPECT_TRUE(line.contains(u"-map 1:0 -map 0:s:0 -map 0:s:1 -map_metadata 0"_s))
        << line.toStdString();
    // The plain -c:s covers every subtitle, and the numbered options after it override it for the
    // source's own. Their numbers are those of the output, one higher than in the source:
    // mov_text, 0 there, is s:1 here, and the picture subtitle after it is copied as s:2.
    EXPECT_TRUE(line.contains(u"-c:s ass -c:s:1 srt -c:s:2 copy"_s)) << line.toStdString();
    // The leading minus takes the default flag away from a stream and leaves its other flags, so
    // that just the stamp is shown by default.
    EXPECT_TRUE(line.contains(u"-disposition:s:0 default -disposition:s:1 -default "
                              "-disposition:s:2 -default -metadata:s:s:0 language=chi"_s))
        << line.toStdString();

    // The same rule as for burning in: the output name gives the container, and -f states it
    // because the descriptor's path cannot.
    const QStringList written =
        soft_subtitle_command(u"ff"_s, u"in.mp4"_s, u"/t/TS_001.ass"_s, {}, nullptr, {},
                              u"/o/a.mkv"_s, nullptr, u"/proc/self/fd/9"_s);
    EXPECT_EQ(written.mid(written.size() - 3),
              (QStringList{u"-f"_s, u"matroska"_s, u"file:/proc/self/fd/9"_s}));

    // The path to read from, the name to store and the MIME type are separate values, so the
    // subset's folder does not show up in the stored name.
    const FileAttachment font{u"/t/TS_fonts_subset/ab/字体.otf"_s, u"字体.otf"_s,
                              u"application/vnd.ms-opentype"_s};
    // The attachment is stream t:0 of the output, and both of its tags must carry that number. The
    // text checked ends with -write_crc32, which also fixes its place before the closing options.
    const QStringList attached = soft_subtitle_command(u"ff"_s, u"/v/in.mp4"_s, u"/t/TS_001.ass"_s,
                                                       {}, nullptr, {}, u"/o/a.mkv"_s, &font);
    EXPECT_TRUE(attached.join(u' ').contains(
        u" -attach file:/t/TS_fonts_subset/ab/字体.otf -metadata:s:t:0 "
        "mimetype=application/vnd.ms-opentype -metadata:s:t:0 filename=字体.otf -write_crc32 "_s))
        << attached.join(u' ').toStdString();
}

} // namespace
