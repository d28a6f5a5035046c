/*
 * Checks how a frame is scaled and centred on a canvas, how a redraw combines it with a stamp
 * layer, and how the finished canvas looks with a picture, a message or nothing. Input frames and
 * layers are computed, so no video file is read. The renderer tests compare each redraw with a
 * plain reference: layer put on the whole frame, then the whole frame resized. One renderer serves
 * all the redraws of a test, so whatever it keeps from one redraw is put to use in the next. The
 * canvas tests hand over the frame and the settings as callables, which lets them also supply a
 * missing frame or an exception.
 */
#include "fonts/font_family.h"
#include "preview/colour.h"
#include "preview/preview_canvas.h"
#include "preview/preview_render.h"

#include "preview/known_font.h"

#include <random>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// The mapping lists the scale, the left and top offsets of the picture on the canvas, then the
// frame's width and height.
struct FitCase {
    QSize frame, canvas;
    DisplayMapping mapping;
    QSize displayed;
    // GoogleTest finds this by argument-dependent lookup and prints a case as, for example,
    // 1920x1080_in_800x600 instead of raw bytes.
    friend void PrintTo(const FitCase& c, std::ostream* os) {
        *os << c.frame.width() << "x" << c.frame.height() << "_in_" << c.canvas.width() << "x"
            << c.canvas.height();
    }
};

class FitToCanvas : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitToCanvas, ScalesAndCentres) {
    const FitCase& c = GetParam();
    const CanvasFit fit = fit_to_canvas(c.frame, c.canvas);
    EXPECT_EQ(fit.mapping, c.mapping);
    EXPECT_EQ(fit.displayed, c.displayed);
}

// The smaller of the two ratios wins and fractions are dropped: 1080x1920 in 800x600 gives 600 /
// 1920 = 0.3125, a width of 337.5 cut to 337, and a left offset of (800 - 337) / 2 = 231.5 cut to
// 231. The last case has one spare column, which halves to an offset of 0.
INSTANTIATE_TEST_SUITE_P(
    Frames, FitToCanvas,
    ::testing::Values(
        FitCase{{1920, 1080}, {800, 600}, {800.0 / 1920, 0, 75, 1920, 1080}, {800, 450}},
        FitCase{{1080, 1920}, {800, 600}, {0.3125, 231, 0, 1080, 1920}, {337, 600}},
        FitCase{{640, 480}, {800, 600}, {1.25, 0, 0, 640, 480}, {800, 600}},
        FitCase{{100, 100}, {11, 10}, {0.1, 0, 0, 100, 100}, {10, 10}}));

TEST(FitToCanvasFailure, AFrameThatShrinksToNothingFails) {
    // The scale is 800 / 5000 = 0.16, so the height of 4 becomes 0.64 and is cut to 0 rows.
    EXPECT_THROW(fit_to_canvas({5000, 4}, {800, 600}), PreviewError);
    EXPECT_THROW(fit_to_canvas({0, 0}, {800, 600}), PreviewError);
}

JobSettings stamp_settings() {
    JobSettings s;
    s.var_start = u"2024-05-13 08:30:00"_s;
    s.var_fmt = u"%H:%M:%S"_s;
    s.var_weekday = false;
    return s;
}

QImage noisy_frame(int w, int h) {
    // The fixed seed makes two calls of the same size return equal images, which the check for an
    // unchanged frame relies on.
    std::mt19937 random(5);
    QImage image = new_rgba_image(w, h);
    for (int y = 0; y < h; ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < w; ++x, p += 4) {
            p[0] = static_cast<uchar>((x * 3 + (random() & 15)) & 0xFF);
            p[1] = static_cast<uchar>((y * 5 + (random() & 31)) & 0xFF);
            p[2] = static_cast<uchar>(random() & 0xFF);
            p[3] = 255;
        }
    }
    return image;
}

// A layer with every alpha from clear to opaque, as a drawn stamp has at its edges.
StampLayer layer_at(int x, int y, QSize size = QSize(120, 30)) {
    QImage pixels = new_rgba_image(size.width(), size.height());
    for (int row = 0; row < size.height(); ++row) {
        uchar* p = pixels.scanLine(row);
        for (int column = 0; column < size.width(); ++column, p += 4) {
            p[0] = 255;
            p[1] = static_cast<uchar>(row * 8);
            p[2] = 0;
            // The alpha rises by 7 per column and 3 per row and wraps at 256, so neighbouring
            // pixels differ both ways.
            p[3] = static_cast<uchar>((column * 7 + row * 3) % 256);
        }
    }
    return {pixels, QPoint(x, y)};
}

