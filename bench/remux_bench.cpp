// The soft mode's mux in this process against the ffmpeg command that does the same, 2 files at a
// time, with CPU seconds per file beside the wall time.
//
//   remux_bench [--long] [benchmark flags]
//
// 100 two-second 720p clips always; --long adds one five-minute 1080p clip (a few minutes to
// make). The clips are made once into $KORVEL_BENCH_CLIPS (kept) or a temporary folder (removed).
#include "batch/commands.h"
#include "bench_clips.h"
#include "media/remux.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

using korvel::bench::clip_folder;
using korvel::bench::clip_path;
using namespace korvel;

using korvel::bench::make_clip;
using korvel::bench::run_or_die;
using korvel::bench::run_program;

namespace {

const int CLIPS = 100;
const int PARALLEL = 2;

QString short_clip(int i) {
    // Three digits padded with zeros: 7 gives short/clip007.mp4.
    return clip_path(u"short/clip%1.mp4"_s.arg(i, 3, 10, QChar(u'0')));
}

// The stamp the program writes for a clip of this size and length.
void make_subtitle(const QString& out, const QString& size, int seconds) {
    // "1280x720" splits into "1280" and "720"; a size without the x would leave no wh[1].
    const QStringList wh = size.split(u'x');
    run_or_die(QCoreApplication::applicationDirPath() + u"/korvel-stamp-cli"_s,
               {u"ass"_s, u"--width"_s, wh[0], u"--height"_s, wh[1], u"--duration"_s,
                QString::number(seconds), u"--start"_s, u"2024-05-13 08:30:00"_s, u"-o"_s, out});
}

// Needs the clip folder to be chosen already. The out folder is made here because the muxes write
// into it.
void make_clips(bool long_clip) {
    std::fprintf(stderr, "remux_bench: making the clips in %s ...\n", qPrintable(clip_folder()));
    QDir().mkpath(clip_path(u"short"_s));
    QDir().mkpath(clip_path(u"out"_s));
    make_clip(short_clip(0), u"1280x720"_s, 2);
    // One encode serves for all 100 clips; the other 99 are copies of it.
    for (int i = 1; i < CLIPS; ++i)
        if (!QFile::exists(short_clip(i)))
            QFile::copy(short_clip(0), short_clip(i));
    // Unlike the clips, the subtitle is written anew at each start, even in a kept folder.
    make_subtitle(clip_path(u"short.ass"_s), u"1280x720"_s, 2);
    if (long_clip) {
        make_clip(clip_path(u"five_minutes.mp4"_s), u"1920x1080"_s, 300);
        make_subtitle(clip_path(u"five_minutes.ass"_s), u"1920x1080"_s, 300);
    }
}

double cpu_seconds() {
    double total = 0;
    // The in-process mux spends its time in this process and the command in a child, so both are
    // added to make the two comparable. A child counts only once it has been waited for, which
    // run_program does.
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        // Whole seconds and microseconds are summed apart: 1.7 s user and 0.5 s system give 1 + 1
        // 200 000 / 1e6 = 2.2.
        total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

using MuxFn = std::function<bool(const QString& source, const QString& ass, const QString& out)>;

bool in_process(const QString& source, const QString& ass, const QString& out) {
    // Any outcome other than done counts as a failure. The time string is the same as in
    // by_command, so that both forms are asked for the same output.
    return remux_soft_subtitles({source, ass, {}, u"2024-05-13T00:30:00.000000Z"_s, {}, out})
               .outcome == RemuxOutcome::done;
}

bool by_command(const QString& source, const QString& ass, const QString& out) {
    const QStringList command = soft_subtitle_command(u"ffmpeg"_s, source, ass, {}, nullptr,
                                                      u"2024-05-13T00:30:00.000000Z"_s, out);
    // The command list holds the program first and its arguments after it.
    return run_program(command.first(), command.mid(1));
}

// Muxes every source, PARALLEL at a time, as a run does.
void mux_all(benchmark::State& state, const MuxFn& mux, const std::vector<QString>& sources,
             const QString& ass) {
    double cpu = 0;
    for (auto _ : state) {
        const double cpu_before = cpu_seconds();
        // Shared by the workers: each next++ hands out an index once, so no source is muxed twice
        // in an iteration. With 100 sources and 2 workers it ends at 102, as each worker takes one
        // index past the end before it stops.
        std::atomic_int next = 0;
        std::atomic_bool failed = false;
        std::vector<std::thread> workers;
        workers.reserve(PARALLEL);
        for (int w = 0; w < PARALLEL; ++w)
            workers.emplace_back([&, w] {
                // A failed mux does not stop the others; the flag is looked at after the join. The
                // output name joins worker and index, such as out/1-42.mkv, so two workers never
                // write to one file in the same iteration.
                for (int i = next++; i < static_cast<int>(sources.size()); i = next++)
                    if (!mux(sources[static_cast<size_t>(i)], ass,
                             clip_path(u"out/%1-%2.mkv"_s.arg(w).arg(i))))
                        failed = true;
            });
        for (std::thread& worker : workers)
            worker.join();
        // Read only after the join, when no worker can still set it. The return also skips the
        // counter, which would otherwise be an average over unfinished work.
        if (failed) {
            state.SkipWithError("a mux failed");
            return;
        }
        // Taken after the join, so that the time of finished threads and waited-for children is
        // included.
        cpu += cpu_seconds() - cpu_before;
    }
    // Averaged over iterations and files: 20 CPU seconds in 10 iterations of 100 clips give 0.02
    // per file.
    state.counters["cpu_s_per_file"] =
        cpu / static_cast<double>(state.iterations()) / static_cast<double>(sources.size());
}

std::vector<QString> short_clips() {
    std::vector<QString> clips;
    clips.reserve(CLIPS);
    for (int i = 0; i < CLIPS; ++i)
        clips.push_back(short_clip(i));
    return clips;
}

void BM_ShortClips_InProcess(benchmark::State& state) {
    mux_all(state, in_process, short_clips(), clip_path(u"short.ass"_s));
}
void BM_ShortClips_Command(benchmark::State& state) {
    mux_all(state, by_command, short_clips(), clip_path(u"short.ass"_s));
}
void BM_FiveMinutes_InProcess(benchmark::State& state) {
    // With a single source one worker muxes it and the other finds no index left, so this is the
    // time of one mux.
    mux_all(state, in_process, {clip_path(u"five_minutes.mp4"_s)},
            clip_path(u"five_minutes.ass"_s));
}
void BM_FiveMinutes_Command(benchmark::State& state) {
    mux_all(state, by_command, {clip_path(u"five_minutes.mp4"_s)},
            clip_path(u"five_minutes.ass"_s));
}

} // namespace

int main(int argc, char** argv) {
    // Must exist before make_clips, which finds korvel-stamp-cli through applicationDirPath.
    QCoreApplication app(argc, argv);
    bool long_clip = false;
    std::vector<char*> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        // Taken out here, so that the benchmark library sees only its own flags.
        if (std::string(argv[i]) == "--long")
            long_clip = true;
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());

    // Declared in main so that a temporary folder lasts until the benchmarks are done.
    std::unique_ptr<QTemporaryDir> temporary;
    korvel::bench::choose_clip_folder(temporary);
    make_clips(long_clip);

    // Real time is used because the work is done in worker threads and child processes, which the
    // main thread's CPU time does not show.
    benchmark::RegisterBenchmark("BM_ShortClips_InProcess", BM_ShortClips_InProcess)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_ShortClips_Command", BM_ShortClips_Command)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // Registered at run time, since the long clip and its subtitle exist only when --long asked
    // for them.
    if (long_clip) {
        benchmark::RegisterBenchmark("BM_FiveMinutes_InProcess", BM_FiveMinutes_InProcess)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("BM_FiveMinutes_Command", BM_FiveMinutes_Command)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
