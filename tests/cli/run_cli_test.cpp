#include "batch/batch_fixture.h"

#include "support/media_clips.h"
#include "support/raw_names.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <tuple>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using korvel::test::run_cli;

namespace {

// Encoder arguments that clip() passes to make_blue_clip.
const QStringList h264{u"-c:v"_s, u"libx264"_s};

class RunCommand : public testing::Test {
protected:
    QTemporaryDir root;
    QString at(const QString& relative) const { return QDir(root.path()).filePath(relative); }
    QString clip(const QString& relative, double seconds = 1) {
        const QString path = at(relative);
        EXPECT_EQ(korvel::test::make_blue_clip(path, seconds, false, h264), QString());
        return path;
    }
    QStringList files_in(const QString& folder) const {
        return QDir(at(folder)).entryList(QDir::Files | QDir::Hidden);
    }
    // Files and folders, hidden ones too.
    QStringList entries_in(const QString& folder) const {
        return QDir(at(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QStringList temporaries_in(const QString& folder) const {
        return korvel::test::temporaries_in(at(folder));
    }
};

TEST_F(RunCommand, StampsFoldersIntoTheAutomaticOutputFolder) {
    clip(u"clips/a.mp4"_s);
    clip(u"clips/b.mp4"_s);
    korvel::test::write_file(at(u"clips/notes.txt"_s), "not a video");
    // Without -o the output folder follows from the input: clips gives clips_TS beside it.
    // notes.txt lies inside the folder and is passed over with exit code 0; a text file named
    // directly on the command line is reported instead, as EveryInputIsProcessedOrNamed expects.
    const auto result =
        run_cli({u"run"_s, u"--set"_s, u"output_mode=内封 MKV（ASS）"_s, at(u"clips"_s)});
    EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
    EXPECT_EQ(files_in(u"clips_TS"_s), (QStringList{u"a.mkv"_s, u"b.mkv"_s}));
    // Not a terminal: one line per finished file, then the summary.
    const QString out = QString::fromUtf8(result.out);
    EXPECT_EQ(out.count(u"完成 ["_s), 2);
    EXPECT_TRUE(out.endsWith(u"全部处理完成！输出文件夹："_s + at(u"clips_TS"_s) + u'\n'));
}

// Camcorders' files are taken like the others: AVCHD's transport streams (H.264 with AC-3, their
// clock not at 0, so that a length counted from 0 would leave nothing) and DV (PAL, PCM sound).
// Burned in, each becomes an MP4; muxed, an MKV with the stamp's track.
TEST_F(RunCommand, CamcordersFilesAreStampedInBothModes) {
    QDir().mkpath(at(u"cam"_s));
    ASSERT_EQ(korvel::test::run_ffmpeg(
                  {u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=320x240:rate=25"_s, u"-f"_s,
                   u"lavfi"_s, u"-i"_s, u"sine=frequency=440:sample_rate=48000"_s, u"-t"_s, u"1"_s,
                   u"-c:v"_s, u"libx264"_s, u"-c:a"_s, u"ac3"_s, u"-output_ts_offset"_s, u"1.4"_s,
                   u"-f"_s, u"mpegts"_s, at(u"cam/00001.MTS"_s)}),
              QString());
    ASSERT_EQ(korvel::test::run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s,
                                        u"testsrc=size=720x576:rate=25"_s, u"-f"_s, u"lavfi"_s,
                                        u"-i"_s, u"sine=frequency=440:sample_rate=48000"_s, u"-t"_s,
                                        u"1"_s, u"-target"_s, u"pal-dv"_s, at(u"cam/tape.dv"_s)}),
              QString());
    for (const auto& [mode, outdir, outputs] :
         {std::tuple{u"burn"_s, u"burned"_s, QStringList{u"00001.mp4"_s, u"tape.mp4"_s}},
          std::tuple{u"soft"_s, u"soft"_s, QStringList{u"00001.mkv"_s, u"tape.mkv"_s}}}) {
        SCOPED_TRACE(outdir.toStdString());
        const auto result = run_cli(
            {u"run"_s, u"--set"_s, u"output_mode="_s + mode, u"-o"_s, at(outdir), at(u"cam"_s)});
        EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
        EXPECT_EQ(files_in(outdir), outputs);
        for (const QString& output : outputs) {
            const QStringList types =
                korvel::test::probe_entries(at(outdir + u'/' + output), u"stream=codec_type"_s)
                    .split(u'\n');
            EXPECT_TRUE(types.contains(u"video"_s) && types.contains(u"audio"_s))
                << output.toStdString();
            EXPECT_EQ(types.contains(u"subtitle"_s), outdir == u"soft"_s) << output.toStdString();
        }
    }
}

TEST_F(RunCommand, NamesThatBeginWithADashAreReadAsFiles) {
    clip(u"-x.mp4"_s);
    const QString home = QDir::currentPath();
    // The name has to be given bare to begin with a dash, since at() would put the absolute folder
    // in front of it. That only works from inside the folder.
    QDir::setCurrent(root.path());
    const auto probed = run_cli({u"probe"_s, u"--"_s, u"-x.mp4"_s});
    EXPECT_EQ(probed.exit_code, 0) << probed.err.toStdString();
    EXPECT_THAT(probed.out.toStdString(), testing::HasSubstr("\"width\": 320, \"height\": 240"));
    for (const QString& mode : {u"内封 MKV（ASS）"_s, u"硬字幕（烧录）"_s}) {
        // The value after -o also begins with a dash and must be taken as the folder, not as an
        // option. The two modes can share that folder because one writes -x.mkv and the other
        // -x.mp4.
        const auto run = run_cli({u"run"_s, u"--set"_s, u"output_mode="_s + mode, u"-o"_s,
                                  u"-out"_s, u"--"_s, u"-x.mp4"_s});
        EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    }
    // The current folder belongs to the whole process, so it is put back for later tests. The
    // checks above are EXPECT_* so that a failure still reaches this line.
    QDir::setCurrent(home);
    EXPECT_EQ(files_in(u"-out"_s), (QStringList{u"-x.mkv"_s, u"-x.mp4"_s}));
}

// How long a file plays, by ffprobe.
double seconds_of(const QString& path) {
    return korvel::test::probe_entries(path, u"format=duration"_s).toDouble();
}

// Every file is its own: three GBK names, two Latin-1 names, an emoji and a CJK character beyond
// U+FFFF, in one folder given by a relative name, are each stamped into an output of their own,
// named as they show and made from their own source (each clip has a length of its own). An
// emoji named on the command line is found too.
TEST_F(RunCommand, NamesThatAreNotUtf8AndEmojiAreEachTheirOwnFile) {
    korvel::test::RawNamedFiles raw;
    std::map<QString, double> seconds; // by output name
    double length = 1;
    for (const korvel::test::ForeignName& name : korvel::test::FOREIGN_NAMES) {
        raw.rename(clip(u"in/made.mp4"_s, length), at(u"in"_s), name.bytes + ".mp4");
        seconds[name.shown + u".mkv"_s] = length;
        length += 0.5;
    }
    for (const QString& name : {u"行车📷"_s, u"\U00020087"_s}) {
        clip(u"in/"_s + name + u".mp4"_s, length);
        seconds[name + u".mkv"_s] = length;
        length += 0.5;
    }
    const QString home = QDir::currentPath();
    QDir::setCurrent(root.path());
    const auto soft =
        run_cli({u"run"_s, u"--set"_s, u"output_mode=soft"_s, u"-o"_s, u"out"_s, u"in"_s});
    const auto burned = run_cli({u"run"_s, u"-o"_s, u"out2"_s, u"in/行车📷.mp4"_s});
    QDir::setCurrent(home);
    EXPECT_EQ(soft.exit_code, 0) << soft.err.toStdString();
    EXPECT_THAT(soft.out.toStdString(), testing::HasSubstr("完成 7 个，失败 0 个"));
    QStringList names;
    for (const auto& [name, length_s] : seconds) {
        names << name;
        EXPECT_NEAR(seconds_of(at(u"out/"_s + name)), length_s, 0.15) << name.toStdString();
    }
    names.sort();
    EXPECT_EQ(files_in(u"out"_s), names);
    EXPECT_EQ(burned.exit_code, 0) << burned.err.toStdString();
    EXPECT_EQ(files_in(u"out2"_s), QStringList{u"行车📷.mp4"_s});
}

// Names that ffmpeg would read as a protocol are only names: "file:x.mp4" beside an "x.mp4" of
// another length, and "concat:a.mp4|b.mp4" beside the two it would join. Each output is made
// from the file named, by the ffmpeg program in both modes.
TEST_F(RunCommand, NamesThatLookLikeProtocolsAreReadAsFiles) {
    clip(u"in/x.mp4"_s, 1);
    clip(u"in/a.mp4"_s, 1);
    clip(u"in/b.mp4"_s, 1);
    clip(u"in/file:x.mp4"_s, 2.5);
    clip(u"in/concat:a.mp4|b.mp4"_s, 4);
    const QString home = QDir::currentPath();
    QDir::setCurrent(at(u"in"_s));
    const auto burned =
        run_cli({u"run"_s, u"-o"_s, at(u"burned"_s), u"file:x.mp4"_s, u"concat:a.mp4|b.mp4"_s});
    const auto soft = run_cli({u"run"_s, u"--set"_s, u"output_mode=soft"_s, u"-o"_s, at(u"soft"_s),
                               u"file:x.mp4"_s, u"concat:a.mp4|b.mp4"_s},
                              {u"KORVEL_IN_PROCESS_MUX=0"_s});
    QDir::setCurrent(home);
    for (const auto& [run, folder, ext] :
         {std::tuple{burned, u"burned/"_s, u".mp4"_s}, std::tuple{soft, u"soft/"_s, u".mkv"_s}}) {
        EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
        EXPECT_NEAR(seconds_of(at(folder + u"file:x"_s + ext)), 2.5, 0.15);
        EXPECT_NEAR(seconds_of(at(folder + u"concat:a.mp4|b"_s + ext)), 4, 0.15);
    }
}

TEST_F(RunCommand, RefusedInputsExitWithTwo) {
    const QString a = clip(u"a.mp4"_s);
    struct Case {
        QStringList args;
        const char* error;
    };
    // Apart from the missing file and the last entry, the cases pass a video that exists, so the
    // refusal comes from the option under test. In the root.path() case the output folder is the
    // one that holds a.mp4, so the output would land on its own source.
    const Case cases[] = {
        {{u"run"_s, at(u"missing.mp4"_s)}, "请先添加要处理的视频文件。"},
        {{u"run"_s, u"--set"_s, u"start=yesterday"_s, u"-o"_s, at(u"out"_s), a},
         "起始时间格式不正确。"},
        {{u"run"_s, u"--set"_s, u"gap=5"_s, u"-o"_s, at(u"out"_s), a}, "间隔格式应为 HH:MM:SS"},
        {{u"run"_s, u"-o"_s, root.path(), a}, "覆盖源文件"},
        {{u"run"_s, u"--set"_s, u"mode=chained"_s, u"-o"_s, at(u"out"_s), a},
         "setting 'mode' takes 链式顺延 (chain), 固定起点 (fixed), TXT 指定 (txt), 文件时间 "
         "(file), "
         "got 'chained'"},
        {{u"run"_s, u"--set"_s, u"output_mode=mkv"_s, u"-o"_s, at(u"out"_s), a},
         "setting 'output_mode' takes 内封 MKV（ASS） (soft), 硬字幕（烧录） (burn), got 'mkv'"},
        {{u"run"_s, u"--frames"_s, a}, "unknown option"},
        {{u"run"_s}, "needs at least one"},
    };
    korvel::test::write_file(at(u"one time.txt"_s), "2024-01-02 03:04:05\n");
    const QString b = clip(u"b.mp4"_s);
    // Only the output of a.mp4 is taken, so a run over a and b must report one existing file, not
    // two.
    korvel::test::write_file(at(u"taken/a.mp4"_s), "an earlier output");
    const Case new_cases[] = {
        // A TXT list short of times, and outputs that exist, are refused before any file.
        {{u"run"_s, u"--set"_s, u"mode=txt"_s, u"--set"_s, u"txt="_s + at(u"one time.txt"_s),
          u"-o"_s, at(u"out"_s), a, b},
         "TXT 只有 1 个时间，但有 2 个视频。"},
        {{u"run"_s, u"-o"_s, at(u"taken"_s), a, b}, "1 个输出文件已存在：\n"},
    };
    for (const Case& c : new_cases) {
        const auto result = run_cli(c.args);
        EXPECT_EQ(result.exit_code, 2) << c.error;
        EXPECT_THAT(result.err.toStdString(), testing::HasSubstr(c.error));
    }
    // The output of b.mp4 was free in taken, yet it must not appear: one conflict refuses the
    // whole list. The earlier a.mp4 must also keep its bytes.
    EXPECT_EQ(files_in(u"out"_s), QStringList());
    EXPECT_EQ(files_in(u"taken"_s), QStringList{u"a.mp4"_s});
    EXPECT_EQ(korvel::test::read_file(at(u"taken/a.mp4"_s)), QByteArray("an earlier output"));
    for (const Case& c : cases) {
        const auto result = run_cli(c.args);
        EXPECT_EQ(result.exit_code, 2) << c.error;
        EXPECT_THAT(result.err.toStdString(), testing::HasSubstr(c.error));
    }
}

TEST_F(RunCommand, FailedFileExitsWithOneAndItsText) {
    // The name passes as a video but the content is not one, so the error appears only once ffmpeg
    // runs. That is why the code is 1 and not the 2 of a refused request.
    korvel::test::write_file(at(u"in/bad.mp4"_s), QByteArray(1024, 'x'));
    const auto result = run_cli({u"run"_s, u"-o"_s, at(u"out"_s), at(u"in/bad.mp4"_s)});
    EXPECT_EQ(result.exit_code, 1);
    // The summary, then each failure with its reason.
    EXPECT_THAT(result.err.toStdString(),
                testing::StartsWith("完成 0 个，失败 1 个，未开始 0 个（共 1 个）\n\n失败的文件：\n"
                                    "[1/1] bad.mp4：硬字幕失败：bad\n--- ffmpeg 输出尾部 ---"));
    EXPECT_EQ(files_in(u"out"_s), QStringList());

    // With one video at a time, the one after the failure is never started, and named.
    const QString good = clip(u"in/good.mp4"_s);
    // parallel=1 fixes the order: the bad file holds the only slot, so its failure is known before
    // good.mp4 could start. continue_on_error is not set here, in contrast to the retry test,
    // which needs the later file to run.
    const auto second = run_cli(
        {u"run"_s, u"--set"_s, u"parallel=1"_s, u"-o"_s, at(u"out"_s), at(u"in/bad.mp4"_s), good});
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_THAT(second.err.toStdString(),
                testing::EndsWith("未开始处理的文件：\n  " + good.toStdString() + "\n"));
    EXPECT_EQ(files_in(u"out"_s), QStringList());
}

// A blue clip of this size; a phone's portrait clip is stored on its side with a rotation.
QString sized_clip(const QString& path, QSize stored, bool portrait = false) {
    // The portrait clip takes two steps: encode the picture lying down, then copy the stream
    // unchanged with a rotate tag. The pixels stay 1920x1080 while players show 1080x1920. The
    // intermediate name still ends in .mp4, from which ffmpeg picks the container.
    const QString flat = portrait ? path + u".flat.mp4"_s : path;
    // 0.4 s at 5 pictures a second gives two pictures, which is enough because the corners are
    // read from the first.
    EXPECT_EQ(korvel::test::run_ffmpeg(
                  {u"-f"_s, u"lavfi"_s, u"-i"_s,
                   u"color=c=blue:size=%1x%2:rate=5:duration=0.4"_s.arg(stored.width())
                       .arg(stored.height()),
                   u"-pix_fmt"_s, u"yuv420p"_s, u"-c:v"_s, u"libx264"_s, flat}),
              QString());
    if (portrait) {
        EXPECT_EQ(korvel::test::run_ffmpeg({u"-i"_s, flat, u"-c"_s, u"copy"_s, u"-metadata:s:v:0"_s,
                                            u"rotate=90"_s, path}),
                  QString());
        QFile::remove(flat);
    }
    return path;
}

// How much of the stamp (white) the corners of the first picture, as players show it, hold.
struct Corners {
    int top_left;
    int bottom_right;
};
// The coordinates refer to the picture as shown, so a rotated clip needs its turned size. For
// 1920x1080 the bottom-right sample starts at 1700, 1000; for the phone clip, shown as 1080x1920,
// it starts at 860, 1840. The top-left value is the sum of two samples.
Corners stamp_corners(const QString& video, QSize shown) {
    return {korvel::test::white_pixels(video, 0, 0) + korvel::test::white_pixels(video, 40, 40),
            korvel::test::white_pixels(video, shown.width() - 220, shown.height() - 80)};
}

// A preset is a rule for each video's own size: the stamp lands in the bottom-right corner of
// every picture of a mixed list, the first one's size notwithstanding.
TEST_F(RunCommand, APresetPlacesTheStampInEachVideosOwnCorner) {
    struct Source {
        QString name;
        QSize stored;
        bool portrait;
        QSize shown;
    };
    // The largest landscape clip comes first and the others differ from it in size or orientation,
    // so a position worked out once from the first file would miss their corners.
    const std::vector<Source> sources = {
        {u"wide.mp4"_s, {1920, 1080}, false, {1920, 1080}},
        {u"hd.mp4"_s, {1280, 720}, false, {1280, 720}},
        {u"small.mp4"_s, {640, 480}, false, {640, 480}},
        {u"phone.mp4"_s, {1920, 1080}, true, {1080, 1920}},
    };
    // Burn-in is chosen because the stamp then becomes part of the pixels that stamp_corners
    // counts.
    QStringList args{u"run"_s,
                     u"--set"_s,
                     u"pos_time=右下"_s,
                     u"--set"_s,
                     u"output_mode=硬字幕（烧录）"_s,
                     u"--set"_s,
                     u"start=2024-05-13 08:30:00"_s,
                     u"-o"_s,
                     at(u"out"_s)};
    for (const Source& source : sources)
        args << sized_clip(at(source.name), source.stored, source.portrait);
    const auto result = run_cli(args);
    ASSERT_EQ(result.exit_code, 0) << result.err.toStdString();
    // Standard error must stay empty, so no stamp may have needed the warning about being moved
    // into the picture.
    EXPECT_EQ(result.err, QByteArray());
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name.toStdString());
        const Corners corners = stamp_corners(at(u"out/"_s + source.name), source.shown);
        // The source is plain blue, so white in a corner comes from the stamp. A misplaced stamp
        // shows up as too little white here or as some at the top left.
        EXPECT_GT(corners.bottom_right, 100);
        EXPECT_EQ(corners.top_left, 0);
    }
}

