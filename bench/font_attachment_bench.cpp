// What the font attachment costs an output: the subset of the CJK font for one minute's stamp.
#include "subtitle/font_attachment.h"
#include "subtitle/video_subtitle.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

const QString cjk_font = u"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"_s;

// A minute across midnight with the weekday and a custom text: both weekdays, every digit.
QByteArray minute_script(int minute = 59) {
    VideoSubtitleRequest request;
    request.start = Instant{2024, 5, 12, 23, minute, 30, 0, std::nullopt};
    request.duration_s = 60;
    request.text.custom_text = u"北门入口"_s;
    request.text.custom_after = true;
    return video_subtitle_script(request, {}, {}).bytes;
}

// A fresh run folder every time: the subset is made, not reused.
void BM_SubsetOfTheCjkFont(benchmark::State& state) {
    if (!QFileInfo(cjk_font).isFile()) {
        state.SkipWithError("needs fonts-wqy-microhei");
        return;
    }
    const QByteArray script = minute_script();
    qint64 bytes = 0;
    for (auto _ : state) {
        QTemporaryDir run;
        const AttachmentPlan plan = plan_font_attachment(cjk_font, script, run.path());
        if (!plan.attachment) {
            state.SkipWithError("no attachment");
            return;
        }
        bytes = QFileInfo(plan.attachment->path).size();
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_SubsetOfTheCjkFont)->Unit(benchmark::kMillisecond);

// The later files of a run, whose clocks differ in digits only: the first file's subset serves.
void BM_LaterFilesOfARun(benchmark::State& state) {
    if (!QFileInfo(cjk_font).isFile()) {
        state.SkipWithError("needs fonts-wqy-microhei");
        return;
    }
    QTemporaryDir run;
    std::vector<QByteArray> scripts;
    for (int minute = 0; minute < 59; ++minute)
        scripts.push_back(minute_script(minute));
    if (!plan_font_attachment(cjk_font, minute_script(), run.path()).attachment) {
        state.SkipWithError("no attachment");
        return;
    }
    std::size_t next = 0;
    for (auto _ : state) {
        const AttachmentPlan plan =
            plan_font_attachment(cjk_font, scripts[next++ % scripts.size()], run.path());
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(BM_LaterFilesOfARun)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
