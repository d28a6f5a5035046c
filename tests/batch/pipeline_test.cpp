/*
 * Runs short clips, mostly generated by ffmpeg inside a temporary folder, through process_file and
 * judges the result from outside: streams and tags read back with ffprobe, white pixels counted
 * where the stamp should stand, and a listing of what remains in the output folder. The Pipeline
 * fixture owns the settings, the message sink and the stop flag, and context() lends them by
 * pointer to a RunContext. A test therefore changes settings first, then processes, then inspects
 * files and warnings. Where an outcome is hard to provoke, a shell script takes ffmpeg's place or
 * a lambda replaces the in-process mux. Two tests leave process_file aside and exercise the
 * temporary output directly.
 */
#include "batch/batch_fixture.h"
#include "batch/output_plan.h"
#include "batch/pipeline.h"
#include "batch/temporary_output.h"

#include "fonts/font_family.h"
#include "support/font_bytes.h"
#include "support/media_clips.h"
#include "support/test_support.h"
#include "timetext/dtparse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// One source clip of each container, as cameras and screen recorders write them.
struct Container {
    // Printed by PrintTo as the name of the case when a check fails.
    const char* what;
    QString file;
    // Appended to the clip's encoding command, so these decide the source's codecs; the container
    // follows from the suffix of `file` unless an option forces another.
    QStringList options; // ffmpeg output options
    bool audio;
    // Named as ffprobe prints it, because the soft subtitle test compares it with the codec_name
    // of the output.
    QString video_codec;
    // googletest finds this friend through the argument's type. Without it a failing parameter
    // would be shown as a dump of the struct's raw bytes.
    friend void PrintTo(const Container& c, std::ostream* os) { *os << c.what; }
};

const Container mp4_h264{
    "mp4 H.264 AAC", u"cam.mp4"_s, {u"-c:v"_s, u"libx264"_s, u"-c:a"_s, u"aac"_s}, true, u"h264"_s};
// libx265 prints log lines of its own, which its log-level parameter turns off. The MP3 sound
// matters to the burn-in table: the kept MKV is expected to hold mp3, while the MP4 made from the
// same clip is expected to hold aac.
const Container mkv_hevc{
    "mkv HEVC",
    u"dash.mkv"_s,
    {u"-c:v"_s, u"libx265"_s, u"-x265-params"_s, u"log-level=none"_s, u"-c:a"_s, u"libmp3lame"_s},
    true,
    u"hevc"_s};
// The one source whose video codec differs between the two modes: the soft MKV is expected to keep
// mpeg4, which shows a copy, while the burn-in into AVI is expected to come out as h264.
const Container avi_mpeg4{"avi MPEG-4 MP3",
                          u"old.avi"_s,
                          {u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"libmp3lame"_s},
                          true,
                          u"mpeg4"_s};
// A-law sound is fine inside the soft MKV check, which looks only for an audio track, but both
// burn-in cases made from this clip expect aac, even when the MOV container is kept.
const Container mov_alaw{"mov A-law",
                         u"phone.mov"_s,
                         {u"-c:v"_s, u"libx264"_s, u"-c:a"_s, u"pcm_alaw"_s},
                         true,
                         u"h264"_s};
const Container mp4_silent{
    "mp4 without audio", u"screen.mp4"_s, {u"-c:v"_s, u"libx264"_s}, false, u"h264"_s};

// Keeps a run's messages for the test, and its warnings' texts and kinds besides.
class WarningsAndQueue : public MessageSink {
public:
    MessageQueue queue;
    QStringList warnings;
    std::vector<WarningKind> kinds;

    // Records a warning and then hands the message on, so a test can look at the plain lists
    // without draining the queue. The lists are filled on the thread that processes the file; read
    // them once process_file has returned.
    void post(ProgressMessage message) override {
        // `warning` points into `message`, so its text and kind have to be copied out before the
        // move below empties the variant.
        if (const auto* warning = std::get_if<FileWarning>(&message)) {
            warnings << warning->text;
            kinds.push_back(warning->kind);
        }
        queue.post(std::move(message));
    }
};

// googletest builds a new fixture for each test, so the folder, the settings and the messages
// start fresh. Member order counts: `root` comes first and is thus destroyed last, and `messages`
// must precede the references `queue` and `warnings`, which are bound to its members.
class Pipeline : public testing::Test {
protected:
    QTemporaryDir root;
    test::FixedSource source;
    WarningsAndQueue messages;
    MessageQueue& queue = messages.queue;
    Flag stop;
    QStringList& warnings = messages.warnings;
    // context() takes its value at the time of the call, so a test that replaces the lookup has to
    // do so before it calls process() or context().
    std::function<QString(const QString&)> find_font = find_font_by_file_name;

    // Fixes everything that shapes the stamp, so the tests can spell out their expectations. With
    // the weekday off and this format, the text for the first second is just 08:30:00, the next
    // 08:30:01, and the size 40 reappears in the Style line of the subtitle file.
    void SetUp() override {
        source.settings.var_start = u"2024-05-13 08:30:00"_s;
        source.settings.var_weekday = false;
        source.settings.var_fmt = u"%H:%M:%S"_s;
        source.settings.var_time_size = 40;
        // The stamp at its custom place (50, 50), where the checks of the pictures look.
        source.settings.pos_time = PositionPreset::Custom;
        QDir().mkpath(at(u"out"_s));
    }

    // Turns a name such as "out/cam.mkv" into a path under the temporary root. An absolute
    // argument would come back unchanged, as QDir::filePath does with it.
    QString at(const QString& relative) const { return QDir(root.path()).filePath(relative); }

    // The name comes from the container, so two clips of one container need different folders or
    // the second takes the first one's path. A failed clip is reported with EXPECT because ASSERT
    // returns without a value and cannot be used in a function that returns one; the test then
    // goes on with the path.
    QString make(const Container& c, const QString& folder = u"src"_s, double seconds = 2) {
        const QString path = QDir(at(folder)).filePath(c.file);
        EXPECT_EQ(test::make_blue_clip(path, seconds, c.audio, c.options), QString()) << c.what;
        return path;
    }

    // The context points at the fixture's settings, sink and stop flag, so it must not outlive the
    // fixture. `files` is the list of the whole run, not just the file at hand, because the source
    // folders are worked out from it. Tests that need another program, output folder or mux change
    // the returned copy.
    RunContext context(const QStringList& files) {
        RunContext run;
        run.environment.tools = {u"ffmpeg"_s, u"ffprobe"_s};
        run.temp_dir = at(u"tmp"_s);
        QDir().mkpath(run.temp_dir);
        run.outdir = at(u"out"_s);
        run.folders = run_source_folders(files);
        run.settings = &source;
        // The sink rather than its inner queue: a run that posted straight to `queue` would leave
        // `warnings` empty, and the checks that expect no warning would pass without having seen
        // anything.
        run.queue = &messages;
        run.stop = &stop;
        run.environment.family_name = font_family_name;
        run.environment.find_font_file = find_font;
        return run;
    }

    // Each call builds a new RunContext but reuses the temporary folder, settings and sink, so
    // several calls with rising `index` act as the files of one run. The index also shows in the
    // name of the subtitle file: tests read TS_001.ass after a call with index 1. The start is
    // parsed anew from the settings, so a changed var_start takes effect.
    FileResult process(const QString& file, int index = 1, QStringList all = {}) {
        // A lone file is its own run; tests about mirrored folders pass the full list instead.
        if (all.isEmpty())
            all = {file};
        return process_file({index, file, dtparse(source.settings.var_start), nullptr},
                            context(all));
    }

    void set_mode(OutputMode mode) { source.settings.var_output_mode = mode; }

    // An ffmpeg that cannot write Matroska (every mux fails, a burn-in into MP4 works) and notes
    // each of its runs in `log`.
    QString ffmpeg_without_matroska(const QString& log) {
        const QString ffmpeg = at(u"bin/ffmpeg"_s);
        test::write_ffmpeg_without_matroska(ffmpeg, log);
        return ffmpeg;
    }

    // With this ffmpeg program doing every mux, not the in-process one.
    FileResult process_with(const QString& ffmpeg, const QString& file, const QString& outdir) {
        // Starts from the common context and replaces three things in it. ffprobe stays the real
        // one, so the verdict on what the given program wrote does not come from that program.
        RunContext run = context({file});
        run.environment.tools.ffmpeg = ffmpeg;
        // An empty function means no in-process mux. If it stayed set, it could write the MKV
        // itself and the given program would not be asked to mux.
        run.environment.mux_in_process = {};
        run.outdir = outdir;
        return process_file({1, file, dtparse(source.settings.var_start), nullptr}, run);
    }