TEST(PreviewRenderer, EachRedrawEqualsPuttingTheLayerOnAndResizingTheWholeFrame) {
    const QImage frame = noisy_frame(640, 360);
    PreviewRenderer renderer;
    std::vector<std::pair<StampLayer, QSize>> steps;
    // The places cover a small move, a far jump, a layer over the left and top edges, one over the
    // right and bottom edges (600 + 120 > 640, 340 + 30 > 360), and one wholly outside the frame.
    for (const QPoint at : {QPoint(50, 50), QPoint(53, 51), QPoint(300, 200), QPoint(-40, -10),
                            QPoint(600, 340), QPoint(5000, 10)})
        steps.emplace_back(layer_at(at.x(), at.y()), QSize(300, 200));
    steps.emplace_back(layer_at(100, 120, QSize(3, 90)), QSize(300, 200));
    steps.emplace_back(StampLayer{}, QSize(300, 200));      // nothing drawn
    steps.emplace_back(layer_at(60, 70), QSize(1000, 700)); // enlarged
    steps.emplace_back(layer_at(61, 70), QSize(1000, 700));
    // Same layer as the step before on a smaller canvas, so only the change of size can tell the
    // renderer that its last picture no longer fits.
    steps.emplace_back(layer_at(61, 70), QSize(300, 200));

    for (const auto& [layer, canvas] : steps) {
        const QPoint at = layer.origin;
        const std::optional<PreviewFrame> shown =
            renderer.render_layer(frame, layer, at.x() + 1, at.y() + 2, canvas);
        ASSERT_TRUE(shown);
        const CanvasFit fit = fit_to_canvas(frame.size(), canvas);
        EXPECT_EQ(shown->mapping, fit.mapping);
        EXPECT_EQ(shown->label, coordinate_label(at.x() + 1, at.y() + 2));
        QImage whole = frame.copy();
        composite_layer(whole, layer);
        // No tolerance is allowed. Lanczos mixes in neighbouring source pixels, so the layer also
        // changes displayed pixels just outside its own scaled edges, and a partial redraw has to
        // include them.
        EXPECT_TRUE(shown->displayed == resample(whole, fit.displayed, ResampleFilter::Lanczos3))
            << "layer at " << at.x() << "," << at.y() << " on " << canvas.width();
    }
    // The cached frame itself is never drawn on.
    EXPECT_EQ(frame, noisy_frame(640, 360));
}

TEST(PreviewRenderer, ASmallCanvasShowsNothing) {
    PreviewRenderer renderer;
    const QImage frame = noisy_frame(64, 36);
    const StampLayer layer = layer_at(1, 1);
    EXPECT_FALSE(renderer.render_layer(frame, layer, 1, 1, QSize(9, 600)));
    EXPECT_FALSE(renderer.render_layer(frame, layer, 1, 1, QSize(600, 9)));
    // The limit of 10 applies to the canvas, not to the picture: 64x36 is shown here only 10x5
    // pixels large.
    EXPECT_TRUE(renderer.render_layer(frame, layer, 1, 1, QSize(10, 10)));
}

