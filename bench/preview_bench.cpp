// One preview redraw of a first frame onto an 800x600 canvas with the default stamp, as a drag
// repeats it, and the whole-frame Lanczos resize of this program against libswscale's.
#include "fonts/font_catalogue.h"
#include "fonts/font_family.h"
#include "fonts/font_folders.h"
#include "preview/preview_canvas.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#ifdef KORVEL_BENCH_SWSCALE
extern "C" {
#include <libswscale/swscale.h>
}
#endif

#include <random>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

const QSize CANVAS(800, 600);

QImage camera_frame(int width = 1920, int height = 1080) {
    std::mt19937 random(1);
    QImage image = new_rgba_image(width, height);
    for (int y = 0; y < image.height(); ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            p[0] = static_cast<uchar>((x / 8 + (random() & 15)) & 0xFF);
            p[1] = static_cast<uchar>((y / 5 + (random() & 15)) & 0xFF);
            p[2] = static_cast<uchar>(((x + y) / 12) & 0xFF);
            p[3] = 255;
        }
    }
    return image;
}

// One redraw of the window's canvas during a drag, as the program makes it: the stamp moved by a
// few pixels, drawn by libass as the output draws it, the changed part of the fitted frame, the
// canvas with its label.
void output_drag_redraw(benchmark::State& state) {
    const QImage frame =
        camera_frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    JobSettings settings;
    settings.var_start = u"2024-05-13 08:30:00"_s;
    PreviewStamp stamp = read_preview_stamp(settings);
    const FontCatalogue fonts = scan_fonts_dir(system_font_folders(current_program_location()));
    PreviewRenderer renderer;
    OutputStampPainter painter(font_family_name);
    const Font font = canvas_font();
    const auto redraw = [&] {
        return render_output_preview_canvas(
            renderer, painter, [&] { return std::optional<QImage>(frame); }, [&] { return stamp; },
            fonts.all, CANVAS, font);
    };
    if (!redraw().failure.isEmpty()) // the frame is fitted once, as after opening
        state.SkipWithError("the redraw failed");
    int step = 0;
    for (auto _ : state) {
        stamp.style.x_px = 50 + (step++ % 8) * 3;
        benchmark::DoNotOptimize(redraw());
    }
}

void BM_LanczosFitWholeFrame(benchmark::State& state) {
    const QImage frame = camera_frame();
    for (auto _ : state)
        benchmark::DoNotOptimize(resample(frame, QSize(800, 450), ResampleFilter::Lanczos3));
}

#ifdef KORVEL_BENCH_SWSCALE
void BM_SwscaleLanczosFitWholeFrame(benchmark::State& state) {
    const QImage frame = camera_frame();
    QImage out = new_rgba_image(800, 450);
    SwsContext* context = sws_getContext(1920, 1080, AV_PIX_FMT_RGBA, 800, 450, AV_PIX_FMT_RGBA,
                                         SWS_LANCZOS, nullptr, nullptr, nullptr);
    const uint8_t* src[4] = {frame.constBits(), nullptr, nullptr, nullptr};
    const int src_stride[4] = {static_cast<int>(frame.bytesPerLine()), 0, 0, 0};
    uint8_t* dst[4] = {out.bits(), nullptr, nullptr, nullptr};
    const int dst_stride[4] = {static_cast<int>(out.bytesPerLine()), 0, 0, 0};
    for (auto _ : state)
        benchmark::DoNotOptimize(sws_scale(context, src, src_stride, 0, 1080, dst, dst_stride));
    sws_freeContext(context);
}
BENCHMARK(BM_SwscaleLanczosFitWholeFrame)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(output_drag_redraw)
    ->Name("BM_OutputStampDragRedraw")
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LanczosFitWholeFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv); // the font folders beside the program
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
