/*
 * Checks remux_soft_subtitles against the ffmpeg command line that does the same job. For each
 * kind of source, a clip is generated, both ways mux it with the same stamp, and the two results
 * are compared by their ffprobe description, decoded frames and subtitle events. The remaining
 * tests start from a ready clip and job, change one thing, and check attachments, stopping or
 * failure. The failure tests also check which side is blamed and what is left at the output path.
 */
#include "media/remux.h"

#include "batch/commands.h"
#include "support/media_clips.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace korvel;
using namespace korvel::test;

namespace {

// The stamp the program writes for a two-second clip, one event a second.
void write_stamp(const QString& path) {
    // The size matches the 96x64 test picture. A failed ASSERT returns only from this helper, so
    // the calling test carries on and fails later at the point that needs the stamp.
    const RunResult made =
        run_cli({u"ass"_s, u"--width"_s, u"96"_s, u"--height"_s, u"64"_s, u"--duration"_s, u"2"_s,
                 u"--start"_s, u"2024-05-01 08:00:00"_s, u"-o"_s, path});
    ASSERT_EQ(made.exit_code, 0) << made.err.toStdString();
}

// With a time base of 1/1000, START and END are milliseconds: the chapters cover 0 to 1 s and 1 to
// 2 s, the whole length of the clip. ffmpeg recognises the format by the first line.
const QByteArray chapters_text = ";FFMETADATA1\ntitle=行车记录\n[CHAPTER]\nTIMEBASE=1/1000\n"
                                 "START=0\nEND=1000\ntitle=一\n[CHAPTER]\nTIMEBASE=1/1000\n"
                                 "START=1000\nEND=2000\ntitle=二\n";

// Both events end within the two seconds, and the second has italic markup, so styling passes
// through the conversions too.
const QByteArray subrip_text = "1\n00:00:00,200 --> 00:00:00,900\n前方路口\n\n"
                               "2\n00:00:01,100 --> 00:00:01,800\n<i>右转</i>\n\n";

// A source made by ffmpeg from its test patterns; `inputs` come before the output options.
struct SourceCase {
    const char* name;
    QString file_name;
    // May hold the words CHAPTERS and SUBRIP, which the test replaces with real paths once its
    // temporary folder exists.
    QStringList inputs;
    QStringList options;
    // One codec name for each subtitle track in the source, in track order. Both muxes receive the
    // list, and its size tells how many tracks to compare.
    QStringList subtitles;
    bool turned = false;
    friend void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }
};

