// What a batch run costs beyond ffmpeg's own work: korvel-stamp-cli against the same muxes typed
// by hand, run alternately (random interleaving of the repetitions) and compared as ratios of
// medians in one run.
//
//   batch_bench [--busy] [benchmark flags]
//
// --busy keeps both cores loaded with two more ffmpeg encodes for the whole run. The clips are
// made once into $KORVEL_BENCH_CLIPS (kept) or a temporary folder (removed).
//
// The hand-run muxes come in two forms: with Matroska's check sums, as ffmpeg writes by default,
// and without them, as the program muxes, so that the ratio to the second is the program's own
// overhead.
#include "bench_clips.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

using korvel::bench::clip_folder;
using korvel::bench::clip_path;
using korvel::bench::empty_clip_folder;
using korvel::bench::MedianReporter;

using korvel::bench::make_clip;
using korvel::bench::run_or_die;

namespace {

const int CLIPS = 100;
const int PARALLEL = 2;
const QString START = u"2024-05-13 08:30:00"_s;

QString short_clip(int i) {
    return clip_path(u"short/clip%1.mp4"_s.arg(i, 3, 10, QChar(u'0')));
}

// The clips and, for the hand-run commands, the subtitle files the program writes for them.
void make_clips() {
    QDir().mkpath(clip_path(u"short"_s));
    std::fprintf(stderr, "batch_bench: making the clips in %s ...\n", qPrintable(clip_folder()));
    make_clip(clip_path(u"five_minutes.mp4"_s), u"1920x1080"_s, 300);
    make_clip(short_clip(0), u"1280x720"_s, 2);
    for (int i = 1; i < CLIPS; ++i)
        if (!QFile::exists(short_clip(i)))
            QFile::copy(short_clip(0), short_clip(i));
    const auto subtitle = [](const QString& out, const QString& size, const QString& seconds) {
        const QStringList wh = size.split(u'x');
        run_or_die(QCoreApplication::applicationDirPath() + u"/korvel-stamp-cli"_s,
                   {u"ass"_s, u"--width"_s, wh[0], u"--height"_s, wh[1], u"--duration"_s, seconds,
                    u"--start"_s, START, u"-o"_s, out});
    };
    subtitle(clip_path(u"five_minutes.ass"_s), u"1920x1080"_s, u"300"_s);
    subtitle(clip_path(u"short.ass"_s), u"1280x720"_s, u"2"_s);
}

enum class Hand { WithCheckSums, WithoutCheckSums };

QStringList hand_mux(const QString& source, const QString& ass, const QString& out, Hand hand) {
    QStringList args{u"-y"_s,
                     u"-i"_s,
                     source,
                     u"-i"_s,
                     ass,
                     u"-map"_s,
                     u"0:v:0"_s,
                     u"-map"_s,
                     u"0:a?"_s,
                     u"-map"_s,
                     u"1:0"_s,
                     u"-map_metadata"_s,
                     u"0"_s,
                     u"-map_chapters"_s,
                     u"0"_s,
                     u"-c:v"_s,
                     u"copy"_s,
                     u"-c:a"_s,
                     u"copy"_s,
                     u"-c:s"_s,
                     u"ass"_s,
                     u"-disposition:s:0"_s,
                     u"default"_s,
                     u"-metadata:s:s:0"_s,
                     u"language=chi"_s,
                     u"-max_interleave_delta"_s,
                     u"0"_s};
    if (hand == Hand::WithoutCheckSums)
        args << u"-write_crc32"_s << u"0"_s;
    args << u"-loglevel"_s << u"error"_s << out;
    return args;
}

// Runs the commands `parallel` at a time, as a person with two terminals would.
void run_all(const std::vector<QStringList>& commands, int parallel) {
    std::atomic<std::size_t> next{0};
    auto some = [&] {
        for (std::size_t i = next++; i < commands.size(); i = next++)
            run_or_die(u"ffmpeg"_s, commands[i]);
    };
    std::vector<std::thread> threads;
    for (int i = 1; i < parallel; ++i)
        threads.emplace_back(some);
    some();
    for (std::thread& t : threads)
        t.join();
}

// The CPU time of every child process that has ended, the program and ffmpeg's alike (the
// program's own children count once it has waited for them).
double children_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Times the body, which writes into the empty folder it is given, by the wall clock and counts
// the CPU seconds per file beside it. The earlier outputs are removed and written to disk before
// the clock starts, so that no iteration pays for the writing back of another's hundreds of MB.
template <typename Body> void timed(benchmark::State& state, int files, Body body) {
    double cpu = 0;
    for (auto _ : state) {
        const QString out = empty_clip_folder(u"out"_s);
        ::sync();
        const double cpu_before = children_cpu_seconds();
        const auto t0 = std::chrono::steady_clock::now();
        body(out);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        cpu += children_cpu_seconds() - cpu_before;
    }
    state.counters["cpu_s_per_file"] =
        cpu / static_cast<double>(state.iterations()) / static_cast<double>(files);
}

// The font of a run that carries it in every MKV: the CJK font of Debian's fonts-wqy-microhei.
const QString CJK_FONT = u"wqy-microhei"_s;

void ours(const QStringList& files, const QString& outdir, const QString& font = {}) {
    QStringList args{u"run"_s,
                     u"--set"_s,
                     u"output_mode=soft"_s,
                     u"--set"_s,
                     u"mode=chain"_s,
                     u"--set"_s,
                     u"parallel=%1"_s.arg(PARALLEL),
                     u"--set"_s,
                     u"start="_s + START,
                     u"-o"_s,
                     outdir};
    if (!font.isEmpty())
        args << u"--set"_s << u"time_font="_s + font;
    run_or_die(QCoreApplication::applicationDirPath() + u"/korvel-stamp-cli"_s, args + files);
}

QStringList short_clips() {
    QStringList files;
    for (int i = 0; i < CLIPS; ++i)
        files << short_clip(i);
    return files;
}

void BM_ShortClips_Program(benchmark::State& state) {
    const QStringList files = short_clips();
    timed(state, CLIPS, [&](const QString& out) { ours(files, out); });
}

// The same with a chosen CJK font, cut to the stamp and attached to every MKV.
void BM_ShortClips_ProgramWithFont(benchmark::State& state) {
    const QStringList files = short_clips();
    timed(state, CLIPS, [&](const QString& out) { ours(files, out, CJK_FONT); });
}

void short_clips_by_hand(benchmark::State& state, Hand hand) {
    timed(state, CLIPS, [&](const QString& out) {
        std::vector<QStringList> commands;
        for (int i = 0; i < CLIPS; ++i)
            commands.push_back(hand_mux(short_clip(i), clip_path(u"short.ass"_s),
                                        out + u"/clip%1.mkv"_s.arg(i), hand));
        run_all(commands, PARALLEL);
    });
}

void BM_ShortClips_HandWithCheckSums(benchmark::State& state) {
    short_clips_by_hand(state, Hand::WithCheckSums);
}
void BM_ShortClips_HandWithoutCheckSums(benchmark::State& state) {
    short_clips_by_hand(state, Hand::WithoutCheckSums);
}

void BM_FiveMinutes_Program(benchmark::State& state) {
    timed(state, 1, [&](const QString& out) { ours({clip_path(u"five_minutes.mp4"_s)}, out); });
}

void five_minutes_by_hand(benchmark::State& state, Hand hand) {
    timed(state, 1, [&](const QString& out) {
        run_all({hand_mux(clip_path(u"five_minutes.mp4"_s), clip_path(u"five_minutes.ass"_s),
                          out + u"/five_minutes.mkv"_s, hand)},
                1);
    });
}

void BM_FiveMinutes_HandWithCheckSums(benchmark::State& state) {
    five_minutes_by_hand(state, Hand::WithCheckSums);
}
void BM_FiveMinutes_HandWithoutCheckSums(benchmark::State& state) {
    five_minutes_by_hand(state, Hand::WithoutCheckSums);
}

#define KORVEL_BATCH_BENCH(name)                                                                   \
    BENCHMARK(name)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
KORVEL_BATCH_BENCH(BM_ShortClips_Program);
KORVEL_BATCH_BENCH(BM_ShortClips_ProgramWithFont);
KORVEL_BATCH_BENCH(BM_ShortClips_HandWithCheckSums);
KORVEL_BATCH_BENCH(BM_ShortClips_HandWithoutCheckSums);
KORVEL_BATCH_BENCH(BM_FiveMinutes_Program);
KORVEL_BATCH_BENCH(BM_FiveMinutes_HandWithCheckSums);
KORVEL_BATCH_BENCH(BM_FiveMinutes_HandWithoutCheckSums);

// Keeps both cores busy with encodes that run until the benchmark ends.
std::vector<std::unique_ptr<QProcess>> start_load() {
    std::vector<std::unique_ptr<QProcess>> load;
    for (int i = 0; i < 2; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(u"ffmpeg"_s, {u"-f"_s, u"lavfi"_s, u"-i"_s,
                                     u"testsrc2=size=1280x720:rate=25"_s, u"-c:v"_s, u"libx264"_s,
                                     u"-threads"_s, u"1"_s, u"-f"_s, u"null"_s, u"-"_s});
        load.push_back(std::move(process));
    }
    return load;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool busy = false;
    std::vector<char*> args;
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    args.push_back(argv[0]);
    args.push_back(repetitions.data());
    args.push_back(interleave.data());
    args.push_back(aggregates.data());
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--busy")
            busy = true;
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());

    std::unique_ptr<QTemporaryDir> temporary;
    korvel::bench::choose_clip_folder(temporary);
    make_clips();

    auto load = busy ? start_load() : std::vector<std::unique_ptr<QProcess>>();
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (auto& process : load) {
        process->kill();
        process->waitForFinished();
    }

    std::printf("\n%s machine; ratios of the medians:\n", busy ? "busy" : "quiet");
    for (const char* scenario : {"BM_ShortClips", "BM_FiveMinutes"}) {
        const std::string name(scenario);
        for (const char* ours_kind : {"_Program", "_ProgramWithFont"}) {
            const auto program = reporter.medians.find(name + ours_kind);
            for (const char* hand : {"_HandWithCheckSums", "_HandWithoutCheckSums"}) {
                const auto other = reporter.medians.find(name + hand);
                if (program != reporter.medians.end() && other != reporter.medians.end())
                    std::printf("  %-16s %s / hand (%s): %.3f\n", scenario + 3, ours_kind + 1,
                                hand + 5, program->second / other->second);
            }
        }
    }
    benchmark::Shutdown();
    return 0;
}
