/*
 * Runs outside programs for the benchmarks, makes their clips with ffmpeg and collects the times
 * their ratios are formed from. The paths hang on one folder kept in a function's static, so
 * choose_clip_folder must come before anything that asks for a clip path. A clip that cannot be
 * made ends the process, so no benchmark runs without its input.
 */
#include "bench_clips.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace korvel::bench {

bool run_program(const QString& program, const QStringList& args) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, args);
    // -1 waits without limit, where the default would give up after 30 seconds. A program that
    // could not start fails here too, and the exit code means something only after a normal exit.
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

void run_or_die(const QString& program, const QStringList& args) {
    if (!run_program(program, args)) {
        std::fprintf(stderr, "bench: %s %s failed\n", qPrintable(program),
                     qPrintable(args.join(u' ')));
        std::exit(1);
    }
}

void make_clip(const QString& path, const QString& size, int seconds) {
    // Only the path is compared, so a clip of another size or length needs another name.
    if (QFile::exists(path))
        return;
    const QString length = QString::number(seconds);
    run_or_die(u"ffmpeg"_s, {u"-v"_s,
                             u"error"_s,
                             u"-y"_s,
                             u"-f"_s,
                             u"lavfi"_s,
                             u"-i"_s,
                             u"testsrc2=size=%1:rate=25:duration=%2"_s.arg(size, length),
                             u"-f"_s,
                             u"lavfi"_s,
                             u"-i"_s,
                             u"sine=frequency=440:duration=%1"_s.arg(length),
                             u"-c:v"_s,
                             u"libx264"_s,
                             u"-preset"_s,
                             u"ultrafast"_s,
                             u"-crf"_s,
                             u"28"_s,
                             u"-pix_fmt"_s,
                             u"yuv420p"_s,
                             u"-c:a"_s,
                             u"aac"_s,
                             path});
}

namespace {

QString& chosen_folder() {
    static QString folder;
    return folder;
}

} // namespace

QString choose_clip_folder(std::unique_ptr<QTemporaryDir>& temporary) {
    QString folder = qEnvironmentVariable("KORVEL_BENCH_CLIPS");
    if (folder.isEmpty()) {
        // An unset and an empty variable both lead here; otherwise `temporary` stays as it was.
        // The caller must hold it for as long as the clips are used.
        temporary = std::make_unique<QTemporaryDir>();
        folder = temporary->path();
    }
    chosen_folder() = folder;
    return folder;
}

QString clip_folder() {
    return chosen_folder();
}

QString clip_path(const QString& name) {
    return QDir(chosen_folder()).filePath(name);
}

QString empty_clip_folder(const QString& name) {
    QDir folder(clip_path(name));
    // Removes the folder itself with its contents, hence the mkpath after it.
    folder.removeRecursively();
    QDir().mkpath(folder.path());
    return folder.path();
}

// With several repetitions the single runs are passed over and only the median aggregate is kept.
// The key is the bare function name, without suffixes such as "/iterations:1", so runs that differ
// only in arguments would overwrite each other. Times are in each benchmark's own unit, so a ratio
// needs the same unit on both sides.
void MedianReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs)
        if ((run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") ||
            (run.run_type == Run::RT_Iteration && run.repetitions <= 1))
            medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
}

} // namespace korvel::bench