// A custom place set on a 1920 x 1080 video keeps its spot on a smaller one; without the size it
// was set on, it is that video's pixels, pulled inside with a word naming the file.
TEST_F(RunCommand, ACustomPlaceKeepsItsSpotOrIsPulledInsideWithAWarning) {
    const QString small = sized_clip(at(u"small.mp4"_s), {640, 480});
    struct Case {
        const char* what;
        QStringList sets;
        QString warning;
    };
    // In proportion, 1500, 1000 on 1920x1080 is about 500, 444 on 640x480, which is inside the
    // picture. Taken as plain pixels the same numbers lie outside it, which is what the second
    // case needs.
    const QStringList near_corner{u"pos_time=自定义"_s, u"time_x=1500"_s, u"time_y=1000"_s};
    const std::vector<Case> cases = {
        {"set on 1920x1080", near_corner + QStringList{u"pos_ref_w=1920"_s, u"pos_ref_h=1080"_s},
         QString()},
        {"no reference", near_corner,
         u"警告：文件 small 的时间戳位置超出画面（640×480），已移入画面内。\n"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases write out/small.mp4. Without overwrite an output that exists is refused with
        // exit code 2, so the first result has to go before the second run.
        QDir(at(u"out"_s)).removeRecursively();
        QStringList args{u"run"_s, u"--set"_s, u"output_mode=硬字幕（烧录）"_s};
        for (const QString& set : c.sets)
            args << u"--set"_s << set;
        const auto result = run_cli(args + QStringList{u"-o"_s, at(u"out"_s), small});
        ASSERT_EQ(result.exit_code, 0) << result.err.toStdString();
        // The whole text is compared, so the case with a reference size also proves that no
        // warning is printed.
        EXPECT_EQ(QString::fromUtf8(result.err), c.warning);
        const Corners corners = stamp_corners(at(u"out/small.mp4"_s), {640, 480});
        EXPECT_GT(corners.bottom_right, 100);
        EXPECT_EQ(corners.top_left, 0);
    }
}

TEST_F(RunCommand, TheFallbackWarningIsAlwaysShown) {
    // An ffmpeg that cannot write Matroska, muxing too: the mux fails, the burn-in fallback
    // works.
    const QString ffmpeg = at(u"bin/ffmpeg"_s);
    korvel::test::write_ffmpeg_without_matroska(ffmpeg);
    const QString src = clip(u"in/a.mp4"_s);
    // The same job runs three times to show that the warning is not given just once. overwrite=1
    // lets the later runs replace the output of the first, and the exit code stays 0 because the
    // fallback delivered a file.
    for (int i = 0; i < 3; ++i) {
        const auto result = run_cli({u"run"_s, u"--set"_s, u"output_mode=soft"_s, u"--set"_s,
                                     u"overwrite=1"_s, u"-o"_s, at(u"out"_s), src},
                                    {u"FFMPEG_EXE="_s + ffmpeg, u"KORVEL_IN_PROCESS_MUX=0"_s});
        EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
        EXPECT_EQ(QString::fromUtf8(result.err),
                  u"警告：文件 a MKV 内封失败，已自动回退为硬字幕输出。\n"_s);
    }
}

TEST_F(RunCommand, TerminationStopsTheChildrenAndLeavesNoTemporaryFile) {
    const QString src = at(u"in/long.mp4"_s);
    ASSERT_EQ(korvel::test::make_slow_clip(src, 60), QString());
    korvel::test::write_file(at(u"out/long.mp4"_s), "earlier output");
    QProcess cli;
    cli.start(QStringLiteral(KORVEL_CLI_PATH),
              {u"run"_s, u"--set"_s, u"overwrite=1"_s, u"-o"_s, at(u"out"_s), src});
    ASSERT_TRUE(cli.waitForStarted());
    // Wait until ffmpeg writes its temporary output, then ask the program to stop.
    korvel::test::wait_for([&] { return !temporaries_in(u"out"_s).isEmpty(); }, 20000);
    ASSERT_EQ(temporaries_in(u"out"_s), QStringList{u"long.mp4"_s}) << "no encode under way";
    cli.terminate();
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_EQ(cli.exitCode(), 130);
    EXPECT_THAT(cli.readAllStandardError().toStdString(), testing::HasSubstr("处理已被用户取消。"));
    EXPECT_EQ(entries_in(u"out"_s), QStringList{u"long.mp4"_s});
    EXPECT_EQ(korvel::test::read_file(at(u"out/long.mp4"_s)), QByteArray("earlier output"));
}

// Inputs that cannot be processed are named, and the run does not report success: a missing
// file, a FIFO, a folder and a link loop with a video's name, a file of another type. A name that
// is not UTF-8 is processed.
TEST_F(RunCommand, EveryInputIsProcessedOrNamed) {
    clip(u"in/a.mp4"_s);
    const QByteArray gbk_name = QByteArray("\xc6\xac\xb6\xce.mp4"); // "片段.mp4" in GBK
    ASSERT_TRUE(QFile::copy(at(u"in/a.mp4"_s), at(u"tmp.mp4"_s)));
    ASSERT_EQ(::rename(QFile::encodeName(at(u"tmp.mp4"_s)).constData(),
                       QFile::encodeName(at(u"in/"_s)) + "/" + gbk_name),
              0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(at(u"in/pipe.mp4"_s)).constData(), 0600), 0);
    QDir().mkpath(at(u"in/folder.mp4"_s));
    ASSERT_TRUE(QFile::link(at(u"in/loop.mp4"_s), at(u"in/loop.mp4"_s)));
    korvel::test::write_file(at(u"notes.txt"_s), "not a video");
    const auto result = run_cli(
        {u"run"_s, u"-o"_s, at(u"out"_s), at(u"in"_s), at(u"missing.mp4"_s), at(u"notes.txt"_s)});
    EXPECT_EQ(result.exit_code, 1);
    const QString err = QString::fromUtf8(result.err);
    for (const QString& line :
         {u"是文件夹，不是视频文件："_s + at(u"in/folder.mp4"_s),
          u"不是普通文件（管道或设备）："_s + at(u"in/pipe.mp4"_s),
          u"符号链接循环："_s + at(u"in/loop.mp4"_s), u"文件不存在："_s + at(u"missing.mp4"_s),
          u"不是支持的视频文件（.avi .dv .m2ts .mkv .mov .mp4 .mts）："_s + at(u"notes.txt"_s)})
        EXPECT_TRUE(err.contains(line)) << line.toStdString() << "\n" << err.toStdString();
    EXPECT_TRUE(err.contains(u"另有 5 个输入未处理"_s)) << err.toStdString();
    EXPECT_FALSE(QString::fromUtf8(result.out).contains(u"全部处理完成"_s));
    EXPECT_EQ(files_in(u"out"_s), (QStringList{u"a.mp4"_s, u"片段.mp4"_s}));
    // Qt cannot remove what it cannot name.
    ::unlink((QFile::encodeName(at(u"in/"_s)) + "/" + gbk_name).constData());
}

