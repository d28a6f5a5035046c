// The stamp text of every second of a 24-hour video (86 401 texts), as the subtitle writer asks
// for it: with one composer that reads the settings once, and with the one-off call per text.
#include "timetext/stamp_text.h"

#include <benchmark/benchmark.h>

namespace {

// 24 × 3600 = 86,400 seconds, plus one: the offsets run from 0 to 86,400, so the same clock time
// on the next day is included.
constexpr int SECONDS_OF_A_DAY = 86'401;

korvel::Instant start_of_day() {
    korvel::Instant t = korvel::date_instant(2024, 5, 13);
    t.microsecond = 250'000;
    return t;
}

// The composer is built before the timed loop, so reading the settings is left out of the figures;
// one iteration is the whole day.
void compose_day(benchmark::State& state, const korvel::JobSettings& settings) {
    const korvel::StampComposer composer(korvel::read_text_options(settings));
    const korvel::Instant start = start_of_day();
    for (auto _ : state) {
        for (int i = 0; i < SECONDS_OF_A_DAY; ++i) {
            QString text = composer.text(start.plus_seconds(i));
            benchmark::DoNotOptimize(text);
        }
    }
    // Gives the report a rate in texts per second, beside the time per day.
    state.SetItemsProcessed(state.iterations() * SECONDS_OF_A_DAY);
}

void BM_ComposerDefaultSettings(benchmark::State& state) {
    compose_day(state, korvel::JobSettings{});
}

void BM_ComposerWithCustomText(benchmark::State& state) {
    korvel::JobSettings settings;
    settings.var_fmt = QStringLiteral(u"%Y年%m月%d日 %H:%M:%S.%f");
    settings.var_custom_text = QStringLiteral(u"机位 CAM-01");
    settings.var_custom_density = 3;
    compose_day(state, settings);
}

// The options are default-constructed here but read from a default JobSettings in
// BM_ComposerDefaultSettings, so the two compare like with like only while those defaults agree.
void BM_OneOffCallsDefaultSettings(benchmark::State& state) {
    const korvel::TextOptions options;
    const korvel::Instant start = start_of_day();
    for (auto _ : state) {
        for (int i = 0; i < SECONDS_OF_A_DAY; ++i) {
            QString text = korvel::build_timestamp_text(start.plus_seconds(i), options);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * SECONDS_OF_A_DAY);
}

} // namespace

// The time shown is for a whole day: 86.4 ms would mean about 1 µs per text.
BENCHMARK(BM_ComposerDefaultSettings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposerWithCustomText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneOffCallsDefaultSettings)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
