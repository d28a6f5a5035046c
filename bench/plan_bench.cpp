// What a run plan costs: `plan` over 1,000 one-second clips (the wall time and the peak memory of
// the planning process), and the start of a shard, `run --plan --shard 0/1` over 20 short clips in
// the soft mode, against an ordinary `run` of the same files, as a ratio of medians in one run.
//
//   plan_bench [benchmark flags]
//
// The clips are made once into $KORVEL_BENCH_CLIPS (kept) or a temporary folder (removed).
#include "bench_clips.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

using korvel::bench::clip_path;
using korvel::bench::empty_clip_folder;
using korvel::bench::MedianReporter;

extern char** environ;

namespace {

constexpr int MANY = 1000;
constexpr int FEW = 20;
const QString START = u"2024-05-13 08:30:00"_s;

QString cli() {
    return QCoreApplication::applicationDirPath() + u"/korvel-stamp-cli"_s;
}

// The folder of `count` copies of one clip.
QString copies(const QString& folder, const QString& size, int seconds, int count) {
    const QString first = clip_path(folder + u"/clip0000.mp4"_s);
    QDir().mkpath(clip_path(folder));
    korvel::bench::make_clip(first, size, seconds);
    for (int i = 1; i < count; ++i) {
        const QString copy = clip_path(folder + u"/clip%1.mp4"_s.arg(i, 4, 10, QChar(u'0')));
        if (!QFile::exists(copy) && !QFile::copy(first, copy)) {
            std::fprintf(stderr, "plan_bench: cannot copy to %s\n", qPrintable(copy));
            std::exit(1);
        }
    }
    return clip_path(folder);
}

// Runs the program with its standard output into `out_file`, and gives its peak resident memory
// in KiB (its own and that of any child it waited for). Ends this process when it fails.
long run_measured(const QStringList& args, const QString& out_file) {
    std::vector<std::string> texts{cli().toStdString()};
    for (const QString& arg : args)
        texts.push_back(arg.toStdString());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = out_file.toStdString();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "plan_bench: korvel-stamp-cli %s failed\n",
                     qPrintable(args.join(u' ')));
        std::exit(1);
    }
    return usage.ru_maxrss;
}

void BM_PlanOfAThousandClips(benchmark::State& state) {
    const QString folder = copies(u"many"_s, u"64x48"_s, 1, MANY);
    const QString plan = clip_path(u"many.json"_s);
    long peak_kib = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        peak_kib = std::max(peak_kib, run_measured({u"plan"_s, u"--set"_s, u"start="_s + START,
                                                    u"-o"_s, clip_path(u"many_out"_s), folder},
                                                   plan));
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["peak_rss_MiB"] = static_cast<double>(peak_kib) / 1024.0;
}

const QStringList soft{u"--set"_s, u"output_mode=soft"_s, u"--set"_s, u"start="_s + START};

// A plan of the few clips into the output folder that both runs use.
QString few_plan() {
    const QString folder = copies(u"few"_s, u"640x360"_s, 2, FEW);
    const QString plan = clip_path(u"few.json"_s);
    run_measured(QStringList{u"plan"_s} + soft +
                     QStringList{u"-o"_s, empty_clip_folder(u"few_out"_s), folder},
                 plan);
    return plan;
}

template <typename Body> void timed(benchmark::State& state, Body body) {
    for (auto _ : state) {
        empty_clip_folder(u"few_out"_s);
        const auto t0 = std::chrono::steady_clock::now();
        body();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

void BM_ShardStart_PlanShard(benchmark::State& state) {
    const QString plan = few_plan();
    timed(state, [&] {
        run_measured({u"run"_s, u"--plan"_s, plan, u"--shard"_s, u"0/1"_s}, u"/dev/null"_s);
    });
}

void BM_ShardStart_OrdinaryRun(benchmark::State& state) {
    const QString folder = copies(u"few"_s, u"640x360"_s, 2, FEW);
    timed(state, [&] {
        run_measured(QStringList{u"run"_s} + soft +
                         QStringList{u"-o"_s, clip_path(u"few_out"_s), folder},
                     u"/dev/null"_s);
    });
}

BENCHMARK(BM_PlanOfAThousandClips)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShardStart_PlanShard)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShardStart_OrdinaryRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<char*> args{argv, argv + argc};
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {repetitions.data(), interleave.data(), aggregates.data()});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());

    std::unique_ptr<QTemporaryDir> temporary;
    korvel::bench::choose_clip_folder(temporary);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto shard = reporter.medians.find("BM_ShardStart_PlanShard");
    const auto ordinary = reporter.medians.find("BM_ShardStart_OrdinaryRun");
    if (shard != reporter.medians.end() && ordinary != reporter.medians.end())
        std::printf("\nrun --plan --shard 0/1 / ordinary run of %d clips (medians): %.3f\n", FEW,
                    shard->second / ordinary->second);
    benchmark::Shutdown();
    return 0;
}