// After a failed run, --retry-failed runs again only the files without an output; the others are
// left as they are.
TEST_F(RunCommand, RetryRunsOnlyTheFilesWithoutOutput) {
    const QString a = clip(u"in/a.mp4"_s);
    korvel::test::write_file(at(u"in/b.mp4"_s), QByteArray(1024, 'x'));
    const QString c = clip(u"in/c.mp4"_s);
    // Both runs share these arguments. continue_on_error=1 lets c.mp4 run although b.mp4 fails
    // before it, which leaves a gap in the middle for the retry to fill.
    const QStringList args{
        u"run"_s, u"--set"_s,  u"mode=chain"_s, u"--set"_s, u"continue_on_error=1"_s,
        u"-o"_s,  at(u"out"_s)};
    const auto first = run_cli(args + QStringList{a, at(u"in/b.mp4"_s), c});
    EXPECT_EQ(first.exit_code, 1);
    EXPECT_THAT(first.err.toStdString(), testing::HasSubstr("完成 2 个，失败 1 个"));
    EXPECT_EQ(files_in(u"out"_s), (QStringList{u"a.mp4"_s, u"c.mp4"_s}));
    // Kept to show later that the retry did not write c.mp4 again; its presence alone would not
    // tell.
    const QDateTime c_written = QFileInfo(at(u"out/c.mp4"_s)).lastModified();

    clip(u"in/b.mp4"_s); // mended
    const auto retry = run_cli(args + QStringList{u"--retry-failed"_s, a, at(u"in/b.mp4"_s), c});
    EXPECT_EQ(retry.exit_code, 0) << retry.err.toStdString();
    EXPECT_THAT(retry.out.toStdString(), testing::HasSubstr("跳过 2 个已有输出的文件。"));
    // The total counts only what this run had to do, so the two skipped files are not part of it.
    EXPECT_THAT(retry.out.toStdString(),
                testing::HasSubstr("完成 1 个，失败 0 个，未开始 0 个（共 1 个）"));
    EXPECT_EQ(files_in(u"out"_s), (QStringList{u"a.mp4"_s, u"b.mp4"_s, u"c.mp4"_s}));
    EXPECT_EQ(QFileInfo(at(u"out/c.mp4"_s)).lastModified(), c_written);
}

