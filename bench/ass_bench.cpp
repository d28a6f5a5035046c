// The subtitle file of a 24-hour video with a running clock: 86 401 events.
#include "subtitle/ass_timeline.h"
#include "subtitle/time_events.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// 24 × 3600 = 86 400 seconds; the event counter below is a literal that goes with this length.
constexpr double day_s = 24 * 3600;
// A day from 08:30 on 13 May ends at 08:30 on 14 May, so the texts span two dates.
const Instant start{2024, 5, 13, 8, 30, 0, 0, std::nullopt};

StampStyle bench_style() {
    StampStyle style;
    style.font_choice = u"Microsoft YaHei"_s;
    style.opacity = 0.95;
    style.scale = 1.15;
    return style;
}

// Everything a worker does for the file: compose the 86 401 texts and write the file.
void BM_AssFileOfADay(benchmark::State& state) {
    // Made and removed outside the timed loop; each iteration writes to the same path again.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"TS_001.ass"_s);
    const TextOptions settings;
    for (auto _ : state) {
        // Built inside the loop, so composing the list, writing the file and freeing the list all
        // count.
        const TimeEventList list = build_time_events(start, day_s, TimeKind::Running, settings);
        build_ass_timeline(path, 1920, 1080, bench_style(), list.events);
    }
    state.counters["events"] = 86401;
}
BENCHMARK(BM_AssFileOfADay)->Unit(benchmark::kMillisecond);

void BM_EventsOfADay(benchmark::State& state) {
    const TextOptions settings;
    for (auto _ : state) {
        // Nothing else uses the list, so DoNotOptimize keeps the compiler from dropping the work.
        benchmark::DoNotOptimize(build_time_events(start, day_s, TimeKind::Running, settings));
    }
}
BENCHMARK(BM_EventsOfADay)->Unit(benchmark::kMillisecond);

void BM_WriteAssOfADay(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"TS_001.ass"_s);
    // Built once before the loop, which leaves only the styling and writing of the file in the
    // measured time.
    const TimeEventList list = build_time_events(start, day_s, TimeKind::Running, TextOptions{});
    for (auto _ : state)
        build_ass_timeline(path, 1920, 1080, bench_style(), list.events);
}
BENCHMARK(BM_WriteAssOfADay)->Unit(benchmark::kMillisecond);

void BM_AssBytesOfADay(benchmark::State& state) {
    // Like the benchmark above but with no path: the script is made in memory and dropped.
    const TimeEventList list = build_time_events(start, day_s, TimeKind::Running, TextOptions{});
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ass_timeline_bytes(1920, 1080, bench_style(), list.events, Platform::Other));
}
BENCHMARK(BM_AssBytesOfADay)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
