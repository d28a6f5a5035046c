// The `times` command's work on a folder of 1,000 short clips: every file read once (probe and
// stat) by a few threads, then every start found and the table planned. One tiny clip is made
// with ffmpeg and copied to 1,000 dashcam names in a temporary folder.
//
//   times_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "batch/file_facts.h"
#include "media/tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

constexpr int CLIPS = 1000;
constexpr int MAX_READERS = 8; // as the command reads

QStringList clips;
QString ffprobe;

void make_clips(const QString& folder) {
    const QString first = QDir(folder).filePath(u"first.mp4"_s);
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s,
                 {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                  u"testsrc=size=64x48:rate=10:duration=2"_s, u"-c:v"_s, u"libx264"_s, first});
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "times_bench: ffmpeg could not make the clip\n");
        std::exit(1);
    }
    for (int i = 0; i < CLIPS; ++i) {
        // One clip every 30 seconds from 08:00, as a dashcam names them.
        const int second = i * 30;
        const QString name = u"20240513_%1%2%3_F.mp4"_s.arg(8 + second / 3600, 2, 10, QChar(u'0'))
                                 .arg(second / 60 % 60, 2, 10, QChar(u'0'))
                                 .arg(second % 60, 2, 10, QChar(u'0'));
        const QString path = QDir(folder).filePath(name);
        if (!QFile::copy(first, path)) {
            std::fprintf(stderr, "times_bench: cannot copy to %s\n", qPrintable(path));
            std::exit(1);
        }
        clips << path;
    }
}

void BM_TimesOfAThousandClips(benchmark::State& state) {
    const int readers = std::clamp(QThread::idealThreadCount(), 1, MAX_READERS);
    StartPlanInputs plan;
    plan.mode = ChainMode::FileTime;
    for (auto _ : state) {
        const std::vector<ReadFile> read = read_files(ffprobe, clips, readers);
        std::vector<FileFacts> facts;
        facts.reserve(read.size());
        for (const ReadFile& file : read)
            facts.push_back(file.facts);
        benchmark::DoNotOptimize(plan_starts(facts, plan));
    }
    state.counters["files"] = CLIPS;
}
BENCHMARK(BM_TimesOfAThousandClips)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QTemporaryDir folder;
    ffprobe = find_ffmpeg(system_tool_search(current_program_location())).ffprobe;
    make_clips(folder.path());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