// Whether the process lives (a zombie that nobody reaped yet counts as gone).
bool process_alive(qint64 pid) {
    const QByteArray stat = korvel::test::read_file(u"/proc/%1/stat"_s.arg(pid));
    // The state letter follows the command name, which stands in parentheses and may itself
    // contain spaces or parentheses, hence the search for the last one. In "123 (sh) S" it is at 7
    // and the state at 9. For an empty text the search gives -1, so state is 1 and the process
    // counts as gone.
    const qsizetype state = stat.lastIndexOf(')') + 2;
    return state >= 2 && state < stat.size() && stat[state] != 'Z';
}

// A run whose ffmpeg hangs without writing a word, as on a stalled network share: the stand-in
// creates its output, notes its process id and sleeps.
class HangingRun : public RunCommand {
protected:
    QProcess cli;
    // Stays 0 until the id is known. TearDown tests for that, because kill() with 0 would signal
    // the test's own process group.
    qint64 ffmpeg_pid = 0;

    void start_hanging(const QString& video) {
        const QString ffmpeg = at(u"bin/ffmpeg"_s);
        QDir().mkpath(at(u"bin"_s));
        korvel::test::write_file(ffmpeg, "#!/bin/sh\nfor a; do out=${a#file:}; done\n: > \"$out\"\n"
                                         "echo $$ > '" +
                                             at(u"ffmpeg.pid"_s).toUtf8() + "'\nexec sleep 600\n");
        QFile(ffmpeg).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"FFMPEG_EXE"_s, ffmpeg);
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(KORVEL_CLI_PATH), {u"run"_s, u"-o"_s, at(u"out"_s), video});
        ASSERT_TRUE(cli.waitForStarted());
        ASSERT_TRUE(korvel::test::wait_for(
            [&] { return korvel::test::read_file(at(u"ffmpeg.pid"_s)).endsWith('\n'); }, 20000))
            << "ffmpeg never started";
        ffmpeg_pid = korvel::test::read_file(at(u"ffmpeg.pid"_s)).trimmed().toLongLong();
        ASSERT_TRUE(process_alive(ffmpeg_pid));
    }
    void TearDown() override {
        if (ffmpeg_pid > 0 && process_alive(ffmpeg_pid))
            ::kill(static_cast<pid_t>(ffmpeg_pid), SIGKILL);
    }
};