const QStringList picture{u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=96x64:rate=25:duration=2"_s};
const QStringList tone{u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=2"_s};
const QStringList low_tone{u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=220:duration=2"_s};
// A key frame at least every 10 frames is one every 0.4 s at 25 frames a second, so even a
// two-second clip has several.
const QStringList h264_aac{u"-c:v"_s, u"libx264"_s, u"-g"_s, u"10"_s, u"-c:a"_s, u"aac"_s};

// Marks the first track of an MP4 as filmed with the phone upright, as phones do: the picture is
// stored lying and the track's matrix turns it by 90 degrees.
void turn_first_track(const QString& path) {
    QByteArray bytes = read_file(path);
    // Finds the box's type letters, not the size field before them. The first match belongs to the
    // first track, which has to be the video for the probe of v:0 below to hold.
    const qsizetype box = bytes.indexOf("tkhd");
    ASSERT_GE(box, 0);
    // Entries are 16.16 fixed point, so 0x10000 is 1 and 0xffff0000 is -1; the last one is 2.30,
    // where 0x40000000 is 1. Together they form a quarter turn.
    const quint32 matrix[9] = {0, 0x10000, 0, 0xffff0000, 0, 0, 0, 0, 0x40000000};
    // The matrix starts 44 bytes after the letters' start: 4 for the letters and 40 for the
    // version 0 fields before it. Values are stored high byte first, so 0x10000 is written as 00
    // 01 00 00. Overwriting in place keeps every box size and sample offset valid.
    for (int i = 0; i < 9; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[box + 44 + 4 * i + b] = static_cast<char>(matrix[i] >> (24 - 8 * b));
    write_file(path, bytes);
    ASSERT_THAT(probe_entries(path, u"stream_side_data=rotation"_s, u"v:0"_s).toStdString(),
                testing::HasSubstr("-90"));
}

// What ffprobe says about a file, in the terms both muxes must agree on.
QString describe(const QString& path) {
    // The JSON is compared as one text, so track order, tags, chapters, packet counts and times
    // all have to agree, not just the set of tracks.
    const RunResult probe = run_program(
        u"ffprobe"_s,
        {u"-v"_s, u"error"_s, u"-count_packets"_s, u"-show_chapters"_s, u"-show_entries"_s,
         u"stream=index,codec_type,codec_name,width,height,sample_rate,channels,nb_read_packets,"
         "duration,start_time:stream_disposition=default,forced:stream_tags:stream_side_data:"
         "format=duration,start_time,nb_streams:format_tags"_s,
         u"-of"_s, u"json"_s, path});
    return QString::fromUtf8(probe.out);
}

// The decoded pictures and sound, frame by frame.
QString decoded(const QString& path) {
    // framemd5 prints a hash with the timestamps of every frame, so a shifted frame shows up as
    // well as a damaged one. The question mark in "0:a?" lets a file without sound pass.
    const RunResult run =
        run_program(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-i"_s, path, u"-map"_s, u"0:v"_s,
                                  u"-map"_s, u"0:a?"_s, u"-f"_s, u"framemd5"_s, u"-"_s});
    return QString::fromUtf8(run.out);
}

// A subtitle track's events with their times, as ASS text.
QString subtitle_track(const QString& path, qsizetype index) {
    // The index counts subtitle tracks only: 0:s:0 is the first subtitle, whatever its stream
    // number.
    const RunResult run =
        run_program(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-i"_s, path, u"-map"_s,
                                  u"0:s:%1"_s.arg(index), u"-f"_s, u"ass"_s, u"-"_s});
    return QString::fromUtf8(run.out);
}

// The stamp's track and the source's subtitle tracks after it hold the same events in both files.
void expect_same_subtitles(const QString& file, const QString& reference, qsizetype tracks) {
    for (qsizetype track = 0; track < tracks; ++track) {
        const QString events = subtitle_track(file, track);
        // Without this, two failed extractions would both give empty text and count as equal.
        EXPECT_THAT(events.toStdString(), testing::HasSubstr("Dialogue:"));
        EXPECT_EQ(events, subtitle_track(reference, track)) << "subtitle track " << track;
    }
}

class RemuxSource : public testing::TestWithParam<SourceCase> {};

TEST_P(RemuxSource, WritesWhatTheFfmpegCommandWrites) {
    const SourceCase& c = GetParam();
    QTemporaryDir dir;
    const QString source = dir.filePath(c.file_name);
    const QString ass = dir.filePath(u"stamp.ass"_s);
    write_stamp(ass);
    write_file(dir.filePath(u"chapters.txt"_s), chapters_text);
    write_file(dir.filePath(u"notes.srt"_s), subrip_text);
    QStringList inputs = c.inputs;
    // Replacement works on parts of strings, so neither placeholder word may occur in any other
    // input argument.
    inputs.replaceInStrings(u"CHAPTERS"_s, dir.filePath(u"chapters.txt"_s));
    inputs.replaceInStrings(u"SUBRIP"_s, dir.filePath(u"notes.srt"_s));
    ASSERT_EQ(run_ffmpeg(inputs + c.options + QStringList{source}), QString());
    // The turn is patched in before either mux runs, so both read the same altered source.
    if (c.turned)
        turn_first_track(source);

    // Both muxes get the same fixed time, so their tags can be compared exactly. It differs from
    // the 2020 time that the first case stores in its source.
    const QString creation_time = u"2024-05-01T00:00:00.000000Z"_s;
    const QString by_ffmpeg = dir.filePath(u"ffmpeg.mkv"_s);
    const QStringList command = soft_subtitle_command(u"ffmpeg"_s, source, ass, c.subtitles,
                                                      nullptr, creation_time, by_ffmpeg);
    // The command list holds the program first and its arguments after it.
    ASSERT_EQ(run_program(command.first(), command.mid(1)).exit_code, 0);

    const QString in_process = dir.filePath(u"in-process.mkv"_s);
    // Starts below any real position, so a mux that never reports progress fails the last check.
    double last_progress = -1;
    const RemuxResult result =
        remux_soft_subtitles({source, ass, c.subtitles, creation_time, {}, in_process},
                             [&](double seconds) { last_progress = seconds; });
    ASSERT_EQ(result.outcome, RemuxOutcome::done) << result.reason.toStdString();

    EXPECT_EQ(describe(in_process), describe(by_ffmpeg));
    const QString frames = decoded(in_process);
    // Guards the comparison below against two empty results from failed decoding.
    EXPECT_FALSE(frames.isEmpty());
    EXPECT_EQ(frames, decoded(by_ffmpeg));
    // The stamp is a subtitle track of its own, hence one more than the source has: two for the
    // mp4 text case, one for the others.
    expect_same_subtitles(in_process, by_ffmpeg, c.subtitles.size() + 1);
    // The last report has to come near the end of the two-second clip, not just from its start.
    EXPECT_GT(last_progress, 1.5);
}

// Inputs are numbered from 0, so after picture and tone the chapter file is number 2, as
// -map_metadata says. The case with two audio tracks maps inputs 0 to 3 by hand, because ffmpeg by
// default takes just one stream of each type. The hour case starts its timestamps at 3600 s, which
// shows whether both muxes treat a late start alike.
INSTANTIATE_TEST_SUITE_P(
    Sources, RemuxSource,
    testing::Values(
        SourceCase{"h264_aac_mp4_with_chapters",
                   u"clip.mp4"_s,
                   picture + tone + QStringList{u"-i"_s, u"CHAPTERS"_s, u"-map_metadata"_s, u"2"_s},
                   h264_aac + QStringList{u"-metadata"_s, u"creation_time=2020-01-01T00:00:00Z"_s},
                   {}},
        SourceCase{"hevc_mov",
                   u"clip.mov"_s,
                   picture + tone,
                   QStringList{u"-c:v"_s, u"libx265"_s, u"-x265-params"_s, u"log-level=error"_s,
                               u"-c:a"_s, u"aac"_s},
                   {}},
        SourceCase{"two_audio_tracks_and_mp4_text",
                   u"clip.mp4"_s,
                   picture + tone + low_tone + QStringList{u"-i"_s, u"SUBRIP"_s},
                   h264_aac + QStringList{u"-map"_s, u"0"_s, u"-map"_s, u"1"_s, u"-map"_s, u"2"_s,
                                          u"-map"_s, u"3"_s, u"-c:s"_s, u"mov_text"_s,
                                          u"-metadata:s:s:0"_s, u"language=eng"_s,
                                          u"-disposition:s:0"_s, u"default"_s},
                   {u"mov_text"_s}},
        SourceCase{"mpeg4_avi",
                   u"clip.avi"_s,
                   picture + tone,
                   QStringList{u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"mp2"_s},
                   {}},
        SourceCase{"timestamps_from_an_hour",
                   u"clip.mp4"_s,
                   picture + tone + QStringList{u"-i"_s, u"CHAPTERS"_s, u"-map_metadata"_s, u"2"_s},
                   h264_aac + QStringList{u"-output_ts_offset"_s, u"3600"_s},
                   {}},
        SourceCase{"portrait", u"clip.mp4"_s, picture + tone, h264_aac, {}, true}));

} // namespace

namespace {

// A short H.264/AAC clip and a stamp for it in a fresh folder.
struct Workbench {
    // Has to stay the first member: the paths below are initialised from it, in order of
    // declaration.
    QTemporaryDir dir;
    // The blank and the Chinese characters put every test that uses this clip through path
    // encoding as well.
    QString source = dir.filePath(u"行车 2024.mp4"_s);
    QString ass = dir.filePath(u"stamp.ass"_s);
    QString out = dir.filePath(u"out.mkv"_s);

    // The length applies to the clip alone; the stamp stays two seconds long. EXPECT is used
    // because a fatal assertion returns from its function, which a constructor does not allow.
    explicit Workbench(double seconds = 2) {
        write_stamp(ass);
        const QString made = make_clip(source, seconds, true, true, h264_aac);
        EXPECT_EQ(made, QString());
    }
    // Gives a fresh job on each call, so a test can alter its own. Nothing exists at the output
    // path yet.
    RemuxJob job() const { return {source, ass, {}, {}, {}, out}; }
};

TEST(Remux, CarriesTheFontAsAnAttachment) {
    const QString font = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"_s;
    if (!QFile::exists(font))
        GTEST_SKIP() << "no DejaVu Sans on this machine";
    Workbench bench;
    RemuxJob job = bench.job();
    // The attachment is given as the file to read, the name to store and the MIME type; the probe
    // below reads the last two back.
    job.attachments = {{font, u"DejaVuSans.ttf"_s, u"application/x-truetype-font"_s}};
    const RemuxResult result = remux_soft_subtitles(job);
    ASSERT_EQ(result.outcome, RemuxOutcome::done) << result.reason.toStdString();

    EXPECT_EQ(
        probe_entries(bench.out, u"stream=codec_type:stream_tags=filename,mimetype"_s, u"t"_s),
        u"attachment\nDejaVuSans.ttf\napplication/x-truetype-font"_s);
    const QString dumped = bench.dir.filePath(u"dumped.ttf"_s);
    // The exit code is left unchecked because ffmpeg reports an error when no output file is
    // given, even after it has dumped the attachment. Comparing the bytes is the real check.
    run_program(u"ffmpeg"_s,
                {u"-v"_s, u"error"_s, u"-dump_attachment:t:0"_s, dumped, u"-i"_s, bench.out});
    EXPECT_EQ(read_file(dumped), read_file(font));
    // The attachment comes after the tracks, which keep their order.
    EXPECT_EQ(probe_entries(bench.out, u"stream=codec_type"_s),
              u"video\naudio\nsubtitle\nattachment"_s);
}

TEST(Remux, StopsAndRemovesThePartialOutput) {
    // Eight seconds leave plenty to copy after the stop request, which comes once progress passes
    // one second.
    Workbench bench(8);
    std::atomic_bool stop = false;
    double stopped_at = -1;
    const RemuxResult result = remux_soft_subtitles(
        bench.job(),
        [&](double seconds) {
            // Testing the flag as well keeps the first position at which the stop was asked for,
            // should more reports arrive before the mux reacts.
            if (seconds > 1 && !stop) {
                stopped_at = seconds;
                stop = true;
            }
        },
        &stop);
    EXPECT_EQ(result.outcome, RemuxOutcome::stopped);
    // Shows that the stop came from the callback in the middle of the work, so there was something
    // to break off.
    EXPECT_GT(stopped_at, 1);
    EXPECT_FALSE(QFile::exists(bench.out));
}

TEST(Remux, WritesNothingWhenStoppedBeforeItStarts) {
    Workbench bench;
    // Set before the call, so the flag has to be looked at before the first progress report and
    // must leave no file behind.
    const std::atomic_bool stop = true;
    bool progressed = false;
    const RemuxResult result = remux_soft_subtitles(
        bench.job(), [&](double) { progressed = true; }, &stop);
    EXPECT_EQ(result.outcome, RemuxOutcome::stopped);
    EXPECT_FALSE(progressed);
    EXPECT_FALSE(QFile::exists(bench.out));
}

struct FailureCase {
    const char* name;
    // Spoils the job; gives false to skip (no such folder on this machine).
    std::function<bool(Workbench&, RemuxJob&)> spoil;
    RemuxOutcome outcome;
    // Only part of the message, since the full reason may hold more detail.
    const char* reason;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class RemuxFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(RemuxFailure, NamesTheSideThatFailedAndLeavesNoOutput) {
    Workbench bench;
    RemuxJob job = bench.job();
    // Must run before the remux, as it edits the job in place and may create the files it points
    // to. Each case changes one thing, so the outcome can be traced to it.
    if (!GetParam().spoil(bench, job))
        GTEST_SKIP() << "no such place on this machine";
    const RemuxResult result = remux_soft_subtitles(job);
    EXPECT_EQ(result.outcome, GetParam().outcome);
    EXPECT_THAT(result.reason.toStdString(), testing::HasSubstr(GetParam().reason));
    // A device the output was written to stays.
    EXPECT_EQ(QFileInfo(job.out_path).exists(), job.out_path.startsWith(u"/dev/"_s));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemuxFailure,
    testing::Values(
        FailureCase{"source_not_a_video",
                    [](Workbench& bench, RemuxJob& job) {
                        // The name promises a video but the content is plain text, so the failure
                        // has to come from reading the file, and the reason has to name it.
                        job.source = bench.dir.filePath(u"notes.mp4"_s);
                        write_file(job.source, "shopping list\n");
                        return true;
                    },
                    RemuxOutcome::input_failed, "notes.mp4"},
        FailureCase{"source_without_video",
                    [](Workbench& bench, RemuxJob& job) {
                        job.source = bench.dir.filePath(u"voice.m4a"_s);
                        // The clip is made with sound and no picture. If ffmpeg cannot make it,
                        // the case is skipped, not failed.
                        return make_clip(job.source, 1, false, true) == QString();
                    },
                    RemuxOutcome::input_failed, "没有视频流"},
        FailureCase{"sound_matroska_cannot_hold",
                    [](Workbench& bench, RemuxJob& job) {
                        job.source = bench.dir.filePath(u"old camera.mov"_s);
                        // The source itself is readable; it is the audio codec that has no place
                        // in MKV. This counts as an input failure although the output format sets
                        // the limit.
                        return make_clip(job.source, 1, true, true,
                                         {u"-c:v"_s, u"libx264"_s, u"-c:a"_s, u"adpcm_ima_qt"_s}) ==
                               QString();
                    },
                    RemuxOutcome::input_failed, "无法封装为 MKV"},
        FailureCase{"font_is_a_folder",
                    [](Workbench& bench, RemuxJob& job) {
                        // A folder exists and has a path like a file, so checking for existence
                        // alone would not reject it.
                        job.attachments = {
                            {bench.dir.path(), u"x.ttf"_s, u"application/x-truetype-font"_s}};
                        return true;
                    },
                    RemuxOutcome::input_failed, "不能附加字体"},
        FailureCase{"font_is_a_fifo",
                    [](Workbench& bench, RemuxJob& job) {
                        const QString fifo = bench.dir.filePath(u"x.ttf"_s);
                        job.attachments = {{fifo, u"x.ttf"_s, u"application/x-truetype-font"_s}};
                        // Opening a FIFO for reading normally blocks until someone writes to it,
                        // and nobody does here. The remux has to refuse it without waiting, or the
                        // test would hang.
                        return ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0;
                    },
                    RemuxOutcome::input_failed, "不能附加字体"},
        FailureCase{"unwritable_folder",
                    [](Workbench& bench, RemuxJob& job) {
                        const QString folder = unwritable_folder(bench.dir);
                        job.out_path = folder + u"/out.mkv"_s;
                        // An empty name means this machine offers no such folder; the path built
                        // from it is then never used, because the test skips.
                        return !folder.isEmpty();
                    },
                    RemuxOutcome::output_failed, "无法写入 out.mkv"},
        FailureCase{"disk_full",
                    [](Workbench&, RemuxJob& job) {
                        // /dev/full can be opened, but writes to it fail with "no space left".
                        // This reaches errors that appear only while writing, after the open has
                        // succeeded. The reason names the last part of the path, hence "full".
                        job.out_path = u"/dev/full"_s;
                        return QFileInfo(job.out_path).exists();
                    },
                    RemuxOutcome::output_failed, "无法写入 full"}));

TEST(Remux, LeavesAFileItCannotOpenAlone) {
    // Root ignores the permission bits, so the open would succeed and the file would be
    // overwritten.
    if (geteuid() == 0)
        GTEST_SKIP() << "root opens read-only files";
    Workbench bench;
    write_file(bench.out, "kept");
    // The content has to be written first, since the owner cannot write afterwards.
    QFile(bench.out).setPermissions(QFileDevice::ReadOwner);
    const RemuxResult result = remux_soft_subtitles(bench.job());
    EXPECT_EQ(result.outcome, RemuxOutcome::output_failed);
    // Deleting a file needs write permission on its folder, not on the file, so cleaning up after
    // the failed open could still remove it. The old content shows that a failed open leaves the
    // file alone.
    EXPECT_EQ(read_file(bench.out), QByteArray("kept"));
}

} // namespace