Rgba at(const QImage& image, int x, int y) {
    // Expects four bytes per pixel in RGBA order and does no bounds check, so x and y must lie
    // inside the image.
    const uchar* p = image.constScanLine(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The settings as the window hands them to a redraw: read when the redraw runs.
std::function<PreviewStamp()> reading(const JobSettings& settings) {
    // Captured by value, because some callers pass a temporary that is gone before the redraw
    // runs.
    return [settings] { return read_preview_stamp(settings); };
}

TEST(PreviewCanvas, ShowsTheFrameCentredWithTheLabelAtTheCorner) {
    PreviewRenderer renderer;
    OutputStampPainter painter(font_family_name);
    const Font font = korvel::test::known_font(13);
    JobSettings s = stamp_settings();
    const QImage frame = noisy_frame(320, 180);
    const PreviewOutcome outcome = render_output_preview_canvas(
        renderer, painter, [&] { return std::optional<QImage>(frame); }, reading(s), {},
        QSize(400, 300), font);
    ASSERT_TRUE(outcome.mapping);
    EXPECT_TRUE(outcome.failure.isEmpty());
    // The picture is 400x225, and (300 - 225) / 2 = 37.5 is cut to 37. It fills rows 37 to 261, so
    // row 262 is background again.
    EXPECT_EQ(*outcome.mapping, (DisplayMapping{1.25, 0, 37, 320, 180}));
    EXPECT_EQ(outcome.canvas.size(), QSize(400, 300));
    const Rgba background{0x20, 0x20, 0x20, 255};
    EXPECT_EQ(at(outcome.canvas, 5, 10), background);
    EXPECT_EQ(at(outcome.canvas, 5, 37 + 225), background);
    EXPECT_NE(at(outcome.canvas, 5, 37 + 224), background);
    // The label ends 10 pixels from the right and bottom edges.
    const TextBox box = font.bbox(coordinate_label(50, 50));
    bool label_ink = false;
    for (int y = 300 - 10 - box.height(); y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const bool ink = at(outcome.canvas, x, y).r > 0x60;
            // Only rows below the picture count, as the frame's own noise can be just as bright in
            // red.
            if (y >= 37 + 225 && ink) {
                label_ink = true;
                EXPECT_LT(x, 390);
                EXPECT_GE(x, 390 - box.width());
                EXPECT_LT(y, 290);
            }
        }
    EXPECT_TRUE(label_ink);
}

TEST(PreviewCanvas, PaintsFailuresAndNothingForASmallCanvasOrNoFile) {
    PreviewRenderer renderer;
    OutputStampPainter painter(font_family_name);
    const Font font = korvel::test::known_font(13);
    JobSettings s = stamp_settings();
    // This one value makes the redraw fail, although the frame itself is available.
    s.var_time_x = -1;
    const QImage frame = noisy_frame(32, 18);
    const auto first = [&] { return std::optional<QImage>(frame); };
    const PreviewOutcome failed =
        render_output_preview_canvas(renderer, painter, first, reading(s), {}, {300, 200}, font);
    EXPECT_FALSE(failed.mapping);
    EXPECT_FALSE(failed.failure.isEmpty());
    // The expected canvas is built from the reported failure, so the test does not fix the wording
    // of the error.
    EXPECT_EQ(failed.canvas, paint_canvas_message({300, 200}, preview_failure_text(failed.failure),
                                                  u"#FF6666"_s, font));
    EXPECT_EQ(preview_failure_text(u"x"_s), u"预览失败：x"_s);

    // An exception from the frame source must not escape: its text becomes the failure, without
    // the prefix that is added for painting.
    const PreviewOutcome ffmpeg_failed = render_output_preview_canvas(
        renderer, painter,
        []() -> std::optional<QImage> { throw std::runtime_error("ffmpeg 执行失败"); },
        reading(stamp_settings()), {}, {300, 200}, font);
    EXPECT_EQ(ffmpeg_failed.failure, u"ffmpeg 执行失败"_s);

    // A canvas under 10 pixels wide is no failure: it stays empty and carries no message.
    const PreviewOutcome narrow = render_output_preview_canvas(
        renderer, painter, first, reading(stamp_settings()), {}, {9, 200}, font);
    EXPECT_FALSE(narrow.mapping);
    EXPECT_TRUE(narrow.failure.isEmpty());
    EXPECT_EQ(narrow.canvas, paint_canvas_empty({9, 200}));

    const PreviewOutcome none = render_output_preview_canvas(
        renderer, painter, [] { return std::optional<QImage>(); }, reading(stamp_settings()), {},
        {50, 40}, font);
    EXPECT_EQ(none.canvas, paint_canvas_empty({50, 40}));
}

TEST(PreviewCanvas, CentresAMessageByItsBoxOnTheAscenderLine) {
    const Font font = korvel::test::known_font(40);
    const QSize canvas(300, 160);
    const QImage image = paint_canvas_message(canvas, u"H"_s, u"#FF0000"_s, font);
    const TextBox box = font.bbox(u"H"_s);
    // The text's anchor: its left end on the ascender line.
    const int x0 = canvas.width() / 2 - box.left - box.width() / 2;
    const int y0 = canvas.height() / 2 - box.top - box.height() / 2;
    const Rgba background{0x20, 0x20, 0x20, 255};
    QRect ink;
    bool full = false;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const Rgba p = at(image, x, y);
            if (p == background)
                continue;
            ink |= QRect(x, y, 1, 1);
            // Edge pixels blend with the background, so the pure colour is asked of at least one
            // pixel, not of all.
            full = full || p == Rgba{255, 0, 0, 255};
            EXPECT_EQ(p.a, 255);
        }
    // "H" has ink from its box's top down to the baseline, within its advance.
    EXPECT_EQ(ink.top(), y0 + box.top);
    // QRect::bottom() is the last row inside the box, hence the + 1 to reach the baseline.
    EXPECT_EQ(ink.bottom() + 1, y0 + font.ascent()) << "baseline";
    EXPECT_GE(ink.left(), x0);
    EXPECT_LE(ink.right() + 1, x0 + box.right);
    EXPECT_TRUE(full) << "fully covered pixels take the colour";
}

} // namespace