TEST_F(HangingRun, AKilledRunTakesItsFfmpegAlongAndTheNextRunClearsItsTemporary) {
    const QString video = clip(u"in/a.mp4"_s);
    start_hanging(video);
    EXPECT_EQ(temporaries_in(u"out"_s), QStringList{u"a.mp4"_s});
    cli.kill();
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_TRUE(korvel::test::wait_for([&] { return !process_alive(ffmpeg_pid); }, 20000))
        << "ffmpeg outlived us";

    const auto next = run_cli({u"run"_s, u"-o"_s, at(u"out"_s), video});
    EXPECT_EQ(next.exit_code, 0) << next.err.toStdString();
    EXPECT_EQ(entries_in(u"out"_s), QStringList{u"a.mp4"_s});
}

TEST_F(HangingRun, ASecondRunKeepsTheFirstsTemporaryAndAHangUpStopsTheFirst) {
    start_hanging(clip(u"in/a.mp4"_s));
    const QStringList first_run = entries_in(u"out"_s);
    ASSERT_EQ(temporaries_in(u"out"_s), QStringList{u"a.mp4"_s});

    const auto second = run_cli({u"run"_s, u"-o"_s, at(u"out"_s), clip(u"in/b.mp4"_s)});
    EXPECT_EQ(second.exit_code, 0) << second.err.toStdString();
    EXPECT_EQ(entries_in(u"out"_s), first_run + QStringList{u"b.mp4"_s});
    EXPECT_EQ(temporaries_in(u"out"_s), QStringList{u"a.mp4"_s});

    ::kill(static_cast<pid_t>(cli.processId()), SIGHUP);
    ASSERT_TRUE(cli.waitForFinished(20000)) << "the silent ffmpeg kept the run going";
    EXPECT_EQ(cli.exitCode(), 130);
    EXPECT_THAT(cli.readAllStandardError().toStdString(), testing::HasSubstr("处理已被用户取消。"));
    EXPECT_FALSE(process_alive(ffmpeg_pid));
    EXPECT_EQ(entries_in(u"out"_s), QStringList{u"b.mp4"_s});
}

} // namespace