    // Files left in a folder, without the ones expected.
    QStringList leftovers(const QString& folder) const {
        // Hidden entries are included because the work folders start with a dot; without that flag
        // a forgotten one would go unnoticed. The listing is sorted by name, QDir's default, so
        // expected lists are written in that order, as in cam.mkv before cam.mp4.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// The number of running processes whose command line mentions the text.
int processes_mentioning(const QString& text) {
    // Goes through the folders of /proc and searches each command line it can read. One test calls
    // it, and wants zero.
    int count = 0;
    for (const QString& pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QByteArray cmdline = test::read_file(u"/proc/"_s + pid + u"/cmdline"_s);
        // The kernel separates the arguments with NUL bytes; with spaces in their place, a text
        // that spans several arguments can match too.
        cmdline.replace('\0', ' ');
        count += cmdline.contains(text.toUtf8());
    }
    return count;
}

// Runs the soft subtitle check once for each Container listed in the instantiation below.
class SoftSubtitle : public Pipeline, public testing::WithParamInterface<Container> {};

// In this process and by the ffmpeg program alike.
TEST_P(SoftSubtitle, MuxesADefaultChineseSubtitleWithoutReencoding) {
    const Container& c = GetParam();
    set_mode(OutputMode::SoftSubtitle);
    const QString src = make(c);
    // Both ways of muxing have to meet the same expectations, so everything up to the end of the
    // loop is checked twice on one source.
    for (const bool in_process : {true, false}) {
        SCOPED_TRACE(in_process ? "in-process" : "ffmpeg program");
        // Skips just this pass. GTEST_SKIP would return from the test and lose the pass by the
        // ffmpeg program as well.
        if (in_process && !default_in_process_mux())
            continue;
        RunContext run = context({src});
        // The second pass writes to the same name as the first, which is still there.
        run.overwrite = true;
        if (!in_process)
            run.environment.mux_in_process = {};
        const FileResult result =
            process_file({1, src, dtparse(source.settings.var_start), nullptr}, run);
        ASSERT_EQ(result.outcome, FileOutcome::Succeeded) << result.error.toStdString();
        const QString out = at(u"out/"_s) + QFileInfo(src).completeBaseName() + u".mkv"_s;
        ASSERT_TRUE(QFileInfo::exists(out));
        // One line per stream, in file order: picture, then sound where there is any, then the
        // subtitle. A silent source must not gain an audio track.
        EXPECT_EQ(test::probe_entries(out, u"stream=codec_type"_s),
                  c.audio ? u"video\naudio\nsubtitle"_s : u"video\nsubtitle"_s);
        // The same codec as in the source speaks for a copied picture; old.avi, for one, must
        // still hold mpeg4.
        EXPECT_EQ(test::probe_entries(out, u"stream=codec_name"_s, u"v"_s), c.video_codec);
        EXPECT_EQ(test::probe_entries(out, u"stream=codec_name"_s, u"s"_s), u"ass"_s);
        EXPECT_EQ(test::probe_entries(out, u"stream_tags=language"_s, u"s"_s), u"chi"_s);
        // Subtitle, first video and first audio are all default tracks.
        EXPECT_EQ(test::probe_entries(out, u"stream_disposition=default"_s),
                  c.audio ? u"1\n1\n1"_s : u"1\n1"_s);
        // Leaves 0.4 s of play, since containers round and count the end of the last packet
        // differently.
        EXPECT_NEAR(test::probe_entries(out, u"format=duration"_s).toDouble(),
                    test::probe_entries(src, u"format=duration"_s).toDouble(), 0.4);
        // The counting decodes the picture without rendering subtitles, so a single white pixel
        // would mean that the stamp had been burned in.
        EXPECT_EQ(test::white_pixels(out), 0); // the picture itself is untouched
        EXPECT_EQ(leftovers(at(u"out"_s)), QStringList{QFileInfo(out).fileName()});
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(AllContainers, SoftSubtitle,
                         testing::Values(mp4_h264, mkv_hevc, avi_mpeg4, mov_alaw, mp4_silent));

// One row of the burn-in table: a source, the setting that keeps or drops its container, and what
// ffprobe must then find in the output.
struct BurnCase {
    Container source;
    // Copied to var_keep_ext. True keeps the source's suffix, as in old.avi to old.avi; false
    // turns dash.mkv into dash.mp4.
    bool keep_ext;
    // Includes the dot, since it is appended directly to the base name.
    QString out_ext;
    // The codec expected in the output, which may differ from source.video_codec: the AVI row
    // starts from mpeg4 and expects h264.
    QString video_codec;
    QString audio_codec; // "" for none
    friend void PrintTo(const BurnCase& c, std::ostream* os) {
        *os << c.source.what << (c.keep_ext ? ", kept" : ", to mp4");
    }
};

class BurnIn : public Pipeline, public testing::WithParamInterface<BurnCase> {};

// Checks for a new picture in the right codec, sound in a codec the row names, and no subtitle
// track, as the stamp is now part of the picture.
TEST_P(BurnIn, DrawsTheStampIntoThePicture) {
    const BurnCase& c = GetParam();
    set_mode(OutputMode::BurnIn);
    source.settings.var_keep_ext = c.keep_ext;
    const QString src = make(c.source);
    const FileResult result = process(src);
    ASSERT_EQ(result.outcome, FileOutcome::Succeeded) << result.error.toStdString();
    const QString out = at(u"out/"_s) + QFileInfo(src).completeBaseName() + c.out_ext;
    ASSERT_TRUE(QFileInfo::exists(out)) << out.toStdString();
    EXPECT_EQ(test::probe_entries(out, u"stream=codec_name"_s, u"v"_s), c.video_codec);
    // For the silent source both sides are empty: ffprobe lists no audio stream and the row holds
    // an empty QString.
    EXPECT_EQ(test::probe_entries(out, u"stream=codec_name"_s, u"a"_s), c.audio_codec);
    EXPECT_EQ(test::probe_entries(out, u"stream=codec_type"_s, u"s"_s), QString());
    EXPECT_NEAR(test::probe_entries(out, u"format=duration"_s).toDouble(),
                test::probe_entries(src, u"format=duration"_s).toDouble(), 0.4);
    EXPECT_GT(test::white_pixels(out), 100); // the stamp stands at (50, 50)
    // The control for the line above: the blue source has no white at that place, so the white in
    // the output can only come from the stamp.
    EXPECT_EQ(test::white_pixels(src), 0);
    // HEVC in MP4 or MOV can be tagged hev1 or hvc1, and Apple's players accept the latter.
    // Matroska identifies codecs in its own way, so the MKV row is left out; in the table this
    // leaves dash.mkv to dash.mp4.
    if (c.video_codec == u"hevc"_s && c.out_ext != u".mkv"_s) {
        EXPECT_EQ(test::probe_entries(out, u"stream=codec_tag_string"_s, u"v"_s), u"hvc1"_s);
    }
    EXPECT_EQ(leftovers(at(u"out"_s)), QStringList{QFileInfo(out).fileName()});
}

// The rows pair each container with its own suffix and add the change to MP4 for the MKV and the
// MOV. dash.mkv shows the difference for sound: mp3 when kept, aac when turned into MP4.
INSTANTIATE_TEST_SUITE_P(AllContainers, BurnIn,
                         testing::Values(BurnCase{mp4_h264, true, u".mp4"_s, u"h264"_s, u"aac"_s},
                                         BurnCase{mkv_hevc, true, u".mkv"_s, u"hevc"_s, u"mp3"_s},
                                         BurnCase{mkv_hevc, false, u".mp4"_s, u"hevc"_s, u"aac"_s},
                                         BurnCase{avi_mpeg4, true, u".avi"_s, u"h264"_s, u"mp3"_s},
                                         BurnCase{mov_alaw, true, u".mov"_s, u"h264"_s, u"aac"_s},
                                         BurnCase{mov_alaw, false, u".mp4"_s, u"h264"_s, u"aac"_s},
                                         BurnCase{mp4_silent, true, u".mp4"_s, u"h264"_s,
                                                  QString()}));

TEST_F(Pipeline, AwkwardPathsWorkInBothModes) {
    // Quotes, brackets, semicolons and commas have a meaning in ffmpeg's filter syntax, and the
    // burn-in passes paths through it. The folder brings an apostrophe, a space, Chinese
    // characters and brackets; the output folder adds a semicolon.
    const QString folder = u"O'Brien 的 视频 [1]"_s;
    const QString src = make(mp4_h264, folder);
    source.settings.var_outdir = at(folder + u"/out; 输出"_s);
    for (const OutputMode mode : {OutputMode::BurnIn, OutputMode::SoftSubtitle}) {
        set_mode(mode);
        RunContext run = context({src});
        run.outdir = at(folder + u"/out; 输出"_s);
        // The subtitle file is written to the temporary folder, so this path needs awkward
        // characters of its own; an ordinary one would leave the way into the filter untested.
        run.temp_dir = at(u"tmp/it's here"_s);
        QDir().mkpath(run.outdir);
        QDir().mkpath(run.temp_dir);
        const FileResult result =
            process_file({1, src, dtparse(u"2024-05-13 08:00:00"_s), nullptr}, run);
        EXPECT_EQ(result.outcome, FileOutcome::Succeeded) << result.error.toStdString();
    }
    const QStringList outputs = leftovers(at(folder + u"/out; 输出"_s));
    // The two modes write different suffixes, so both outputs stand side by side and neither pass
    // meets the other's file.
    EXPECT_EQ(outputs, (QStringList{u"cam.mkv"_s, u"cam.mp4"_s}));
    EXPECT_GT(test::white_pixels(at(folder + u"/out; 输出/cam.mp4"_s)), 100);
}

// The same two-file list goes with each call, because the folders to mirror depend on the whole
// run: with sources in src/a and src/b, the part below src is repeated under out.
TEST_F(Pipeline, KeepStructureMirrorsTheSourceFolders) {
    set_mode(OutputMode::SoftSubtitle);
    const QString a = make(mp4_h264, u"src/a"_s);
    const QString b = make(mp4_silent, u"src/b"_s);
    EXPECT_EQ(process(a, 1, {a, b}).outcome, FileOutcome::Succeeded);
    EXPECT_EQ(process(b, 2, {a, b}).outcome, FileOutcome::Succeeded);
    EXPECT_TRUE(QFileInfo::exists(at(u"out/a/cam.mkv"_s)));
    EXPECT_TRUE(QFileInfo::exists(at(u"out/b/screen.mkv"_s)));
    // Without mirroring the same source lands directly in out. Its earlier copy sits in out/a, so
    // the new path is still free.
    source.settings.var_keep_structure = false;
    EXPECT_EQ(process(a, 1, {a, b}).outcome, FileOutcome::Succeeded);
    EXPECT_TRUE(QFileInfo::exists(at(u"out/cam.mkv"_s)));
}

// The mux fails because the program refuses Matroska, while the burn-in into MP4 succeeds, so the
// file counts as a success with exactly one warning. The log lies beside the out folder, not in
// it, and so does not disturb the listing at the end.
TEST_F(Pipeline, FailedMuxFallsBackToBurnInAndWarns) {
    set_mode(OutputMode::SoftSubtitle);
    const QString src = make(mp4_h264);
    const FileResult result =
        process_with(ffmpeg_without_matroska(at(u"runs.log"_s)), src, at(u"out"_s));
    ASSERT_EQ(result.outcome, FileOutcome::Succeeded) << result.error.toStdString();
    EXPECT_EQ(warnings, QStringList{u"文件 cam MKV 内封失败，已自动回退为硬字幕输出。"_s});
    EXPECT_EQ(messages.kinds, std::vector{WarningKind::MkvFellBackToBurnIn});
    EXPECT_GT(test::white_pixels(at(u"out/cam.mp4"_s)), 100);
    EXPECT_EQ(leftovers(at(u"out"_s)), QStringList{u"cam.mp4"_s});
}

// Neither mode can succeed on 4096 bytes of "x". In soft subtitle mode this takes the path to its
// end: the mux fails, the burn-in fallback is tried and fails too, and the error has to tell both.
TEST_F(Pipeline, CorruptFileFailsWithTheTailAndKeepsTheEarlierOutput) {
    test::write_file(at(u"src/broken.mp4"_s), QByteArray(4096, 'x'));
    test::write_file(at(u"out/broken.mp4"_s), "earlier good output");
    // One earlier output for each suffix, so that whichever final name an attempt aims at, a file
    // is there to be damaged.
    test::write_file(at(u"out/broken.mkv"_s), "earlier good output");
    for (const OutputMode mode : {OutputMode::BurnIn, OutputMode::SoftSubtitle}) {
        set_mode(mode);
        const FileResult result = process(at(u"src/broken.mp4"_s));
        ASSERT_EQ(result.outcome, FileOutcome::Failed);
        const std::string text = result.error.toStdString();
        // The first line names the step that failed. For a soft subtitle that remains the mux,
        // with the fallback's failure added after a blank line.
        if (mode == OutputMode::BurnIn) {
            EXPECT_THAT(text, testing::StartsWith("硬字幕失败：broken\n--- ffmpeg 输出尾部 ---\n"));
        } else {
            EXPECT_THAT(text,
                        testing::StartsWith("MKV 内封失败：broken\n--- ffmpeg 输出尾部 ---\n"));
            EXPECT_THAT(text, testing::HasSubstr("\n\n回退硬字幕也失败：\n"));
        }
        EXPECT_THAT(text, testing::HasSubstr("broken.mp4")); // ffmpeg's own complaint
    }
    // Compares contents, not just existence: a program that opened the final name for writing
    // would have emptied the file before it failed.
    EXPECT_EQ(test::read_file(at(u"out/broken.mp4"_s)), QByteArray("earlier good output"));
    EXPECT_EQ(test::read_file(at(u"out/broken.mkv"_s)), QByteArray("earlier good output"));
    EXPECT_EQ(leftovers(at(u"out"_s)), (QStringList{u"broken.mkv"_s, u"broken.mp4"_s}));
}

// Follows a chosen font from the settings to both places that need it: the family name in the
// Style line, and the font file for the renderer.
TEST_F(Pipeline, ChosenFontNamesItsFamilyAndIsHandedToTheBurnIn) {
    const QString font_file = u"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"_s;
    if (!QFileInfo::exists(font_file))
        GTEST_SKIP() << "needs fonts-dejavu-core";
    set_mode(OutputMode::BurnIn);
    // The name shown to the user, "DejaVuSerif", differs from the family inside the file, "DejaVu
    // Serif". The Style line must hold the second, because the renderer looks fonts up by family.
    source.fonts = {{u"系统默认"_s, QString()}, {u"DejaVuSerif"_s, font_file}};
    // The spaces on either side are deliberate: the entry must be found all the same.
    source.settings.var_time_font = u" DejaVuSerif "_s;
    const FileResult result = process(make(mp4_silent));
    ASSERT_EQ(result.outcome, FileOutcome::Succeeded) << result.error.toStdString();
    const QString ass = QString::fromUtf8(test::read_file(at(u"tmp/TS_001.ass"_s)));
    EXPECT_TRUE(ass.contains(u"\nStyle: st_time,DejaVu Serif,40,"_s)) << ass.toStdString();
    // One file in the cache: the chosen font and nothing besides.
    EXPECT_EQ(QDir(at(u"tmp/TS_fonts_cache"_s)).entryList(QDir::Files).size(), 1);
    EXPECT_GT(test::white_pixels(at(u"out/screen.mp4"_s)), 100);
}

// A chosen font that cannot be read burns the stamp in another font; the user hears it once per
// font and run, as for a font an MKV may not carry.
TEST_F(Pipeline, AnUnreadableFontIsNamedOnceWhenAnotherBurnsTheStamp) {
    set_mode(OutputMode::BurnIn);
    const QString damaged = at(u"fonts/坏 字体.ttf"_s);
    // The file exists, so the failure comes from reading it as a font, not from finding it.
    test::write_file(damaged, "no font at all");
    source.fonts = {{u"系统默认"_s, QString()}, {u"坏 字体"_s, damaged}};
    source.settings.var_time_font = u"坏 字体"_s;
    const QString clip = make(mp4_silent);
    // The two calls have separate RunContext objects over one temporary folder and one sink, so
    // the warning must stay single across contexts, not just within one.
    for (int index : {1, 2}) {
        // Takes away the first output, so that the pixel check in the second turn looks at a newly
        // burned file.
        QFile::remove(at(u"out/screen.mp4"_s));
        const FileResult result = process(clip, index);
        ASSERT_EQ(result.outcome, FileOutcome::Succeeded) << result.error.toStdString();
        EXPECT_GT(test::white_pixels(at(u"out/screen.mp4"_s)), 100); // drawn all the same
    }
    // Stops here on an empty list, since the next lines index into it. The message is checked in
    // pieces: the file, the font and the reason, and what is done instead.
    ASSERT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
    EXPECT_THAT(warnings[0].toStdString(),
                testing::HasSubstr("文件 screen 的硬字幕无法使用所选字体"));
    EXPECT_THAT(warnings[0].toStdString(), testing::HasSubstr("坏 字体.ttf"));
    EXPECT_THAT(warnings[0].toStdString(), testing::HasSubstr("不是可读的字体"));
    EXPECT_THAT(warnings[0].toStdString(), testing::HasSubstr("改用别的字体烧录时间"));
}

// A size out of range must fail the file, not be cut to fit, and the error has to quote the
// offending value so that the user can find it.
TEST_F(Pipeline, BadNumberFailsTheFileWithTheReason) {
    source.settings.var_time_size = 9000;
    const FileResult result = process(make(mp4_silent));
    EXPECT_EQ(result.outcome, FileOutcome::Failed);
    EXPECT_THAT(result.error.toStdString(), testing::HasSubstr("9000"));
}

TEST_F(Pipeline, StopInTheMiddleOfAnEncodeLeavesNothingBehind) {
    set_mode(OutputMode::BurnIn);
    const QString src = at(u"src/cam.mp4"_s);
    // Slow to encode and 60 seconds long, so that the encode is still running when the stop
    // arrives.
    ASSERT_EQ(test::make_slow_clip(src, 60), QString());
    test::write_file(at(u"out/cam.mp4"_s), "earlier good output");
    FileResult result;
    // Processing blocks until the file is done, so it needs its own thread while this one watches
    // the messages. `result` is written over there and may be read only after the join.
    std::thread worker([&] { result = process(src); });
    // Wait for the encode to report progress, then ask it to stop.
    while (true) {
        const auto message = queue.take_for(10000);
        ASSERT_TRUE(message.has_value()) << "no progress from ffmpeg";
        // Zero is not enough: a file is reported at 0 percent from its very start, possibly before
        // ffmpeg has encoded anything. A value above zero shows that the encode is under way.
        if (is<FileProgress>(*message) && std::get<FileProgress>(*message).percent > 0)
            break;
    }
    stop.set();
    worker.join();
    EXPECT_EQ(result.outcome, FileOutcome::Stopped);
    // A stop is the user's wish and not a failure, so it comes without an error text.
    EXPECT_EQ(result.error, QString());
    EXPECT_EQ(test::read_file(at(u"out/cam.mp4"_s)), QByteArray("earlier good output"));
    EXPECT_EQ(leftovers(at(u"out"_s)), QStringList{u"cam.mp4"_s});
    // The output folder lies under this test's own temporary root, so other ffmpeg processes on
    // the machine do not match it.
    EXPECT_EQ(processes_mentioning(at(u"out"_s)), 0); // the ffmpeg child is gone
}

// A stand-in for ffmpeg at `path`: runs the shell lines with "$out" set to the output it is given,
// then exits 0 (unless the lines say otherwise).
void write_fake_ffmpeg(const QString& path, const QByteArray& lines) {
    // The script's loop walks the arguments and remembers the last two. For "-f matroska
    // file:/x/cam.mkv" it ends with muxer=matroska and out=/x/cam.mkv, the "file:" prefix cut off.
    // `lines` may use both variables, and may end in exec, after which the closing exit 0 is not
    // reached.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The output comes last, after the container's name.
    test::write_file(path, "#!/bin/sh\nfor a; do muxer=$out; out=${a#file:}; done\n" + lines +
                               "\nexit 0\n");
    // The program is started by its path, which needs the execute permission.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The in-process mux's outcomes, by a stand-in that answers as it would: a source it cannot read
// goes to the ffmpeg program with a word why, an output it cannot write falls back to the burn-in
// without a second mux, and a stop stops the file.
struct InProcessCase {
    const char* what;
    // What the lambda in place of the mux returns; the file's own outcome is `result` below.
    RemuxOutcome outcome;
    bool writes;     // whether the stand-in writes the (empty) output it claims
    QByteArray runs; // of the ffmpeg program, by what they wrote
    // The only file left in the output folder, or empty if nothing may be left.
    QString output;
    const char* warning; // "" for none
    // Defaulted because a failed mux is normally made good by another way of writing; just the
    // stopped row overrides it.
    FileOutcome result = FileOutcome::Succeeded;
    friend void PrintTo(const InProcessCase& c, std::ostream* os) { *os << c.what; }
};

class InProcessMux : public Pipeline, public testing::WithParamInterface<InProcessCase> {};

// Replaces both writers: the in-process mux by a lambda with a fixed answer, and the ffmpeg
// program by a script that logs its purpose before it does the real work. The log then shows which
// road was taken after the answer.
TEST_P(InProcessMux, EachOutcomeLeadsOnAsItShould) {
    const InProcessCase& c = GetParam();
    set_mode(OutputMode::SoftSubtitle);
    const QString src = make(mp4_h264);
    const QString log = at(u"runs.log"_s);
    RunContext run = context({src});
    run.environment.tools.ffmpeg = at(u"bin/ffmpeg"_s);
    // Appends "mux" for Matroska and "burn" for any other container, then hands the untouched
    // arguments to the ffmpeg found through PATH. The script's own folder is not put on PATH, so
    // it does not call itself.
    write_fake_ffmpeg(run.environment.tools.ffmpeg,
                      "case \"$muxer\" in matroska) echo mux;; *) echo burn;; esac >> '" +
                          log.toUtf8() + "'\nexec ffmpeg \"$@\"");
    run.environment.mux_in_process = [&](const RemuxJob& job, const RemuxProgressFn&,
                                         const std::atomic_bool*) {
        EXPECT_EQ(job.source, src);
        // An empty file at the mux's output path: success is claimed, but the check of the output
        // must still turn it down.
        if (c.writes)
            test::write_file(job.out_path, {});
        // A real stop comes from the run's flag, so the flag is set along with the answer; the
        // rest of the run then sees the same state.
        if (c.outcome == RemuxOutcome::stopped)
            stop.set();
        // The reason given here must turn up in the warning when the ffmpeg program takes over the
        // mux.
        return RemuxResult{c.outcome, c.outcome == RemuxOutcome::done ? QString() : u"某个原因"_s};
    };
    const FileResult result =
        process_file({1, src, dtparse(source.settings.var_start), nullptr}, run);
    ASSERT_EQ(result.outcome, c.result) << result.error.toStdString();
    // For the stopped row no ffmpeg may run, so the script never creates the log and the expected
    // text is empty.
    EXPECT_EQ(test::read_file(log), c.runs);
    EXPECT_EQ(leftovers(at(u"out"_s)), c.output.isEmpty() ? QStringList() : QStringList{c.output});
    if (*c.warning == 0) {
        EXPECT_EQ(warnings, QStringList());
    } else {
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_THAT(warnings[0].toStdString(), testing::HasSubstr(c.warning));
    }
}

// The second row traced: the lambda leaves 0 bytes and says done, the output is found empty, the
// script logs "mux" and writes a real cam.mkv, and the warning names the empty file as the reason.
// The third row logs "burn" alone and ends in cam.mp4.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, InProcessMux,
    testing::Values(
        InProcessCase{"a source it cannot read", RemuxOutcome::input_failed, false, "mux\n",
                      u"cam.mkv"_s,
                      "文件 cam 无法在程序内封装为 MKV（某个原因），已改用 ffmpeg 封装。"},
        InProcessCase{"success claimed, nothing usable written", RemuxOutcome::done, true, "mux\n",
                      u"cam.mkv"_s,
                      "无法在程序内封装为 MKV（写出的文件不可用：输出文件是空的（0 字节））"},
        InProcessCase{"an output it cannot write", RemuxOutcome::output_failed, false, "burn\n",
                      u"cam.mp4"_s, "文件 cam MKV 内封失败，已自动回退为硬字幕输出。"},
        InProcessCase{"stopped", RemuxOutcome::stopped, false, "", QString(), "",
                      FileOutcome::Stopped}));

// The file's progress comes from the in-process mux as from ffmpeg, and ends at 100.
TEST_F(Pipeline, TheInProcessMuxReportsTheFilesProgress) {
    if (!default_in_process_mux())
        GTEST_SKIP() << "this build muxes by the ffmpeg program alone";
    set_mode(OutputMode::SoftSubtitle);
    // Four seconds rather than the usual two, to give the mux more packets between its start and
    // its end.
    const QString src = make(mp4_h264, u"src"_s, 4);
    RunContext run = context({src});
    std::vector<double> reported;
    // Wraps the real mux instead of replacing it: each report is noted and then passed on. Without
    // passing it on, the percentages checked below would lack the steps in between.
    run.environment.mux_in_process = [&](const RemuxJob& job, const RemuxProgressFn& progress,
                                         const std::atomic_bool* stop_flag) {
        return remux_soft_subtitles(
            job,
            [&](double seconds) {
                reported.push_back(seconds);
                progress(seconds);
            },
            stop_flag);
    };
    // Index 3 instead of the usual 1, so that a progress message with a fixed or default index
    // would be caught.
    ASSERT_EQ(process_file({3, src, dtparse(source.settings.var_start), nullptr}, run).outcome,
              FileOutcome::Succeeded);
    ASSERT_FALSE(reported.empty());
    std::vector<int> percents;
    // The run is over, so the queue is complete and can be drained without waiting; other kinds of
    // message are dropped.
    while (const auto message = queue.try_take())
        if (is<FileProgress>(*message)) {
            const auto& file = std::get<FileProgress>(*message);
            EXPECT_EQ(file.index, 3);
            EXPECT_EQ(file.name, u"cam"_s);
            percents.push_back(file.percent);
        }
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.front(), 0) << "the file shows as under way from its start";
    EXPECT_TRUE(std::ranges::any_of(percents, [](int p) { return p > 0 && p < 100; }))
        << "only the start and the end were reported";
    // Equal neighbours are allowed, so 0, 0, 40, 100 passes; a step backwards does not.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
}

struct FalseSuccess {
    const char* what;
    // Shell lines for write_fake_ffmpeg, which follows them with exit 0.
    QByteArray lines;
    // A part of the error text that must name what is wrong with the output.
    const char* problem;
    friend void PrintTo(const FalseSuccess& c, std::ostream* os) { *os << c.what; }
};

// Gives each FalseSuccess script a turn as the ffmpeg program.
class ClaimedSuccess : public Pipeline, public testing::WithParamInterface<FalseSuccess> {};

// ffmpeg exits 0 but its output is missing, empty or lacks the source's sound: the file fails with
// the reason in both modes, nothing is left under the final name, and an earlier output stays.
TEST_P(ClaimedSuccess, FailsTheFileAndLeavesNoOutput) {
    const QString ffmpeg = at(u"bin/ffmpeg"_s);
    write_fake_ffmpeg(ffmpeg, GetParam().lines);
    const QString src = make(mp4_h264);
    // Only the MKV name has an earlier output. The burn-in aims at cam.mp4, so for that mode the
    // listing below shows that no new file appeared, and for the soft subtitle that the old one
    // stayed.
    test::write_file(at(u"out/cam.mkv"_s), "earlier good output");
    for (const OutputMode mode : {OutputMode::BurnIn, OutputMode::SoftSubtitle}) {
        set_mode(mode);
        const FileResult result = process_with(ffmpeg, src, at(u"out"_s));
        EXPECT_EQ(result.outcome, FileOutcome::Failed);
        EXPECT_THAT(result.error.toStdString(), testing::HasSubstr(GetParam().problem));
        EXPECT_EQ(leftovers(at(u"out"_s)), QStringList{u"cam.mkv"_s});
    }
    // Falling back is worth a warning only when the fallback gives the user an output; here it
    // fails as well and the error says so.
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_EQ(test::read_file(at(u"out/cam.mkv"_s)), QByteArray("earlier good output"));
}

// The last row writes a proper one-second red picture without sound, in the container asked for
// through $muxer. It passes the checks for size and picture, so the missing track is what fails
// it: 0 tracks against the source's 1.
INSTANTIATE_TEST_SUITE_P(
    Outputs, ClaimedSuccess,
    testing::Values(
        // The writer gets a file made for it, so a file that it never wrote is an empty one.
        FalseSuccess{"nothing written", "", "ffmpeg 报告成功，但输出文件是空的（0 字节）"},
        FalseSuccess{"zero bytes", ": > \"$out\"", "ffmpeg 报告成功，但输出文件是空的（0 字节）"},
        FalseSuccess{"not a video", "echo 'not a video' > \"$out\"",
                     "ffmpeg 报告成功，但输出文件里没有可读的画面"},
        FalseSuccess{"sound dropped",
                     "ffmpeg -v error -y -f lavfi -i color=c=red:size=64x48:d=1 -f \"$muxer\" "
                     "\"$out\" || exit 1",
                     "ffmpeg 报告成功，但输出文件只有 0 条音轨（源文件有 1 条）"}));

// A header that claims 49.7 days, and a raw H.264 stream with no length in any header: the stamp
// runs for the two seconds the picture lasts, not for weeks nor for no time at all.
TEST_F(Pipeline, TheStampRunsForThePacketsLengthWhateverTheHeaderSays) {
    set_mode(OutputMode::BurnIn);
    const QString claimed = make(mkv_hevc, u"src"_s, 2);
    // Alters the header alone; the packets still last two seconds.
    ASSERT_EQ(test::claim_false_duration(claimed), QString());
    const QString raw = at(u"src/raw.mp4"_s);
    // -f h264 overrules the .mp4 suffix: the file is a bare stream of pictures, a format that has
    // no place to state a length.
    ASSERT_EQ(test::make_blue_clip(raw, 2, false, {u"-c:v"_s, u"libx264"_s, u"-f"_s, u"h264"_s}),
              QString());
    for (const QString& src : {claimed, raw}) {
        const FileResult result = process(src);
        ASSERT_EQ(result.outcome, FileOutcome::Succeeded) << result.error.toStdString();
        EXPECT_TRUE(QFileInfo::exists(at(u"out/"_s + QFileInfo(src).fileName())));
        const QString ass = QString::fromUtf8(test::read_file(at(u"tmp/TS_001.ass"_s)));
        // A second each: 08:30:00, 08:30:01 and at most a moment of 08:30:02.
        EXPECT_GE(ass.count(u"\nDialogue:"_s), 2) << src.toStdString();
        EXPECT_LE(ass.count(u"\nDialogue:"_s), 3) << src.toStdString();
        // The brace ends the block of style overrides in front of the visible text, so this
        // matches the text of an event and not a time in its header.
        EXPECT_TRUE(ass.contains(u"}08:30:01"_s)) << ass.toStdString();
    }
}

// What a killed run left is cleared by the next run into the folder: its work folder, and the
// temporaries beside the outputs that older versions wrote. What a live run holds, another
// user's files and anything that is no file stay.
TEST_F(Pipeline, TheNextRunRemovesOnlyAbandonedTemporaries) {
    // Fills the output folder with things to clear and things to keep, processes one clip into it,
    // and compares the listing. To clear: a loose temporary, a stale lock and the work folder of a
    // dead process. To keep: a folder with a temporary's name and the temporary this process still
    // holds.
    set_mode(OutputMode::BurnIn);
    const QString src = make(mp4_silent);
    QDir().mkpath(at(u"out"_s));
    const std::shared_ptr<const HeldFolder> out = HeldFolder::open(at(u"out"_s));
    test::write_file(at(u"out/old.korvel-tmp-0123abcd.mp4"_s), "left by a killed run");
    // A run killed midway: its work folder and the lock of an older version's temporary, taken
    // by a process that is gone.
    if (const pid_t child = fork(); child == 0) {
        // A lock file records the process that took it, so it must be taken by a process that then
        // ends; one taken in this process would count as held.
        QLockFile held(at(u"out/gone.korvel-tmp-89abcdef.mkv.lock"_s));
        // Allocated and not deleted on purpose: its destructor must not run, as it would not in a
        // killed process.
        auto* killed = new WorkFolder(out, QString::fromUtf16(WORK_FOLDER_PREFIX));
        const QString written = killed->create_file(u"clip.mp4"_s);
        // _exit leaves without running destructors, so the lock file and the work folder stay
        // behind. Status 0 also tells the parent that both the lock and the file were really made.
        _exit(held.tryLock(0) && QFile(written).open(QIODevice::WriteOnly) ? 0 : 1);
    } else {
        int status = 0;
        // Besides fetching the status, this removes the child from the process table. Until it is
        // waited for, a finished child still has its process number and could pass for alive.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(QFileInfo::exists(at(u"out/gone.korvel-tmp-89abcdef.mkv.lock"_s)));
    }
    const auto work_folders = [&] {
        return QDir(at(u"out"_s)).entryList({u".korvel-work-*"_s}, QDir::Dirs | QDir::Hidden);
    };
    // Taken before the live temporary exists, so the one folder found is the dead process's, and
    // the live one can be told apart by removing this name.
    const QStringList killed = work_folders();
    ASSERT_EQ(killed.size(), 1);
    // The name fits the pattern of an old temporary, but it is a folder and must therefore stay.
    QDir().mkpath(at(u"out/folder.korvel-tmp-00000000.mp4"_s));
    // Held to the end of the test, so it is in use while process() clears the folder.
    const ClaimedTemporary live(out, u"other.mp4"_s);
    test::write_file(live.path(), "a live run writes this");
    QStringList live_folder = work_folders();
    live_folder.removeOne(killed[0]);

    const FileResult result = process(src);
    ASSERT_EQ(result.outcome, FileOutcome::Succeeded) << result.error.toStdString();
    QStringList kept =
        QStringList{u"folder.korvel-tmp-00000000.mp4"_s, u"screen.mp4"_s} + live_folder;
    // The list is put together from parts, whereas the listing it is compared with comes sorted by
    // name.
    kept.sort();
    EXPECT_EQ(leftovers(at(u"out"_s)), kept);
    EXPECT_EQ(test::read_file(live.path()), QByteArray("a live run writes this"));
}

// A temporary lies in a folder of its own that nobody else may enter, and its name opens the very
// file made for it; it takes its final name in one step, and never replaces a file unasked.
TEST(TemporaryOutput, WritesInAPrivateFolderAndMovesWithoutReplacing) {
    QTemporaryDir dir;
    const std::shared_ptr<const HeldFolder> folder = HeldFolder::open(dir.path());
    // Occupies the final name, so that the first move has something to refuse.
    test::write_file(QDir(dir.path()).filePath(u"taken.mp4"_s), "an earlier output");
    {
        // Lives in an inner scope because its end is part of the test: after the closing brace the
        // work folder must be gone, which the last check confirms.
        const ClaimedTemporary temp(folder, u"taken.mp4"_s);
        const QStringList work =
            QDir(dir.path()).entryList({u".korvel-work-*"_s}, QDir::Dirs | QDir::Hidden);
        ASSERT_EQ(work.size(), 1);
        // Qt keeps each class of permission in its own hex digit, with the group and the others in
        // the last two. The mask 0x0077 picks those two, and both have to be zero.
        EXPECT_EQ(QFileInfo(QDir(dir.path()).filePath(work[0])).permissions() & 0x0077, 0)
            << "only the owner may enter";
        test::write_file(temp.path(), "new");
        // A refused move leaves the temporary where it was, so the same object can try again with
        // permission to replace.
        EXPECT_EQ(temp.move_into_place(false), MoveResult::target_taken());
        EXPECT_EQ(test::read_file(QDir(dir.path()).filePath(u"taken.mp4"_s)),
                  QByteArray("an earlier output"));
        EXPECT_EQ(temp.move_into_place(true), MoveResult{});
        EXPECT_EQ(test::read_file(QDir(dir.path()).filePath(u"taken.mp4"_s)), QByteArray("new"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"taken.mp4"_s});
}

// A link put where the output goes is never written through: without overwrite the name counts as
// taken, with it the link itself is replaced.
TEST(TemporaryOutput, NeverWritesThroughALinkAtTheFinalName) {
    QTemporaryDir dir;
    const QString victim = QDir(dir.path()).filePath(u"victim.txt"_s);
    test::write_file(victim, "precious");
    const QString link = QDir(dir.path()).filePath(u"out/clip.mp4"_s);
    QDir().mkpath(QFileInfo(link).absolutePath());
    // Puts a symbolic link named clip.mp4 in the output folder, pointing at the file that must not
    // change.
    ASSERT_TRUE(QFile::link(victim, link));
    const std::shared_ptr<const HeldFolder> folder =
        HeldFolder::open(QFileInfo(link).absolutePath());
    // The order matters: the refused move must leave the link in place for the second turn, in
    // which it is replaced.
    for (const bool overwrite : {false, true}) {
        const ClaimedTemporary temp(folder, u"clip.mp4"_s);
        test::write_file(temp.path(), "stamped");
        EXPECT_EQ(temp.move_into_place(overwrite),
                  overwrite ? MoveResult{} : MoveResult::target_taken());
        EXPECT_EQ(test::read_file(victim), QByteArray("precious"));
    }
    // The name now belongs to a plain file of its own. Together with the unchanged victim this
    // shows that the link was replaced, not followed.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(test::read_file(link), QByteArray("stamped"));
}

TEST_F(Pipeline, NamesNearTheLengthLimitWorkInBothModes) {
    // Each of the 80 characters takes three bytes in UTF-8, so the name has 240 + 4 = 244 bytes,
    // while common Linux file systems allow 255. A suffix like ".korvel-tmp-0123abcd" would add 20
    // and reach 264, so a temporary name must not be built by lengthening this one.
    const Container c{"long name", QString(80, u'长') + u".mp4"_s, mp4_h264.options, true,
                      u"h264"_s};
    const QString src = make(c);
    for (const OutputMode mode : {OutputMode::SoftSubtitle, OutputMode::BurnIn}) {
        set_mode(mode);
        const FileResult result = process(src);
        EXPECT_EQ(result.outcome, FileOutcome::Succeeded) << result.error.toStdString();
    }
    EXPECT_EQ(leftovers(at(u"out"_s)),
              (QStringList{QString(80, u'长') + u".mkv"_s, QString(80, u'长') + u".mp4"_s}));
}

TEST_F(Pipeline, NoFallbackOverTheSourceNorIntoAnUnwritableFolder) {
    set_mode(OutputMode::SoftSubtitle);
    const QString src = make(mp4_h264);
    // Kept in memory to prove afterwards that not one byte of the source has changed.
    const QByteArray original = test::read_file(src);
    const QString log = at(u"runs.log"_s);
    const QString ffmpeg = ffmpeg_without_matroska(log);

    // Beside its source the MKV may go, but not the MP4 of the fallback.
    FileResult result = process_with(ffmpeg, src, at(u"src"_s));
    ASSERT_EQ(result.outcome, FileOutcome::Failed);
    EXPECT_THAT(result.error.toStdString(), testing::StartsWith("MKV 内封失败：cam\n"));
    EXPECT_THAT(result.error.toStdString(),
                testing::EndsWith("回退硬字幕的输出会覆盖源文件，未回退：" +
                                  QDir::toNativeSeparators(src).toStdString()));
    EXPECT_EQ(test::read_file(src), original);
    EXPECT_EQ(leftovers(at(u"src"_s)), QStringList{u"cam.mp4"_s});
    EXPECT_EQ(test::read_file(log), QByteArray("run\n")); // the mux alone

    const QString locked = test::unwritable_folder(root);
    // An empty path means that no such folder could be made, as for a user whom permissions do not
    // bind. The checks above have run by then.
    if (locked.isEmpty())
        GTEST_SKIP() << "no folder here refuses writing";
    // Clears the entry of the first half, so that an empty log below speaks for the second half
    // alone.
    QFile::remove(log);
    result = process_with(ffmpeg, src, locked);
    ASSERT_EQ(result.outcome, FileOutcome::Failed);
    EXPECT_THAT(result.error.toStdString(), testing::HasSubstr("输出文件夹无法写入"));
    EXPECT_EQ(test::read_file(log), QByteArray()) << "no ffmpeg runs where it could not write";
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(Pipeline, APhoneVideoOnItsSideIsStampedUpright) {
    const QString stored = make(mp4_h264, u"src"_s, 1); // 320x240 as stored
    const QString phone = at(u"src/phone.mp4"_s);
    // Copies the streams and only adds the mark to turn the picture, as a phone does; the pixels
    // stay 320 wide and 240 high.
    ASSERT_EQ(test::run_ffmpeg({u"-i"_s, stored, u"-c"_s, u"copy"_s, u"-metadata:s:v:0"_s,
                                u"rotate=90"_s, phone}),
              QString());
    // Low in the upright 240x320 picture: below the bottom of the picture as stored.
    source.settings.var_time_x = 20;
    // Row 250 does not exist in the stored picture of 240 rows, only in the upright one of 320.
    // White pixels there prove that the picture was turned before the stamp was placed.
    source.settings.var_time_y = 250;
    // Read from the file instead of assumed to be 90, since tools differ in the direction they
    // count. The check that it is not 0 guards the premise: without a rotation the test would
    // prove nothing.
    const int rotation = probe_media(u"ffprobe"_s, phone).rotation_deg;
    ASSERT_NE(rotation, 0);
    for (const OutputMode mode : {OutputMode::BurnIn, OutputMode::SoftSubtitle}) {
        set_mode(mode);
        warnings.clear();
        messages.kinds.clear();
        // Both modes may write phone.mp4, so the burn-in's output has to go before the soft
        // subtitle's turn, or it could be taken for the fallback's.
        QDir(at(u"out"_s)).removeRecursively();
        QDir().mkpath(at(u"out"_s));
        const FileResult result = process(phone);
        ASSERT_EQ(result.outcome, FileOutcome::Succeeded) << result.error.toStdString();
        QString out = at(u"out/phone.mp4"_s);
        // Two results are right here, depending on whether the ffmpeg at hand keeps the rotation
        // in Matroska: an MKV that still has it, or a burned-in MP4 with a warning.
        if (mode == OutputMode::SoftSubtitle && QFileInfo::exists(at(u"out/phone.mkv"_s))) {
            // This ffmpeg writes the rotation into Matroska: the MKV plays upright.
            out = at(u"out/phone.mkv"_s);
            EXPECT_EQ(probe_media(u"ffprobe"_s, out).rotation_deg, rotation);
            EXPECT_TRUE(warnings.isEmpty());
        } else {
            // Width before height: the frames themselves are now upright, so a player has nothing
            // left to turn.
            EXPECT_EQ(test::probe_entries(out, u"stream=width,height"_s, u"v"_s), u"240\n320"_s);
            EXPECT_GT(test::white_pixels(out, 20, 250), 100);
        }
        if (mode == OutputMode::SoftSubtitle && out.endsWith(u".mp4"_s)) {
            // The MKV lost the rotation: the stamp is burned in, and the user told why.
            EXPECT_EQ(
                warnings,
                QStringList{
                    u"文件 phone 的画面带有 90° 旋转，MKV 内封无法保持画面方向，已改为硬字幕输出。"_s});
            EXPECT_EQ(messages.kinds, std::vector{WarningKind::TurnedPictureBurnedIn});
        }
        // Only the output is left: no attempt's temporary file.
        EXPECT_EQ(QDir(at(u"out"_s)).entryList(QDir::Files),
                  QStringList{QFileInfo(out).fileName()});
        EXPECT_EQ(test::white_pixels(phone, 20, 250), 0);
    }
}

TEST_F(Pipeline, TracksAndTagsAreKept) {
    const QString base = make(mp4_h264, u"src"_s, 2);
    const QString srt = at(u"src/words.srt"_s);
    test::write_file(srt, "1\n00:00:00,000 --> 00:00:01,000\nhello\n");
    const QString trip = at(u"src/trip.mp4"_s);
    // The inputs count from 0: the clip, a generated tone, the words. The result has one picture,
    // two audio tracks with the second marked as French, a text track in mov_text, the form MP4
    // uses, and a title with Chinese characters.
    ASSERT_EQ(test::run_ffmpeg({u"-i"_s,
                                base,
                                u"-f"_s,
                                u"lavfi"_s,
                                u"-i"_s,
                                u"sine=frequency=880:duration=2"_s,
                                u"-i"_s,
                                srt,
                                u"-map"_s,
                                u"0:v"_s,
                                u"-map"_s,
                                u"0:a"_s,
                                u"-map"_s,
                                u"1:a"_s,
                                u"-map"_s,
                                u"2:s"_s,
                                u"-c:v"_s,
                                u"copy"_s,
                                u"-c:a"_s,
                                u"aac"_s,
                                u"-c:s"_s,
                                u"mov_text"_s,
                                u"-metadata"_s,
                                u"title=海边 trip"_s,
                                u"-metadata:s:a:1"_s,
                                u"language=fra"_s,
                                trip}),
              QString());
    for (const OutputMode mode : {OutputMode::SoftSubtitle, OutputMode::BurnIn}) {
        set_mode(mode);
        const FileResult result = process(trip);
        ASSERT_EQ(result.outcome, FileOutcome::Succeeded) << result.error.toStdString();
        const QString out =
            at(mode == OutputMode::SoftSubtitle ? u"out/trip.mkv"_s : u"out/trip.mp4"_s);
        EXPECT_EQ(test::probe_entries(out, u"stream=codec_name"_s, u"a"_s), u"aac\naac"_s);
        EXPECT_EQ(test::probe_entries(out, u"stream_tags=language"_s, u"a:1"_s), u"fra"_s);
        EXPECT_EQ(test::probe_entries(out, u"format_tags=title"_s), u"海边 trip"_s);
        // Only the MKV gains a stamp track. The source's mov_text is expected as subrip there, and
        // it must not be a default track, or it would compete with the stamp.
        if (mode == OutputMode::SoftSubtitle) {
            // The stamp first and default, the source's words after it.
            EXPECT_EQ(test::probe_entries(out, u"stream=codec_name"_s, u"s"_s), u"ass\nsubrip"_s);
            EXPECT_EQ(test::probe_entries(out, u"stream_disposition=default"_s, u"s"_s), u"1\n0"_s);
        }
    }
    EXPECT_TRUE(warnings.isEmpty());
}

// Which ffmpeg a run uses.
enum class Writer {
    Ffmpeg,          // the in-process mux where there is one, the ffmpeg program for the rest
    FfmpegProgram,   // the ffmpeg program for every output
    WithoutMatroska, // every mux fails: the burn-in fallback writes the output
    WithoutCopy,     // a copied video fails: an AVI's video is re-encoded into the MKV
};

struct StampTimeCase {
    const char* what;
    OutputMode mode;
    Writer writer;
    Container source;
    QStringList tags; // the source's, as ffmpeg output options
    // Handed straight to process_file, so var_start plays no part. Without an offset of its own it
    // is a wall time in `zone`; with one, the offset decides.
    Instant start;
    QString zone;
    QString out_file;
    // As ffprobe prints it, in UTC with six decimals.
    QString expected;
    int track_times; // how many tracks show a creation_time (Matroska keeps none)
    friend void PrintTo(const StampTimeCase& c, std::ostream* os) { *os << c.what; }
};

class StampTime : public Pipeline, public testing::WithParamInterface<StampTimeCase> {};

// Whatever the source's tags say, every creation_time of the output is the stamp's start in UTC.
TEST_P(StampTime, TheOutputsCreationTimeIsTheStampsStart) {
    const StampTimeCase& c = GetParam();
    set_mode(c.mode);
    source.settings.var_time_zone = c.zone;
    const QString src = QDir(at(u"src"_s)).filePath(c.source.file);
    // Built directly and not through make(), because the row's tags have to join the encoding
    // options.
    ASSERT_EQ(test::make_blue_clip(src, 1, c.source.audio, c.source.options + c.tags), QString());
    RunContext run = context({src});
    // The three other writers depend on the ffmpeg program, which would not be asked to mux if the
    // in-process mux stayed set.
    if (c.writer != Writer::Ffmpeg)
        run.environment.mux_in_process = {};
    if (c.writer == Writer::WithoutMatroska) {
        run.environment.tools.ffmpeg = ffmpeg_without_matroska({});
    } else if (c.writer == Writer::WithoutCopy) {
        run.environment.tools.ffmpeg = at(u"bin/ffmpeg"_s);
        // The arguments are joined with spaces and padded at both ends, so ' -c:v copy ' matches
        // as a whole pair wherever it stands. Such a run fails; the next attempt, with a
        // re-encoded picture, goes to the real ffmpeg.
        write_fake_ffmpeg(run.environment.tools.ffmpeg,
                          "case \" $* \" in *' -c:v copy '*) exit 1;; esac\n"
                          "exec ffmpeg \"$@\"");
    }
    const FileResult result = process_file({1, src, c.start, nullptr}, run);
    ASSERT_EQ(result.outcome, FileOutcome::Succeeded) << result.error.toStdString();
    const QString out = at(u"out/"_s + c.out_file);
    ASSERT_TRUE(QFileInfo::exists(out)) << out.toStdString();
    EXPECT_EQ(test::probe_entries(out, u"format_tags=creation_time"_s), c.expected);
    const QString tracks = test::probe_entries(out, u"stream_tags=creation_time"_s);
    // Splitting an empty text would otherwise give one empty part and count as one track where
    // Matroska shows none.
    const QStringList track_times = tracks.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(track_times.size(), c.track_times) << tracks.toStdString();
    for (const QString& time : track_times) {
        EXPECT_EQ(time, c.expected);
    }
    // No other recording time is left to contradict it.
    EXPECT_EQ(test::probe_entries(out, u"format_tags=com.apple.quicktime.creationdate"_s),
              QString());
    // Only the fallback is worth a word.
    EXPECT_EQ(warnings.size(), c.writer == Writer::WithoutMatroska ? 1 : 0);
}

// A date years away from the stamp's, so a tag that was merely copied from the source is
// recognised at once.
const QStringList tagged_2020{u"-metadata"_s, u"creation_time=2020-01-01T00:00:00Z"_s};
// No offset of its own, so the row's zone gives it its meaning: 00:30 UTC for Shanghai at eight
// hours ahead, 06:30 UTC for Berlin at two hours ahead in May.
const Instant morning{2024, 5, 13, 8, 30, 0, 0, std::nullopt};

// The row with its own offset shows which one wins: 08:30 at +2 hours is 06:30 UTC, although the
// zone says Shanghai, which would give 00:30. MP4 and MOV rows expect two track times, one for the
// picture and one for the sound.
INSTANTIATE_TEST_SUITE_P(
    Outputs, StampTime,
    testing::Values(
        StampTimeCase{"soft MKV", OutputMode::SoftSubtitle, Writer::Ffmpeg, mp4_h264, tagged_2020,
                      morning, u"Asia/Shanghai"_s, u"cam.mkv"_s, u"2024-05-13T00:30:00.000000Z"_s,
                      0},
        StampTimeCase{"soft MKV by the ffmpeg program", OutputMode::SoftSubtitle,
                      Writer::FfmpegProgram, mp4_h264, tagged_2020, morning, u"Asia/Shanghai"_s,
                      u"cam.mkv"_s, u"2024-05-13T00:30:00.000000Z"_s, 0},
        StampTimeCase{"burn-in MP4", OutputMode::BurnIn, Writer::Ffmpeg, mp4_h264, tagged_2020,
                      morning, u"Asia/Shanghai"_s, u"cam.mp4"_s, u"2024-05-13T00:30:00.000000Z"_s,
                      2},
        StampTimeCase{"a start with its own offset", OutputMode::SoftSubtitle, Writer::Ffmpeg,
                      mp4_h264, tagged_2020, Instant{2024, 5, 13, 8, 30, 0, 0, 2 * 3600},
                      u"Asia/Shanghai"_s, u"cam.mkv"_s, u"2024-05-13T06:30:00.000000Z"_s, 0},
        StampTimeCase{"summer time in Berlin", OutputMode::BurnIn, Writer::Ffmpeg, mp4_h264,
                      tagged_2020, morning, u"Europe/Berlin"_s, u"cam.mp4"_s,
                      u"2024-05-13T06:30:00.000000Z"_s, 2},
        // Typed into the hour that the spring's change of clocks skips: no UTC instant, the
        // source's time stays.
        StampTimeCase{"a wall time the zone skips", OutputMode::BurnIn, Writer::Ffmpeg, mp4_h264,
                      tagged_2020, Instant{2024, 3, 31, 2, 30, 0, 0, std::nullopt},
                      u"Europe/Berlin"_s, u"cam.mp4"_s, u"2020-01-01T00:00:00.000000Z"_s, 2},
        StampTimeCase{"phone MOV whose QuickTime key names its own time", OutputMode::BurnIn,
                      Writer::Ffmpeg, mov_alaw,
                      tagged_2020 + QStringList{u"-metadata"_s,
                                                u"com.apple.quicktime.creationdate="
                                                "2020-01-01T08:00:00+0800"_s,
                                                u"-movflags"_s, u"use_metadata_tags"_s},
                      morning, u"Asia/Shanghai"_s, u"phone.mov"_s, u"2024-05-13T00:30:00.000000Z"_s,
                      2},
        StampTimeCase{
            "phone MOV into a soft MKV", OutputMode::SoftSubtitle, Writer::Ffmpeg, mov_alaw,
            tagged_2020 + QStringList{u"-metadata"_s,
                                      u"com.apple.quicktime.creationdate="
                                      "2020-01-01T08:00:00+0800"_s,
                                      u"-movflags"_s, u"use_metadata_tags"_s},
            morning, u"Asia/Shanghai"_s, u"phone.mkv"_s, u"2024-05-13T00:30:00.000000Z"_s, 0},
        StampTimeCase{"burn-in fallback", OutputMode::SoftSubtitle, Writer::WithoutMatroska,
                      mp4_h264, tagged_2020, morning, u"Asia/Shanghai"_s, u"cam.mp4"_s,
                      u"2024-05-13T00:30:00.000000Z"_s, 2},
        StampTimeCase{"AVI re-encoded into the MKV",
                      OutputMode::SoftSubtitle,
                      Writer::WithoutCopy,
                      avi_mpeg4,
                      {},
                      morning,
                      u"Asia/Shanghai"_s,
                      u"old.mkv"_s,
                      u"2024-05-13T00:30:00.000000Z"_s,
                      0}));

// The error has to quote the zone as it was typed, and the file must fail without leaving an
// output or a work folder behind.
TEST_F(Pipeline, AnUnknownFootageZoneFailsTheFileWithTheReason) {
    source.settings.var_time_zone = u"Mars/Olympus"_s;
    const FileResult result = process(make(mp4_silent));
    EXPECT_EQ(result.outcome, FileOutcome::Failed);
    EXPECT_THAT(result.error.toStdString(), testing::HasSubstr("Mars/Olympus"));
    EXPECT_EQ(leftovers(at(u"out"_s)), QStringList());
}

TEST_F(Pipeline, TheClockStartsWithTheFirstPicture) {
    // The sound starts 1.72 s before the picture, as in clips cut from a longer recording.
    const QString late = at(u"src/late.mkv"_s);
    // ffmpeg does not create missing folders, and this clip is not built by make().
    QDir().mkpath(at(u"src"_s));
    // -itsoffset applies to the input that follows it, so the picture, input 1, is moved and the
    // tone, input 0, starts at zero.
    ASSERT_EQ(
        test::run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=4"_s, u"-itsoffset"_s,
                          u"1.72"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                          u"color=c=blue:size=320x240:rate=10:duration=2"_s, u"-map"_s, u"1:v"_s,
                          u"-map"_s, u"0:a"_s, u"-c:v"_s, u"libx264"_s, u"-c:a"_s, u"aac"_s, late}),
        QString());
    const ProbeInfo info = probe_json(u"ffprobe"_s, late);
    // Checks the premise first: the clip really has its first picture at about 1.72 s.
    EXPECT_NEAR(info.first_picture_s, 1.72, 0.05);
    set_mode(OutputMode::SoftSubtitle);
    const FileResult result = process(late);
    ASSERT_EQ(result.outcome, FileOutcome::Succeeded) << result.error.toStdString();
    const QString text = test::first_subtitle_track(at(u"out/late.mkv"_s));
    const qsizetype first = text.indexOf(u"Dialogue: 0,"_s);
    // Must hold before the text is cut at this position; -1 would mean that no event was found.
    ASSERT_GE(first, 0) << text.toStdString();
    // The first picture shows the start instant; the clock ticks a second after it.
    EXPECT_THAT(text.mid(first, 40).toStdString(),
                testing::StartsWith("Dialogue: 0,0:00:01.72,0:00:02.72"));
    EXPECT_THAT(text.mid(first, 120).toStdString(), testing::HasSubstr("08:30:00"));
}

// The `ass` command writes, byte for byte, the subtitle file a run writes for the same video.
TEST_F(Pipeline, TheAssCommandWritesWhatARunWrites) {
    // Values away from the plain case in as many settings as possible, since a setting that only
    // one of the two ways honours would show as a difference. The start lies 1.5 seconds before
    // midnight and the clip lasts 2.3, so date and weekday change within it.
    const QStringList sets{u"start=2024-05-13 23:59:58.5"_s,
                           u"weekday=1"_s,
                           u"weekday_pos=左侧"_s,
                           u"fmt=%Y-%m-%d %H:%M:%S"_s,
                           u"custom_enable=1"_s,
                           u"custom_text=机位 A"_s,
                           u"custom_density=2"_s,
                           u"time_size=28"_s,
                           u"time_color=#12ab34"_s,
                           u"time_opacity=0.55"_s,
                           u"time_scale=1.3"_s,
                           u"time_x=7"_s,
                           u"pos_time=右下"_s,
                           u"time_spacing_en=1"_s,
                           u"time_spacing=3"_s,
                           u"time_kind=动态时间"_s};
    QStringList args{u"ass"_s};
    Settings settings;
    for (const QString& set : sets) {
        // Splits at the first equals sign only, so a value may contain more of them. The row found
        // for the key sets the matching member from the text, and the same text goes to the
        // command, so both sides start from one source.
        const qsizetype eq = set.indexOf(u'=');
        (settings.*setting_row_by_key(set.left(eq))->var).set(set.mid(eq + 1));
        args << u"--set"_s << set;
    }
    // Replaces everything SetUp chose, the output mode included, so the mode has to be set after
    // this.
    source.settings = settings.snapshot();
    set_mode(OutputMode::SoftSubtitle);
    const QString src = make(mp4_h264, u"src"_s, 2.3);
    ASSERT_EQ(process(src).outcome, FileOutcome::Succeeded);

    const ProbeInfo info = probe_json(u"ffprobe"_s, src);
    const QString written = at(u"by-command.ass"_s);
    // The command knows no video, so it is told the size and length that ffprobe finds. Seventeen
    // significant digits carry a double over without loss; fewer could shift the end of the last
    // event and break the comparison by bytes.
    args << u"--width"_s << QString::number(*info.width) << u"--height"_s
         << QString::number(*info.height) << u"--duration"_s
         << QString::number(*info.duration, 'g', 17) << u"--start"_s << source.settings.var_start
         << u"-o"_s << written;
    const test::RunResult cli = test::run_cli(args);
    ASSERT_EQ(cli.exit_code, 0) << cli.err.toStdString();
    const QByteArray by_run = test::read_file(at(u"tmp/TS_001.ass"_s));
    // Guards against two files that agree but ignore the settings: the weekday stands on the left,
    // 2024-05-13 being a Monday, and the custom text comes twice, as the density of 2 asks.
    EXPECT_TRUE(by_run.contains("星期一 2024-05-13 23:59:58 机位 A 机位 A"));
    // time_x=7 is set but must have no effect while the position is a preset.
    EXPECT_FALSE(by_run.contains("\\pos(7,50)")) << "placed by the preset";
    EXPECT_EQ(test::read_file(written), by_run);
}

} // namespace

namespace {

// The attachments of a Matroska file as ffprobe lists them: "name|MIME|bytes" each.
QStringList attachments_of(const QString& file) {
    // Asks for the attachment streams alone, with "t" as their selector. JSON keeps names with
    // spaces or Chinese characters apart from the fields around them.
    const test::RunResult probe = test::run_program(
        u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-select_streams"_s, u"t"_s, u"-show_entries"_s,
                       u"stream=codec_type,extradata_size:stream_tags=filename,mimetype"_s,
                       u"-of"_s, u"json"_s, file});
    EXPECT_EQ(probe.exit_code, 0) << probe.err.toStdString();
    const auto streams =
        nlohmann::json::parse(probe.out.toStdString()).value("streams", nlohmann::json::array());
    QStringList found;
    for (const auto& s : streams) {
        EXPECT_EQ(s.value("codec_type", ""), "attachment");
        const auto tags = s.value("tags", nlohmann::json::object());
        // ffprobe shows an attachment's content as the stream's extradata, so its size is the size
        // of the attached file. Missing tags become empty fields, which keeps three parts in each
        // entry.
        found << QString::fromStdString(tags.value("filename", "") + '|' +
                                        tags.value("mimetype", "") + '|' +
                                        std::to_string(s.value("extradata_size", 0)));
    }
    return found;
}

class FontAttachmentRun : public Pipeline {
protected:
    // The base class runs first because it switches the weekday off; the other way round it would
    // undo the choice made here. The weekday brings Chinese characters into the stamp, so a subset
    // needs more than digits.
    void SetUp() override {
        Pipeline::SetUp();
        set_mode(OutputMode::SoftSubtitle);
        source.settings.var_weekday = true;
    }
    // Offers the font beside the system default and selects it by its display name, the way a
    // user's choice is stored.
    void choose_font(const QString& display, const QString& file) {
        source.fonts = {{u"系统默认"_s, QString()}, {display, file}};
        source.settings.var_time_font = display;
    }
};

TEST_F(FontAttachmentRun, TheMkvCarriesTheFontCutToTheStamp) {
    choose_font(u"wqy-microhei"_s, QString::fromUtf8(test::WQY_MICROHEI));
    // Same container, so both clips are called screen.mp4 and need folders of their own; with the
    // structure kept, their outputs do not meet either.
    const QString first = make(mp4_silent, u"a"_s);
    const QString second = make(mp4_silent, u"b"_s);
    source.settings.var_keep_structure = true;
    for (const auto& [index, file] : {std::pair{1, first}, std::pair{2, second}}) {
        const FileResult result = process(file, index, {first, second});
        ASSERT_EQ(result.outcome, FileOutcome::Succeeded) << result.error.toStdString();
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    for (const QString& out : {at(u"out/a/screen.mkv"_s), at(u"out/b/screen.mkv"_s)}) {
        const QStringList found = attachments_of(out);
        ASSERT_EQ(found.size(), 1) << out.toStdString();
        const QStringList parts = found[0].split(u'|');
        // The attachment keeps the file name of the chosen font, although its content is a subset.
        EXPECT_EQ(parts[0], u"wqy-microhei.ttc"_s);
        EXPECT_EQ(parts[1], u"application/x-truetype-font"_s);
        // The two bounds together tell a real subset from an empty file and from the whole
        // collection.
        EXPECT_GT(parts[2].toInt(), 1000);
        EXPECT_LT(parts[2].toInt(), 64 * 1024); // the whole collection is about 5 MB
    }
    // Both files show the same characters: one subset serves the run.
    EXPECT_EQ(
        QDir(at(u"tmp/TS_fonts_subset"_s)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

// Where the system has Microsoft YaHei, which the system default names, the MKV carries it.
TEST_F(FontAttachmentRun, TheSystemDefaultCarriesTheSystemsYaHei) {
    const QString yahei = at(u"fonts/msyh.ttf"_s);
    // The content is DejaVu Sans under the other font's file name: the lookup goes by name, so the
    // test does not need the real font installed.
    test::write_file(yahei, test::read_file(QString::fromUtf8(test::DEJAVU_SANS)));
    QStringList asked;
    // Knows only the .ttf, so the first question must come back empty and the second succeed. The
    // record of names shows the order and that nothing was asked twice.
    find_font = [&](const QString& name) {
        asked << name;
        return name == u"msyh.ttf"_s ? yahei : QString();
    };
    source.settings.var_time_font = u"系统默认"_s;
    const FileResult result = process(make(mp4_silent));
    ASSERT_EQ(result.outcome, FileOutcome::Succeeded) << result.error.toStdString();
    EXPECT_EQ(asked, (QStringList{u"msyh.ttc"_s, u"msyh.ttf"_s}));
    const QStringList found = attachments_of(at(u"out/screen.mkv"_s));
    ASSERT_EQ(found.size(), 1);
    EXPECT_THAT(found[0].toStdString(),
                testing::StartsWith("msyh.ttf|application/x-truetype-font|"));
    EXPECT_LT(found[0].section(u'|', 2).toInt(), 64 * 1024); // cut to the stamp
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(FontAttachmentRun, NoAttachmentWhenSwitchedOffOrRefused) {
    // Keeps a font installed on the test machine from being attached in the row that expects none.
    find_font = [](const QString&) { return QString(); }; // a system without Microsoft YaHei
    const QString restricted = at(u"fonts/受限 字体.ttf"_s);
    test::write_file(
        restricted,
        test::with_fs_type(test::read_file(QString::fromUtf8(test::DEJAVU_SANS)), 0x0002));
    struct Case {
        const char* what;
        // Empty stands for the system default, not for a font without a path.
        QString font;
        bool embed;
        int warnings;
    };
    const Case cases[] = {
        {"switched off", QString::fromUtf8(test::DEJAVU_SANS), false, 0},
        {"restricted licence", restricted, true, 1},
        {"system default, not on this system", QString(), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        warnings.clear();
        if (c.font.isEmpty())
            source.settings.var_time_font = u"系统默认"_s;
        else
            choose_font(u"chosen"_s, c.font);
        source.settings.var_embed_font = c.embed;
        // The clip is processed repeatedly into one output folder, and no turn should fail over a
        // name left from another.
        source.settings.var_overwrite = true;
        // Two files: a refusal is told once per run and font.
        const QString clip = make(mp4_silent);
        for (int index : {1, 2}) {
            const FileResult result = process(clip, index);
            ASSERT_EQ(result.outcome, FileOutcome::Succeeded) << result.error.toStdString();
            // QFile::rename does not replace an existing file, so the copy kept by the previous
            // turn has to go first. Moving the output aside makes the next turn write its own, and
            // the check after the loop looks at the last one.
            QFile::remove(at(u"out/screen.mkv"_s) + u".keep"_s);
            QFile::rename(at(u"out/screen.mkv"_s), at(u"out/screen.mkv"_s) + u".keep"_s);
        }
        EXPECT_EQ(attachments_of(at(u"out/screen.mkv"_s) + u".keep"_s), QStringList());
        // Two files were processed for the row, yet the restricted font expects 1 and not 2.
        ASSERT_EQ(warnings.size(), c.warnings);
        if (c.warnings > 0) {
            EXPECT_THAT(warnings[0].toStdString(), testing::HasSubstr("受限 字体.ttf"));
            EXPECT_THAT(warnings[0].toStdString(), testing::HasSubstr("授权不允许嵌入"));
        }
    }
}

} // namespace
