#include "fonts/font_family.h"
#include "preview/preview_canvas.h"
#include "preview/preview_render.h"

#include "preview/known_font.h"
#include "timetext/stamp_text.h"

#include <random>

using namespace Qt::StringLiterals;
using namespace korvel;
using korvel::test::known_font_path;
using korvel::test::no_font_sources;

namespace {

struct FitCase {
    QSize frame, canvas;
    DisplayMapping mapping;
    QSize displayed;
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

INSTANTIATE_TEST_SUITE_P(
    Frames, FitToCanvas,
    ::testing::Values(
        FitCase{{1920, 1080}, {800, 600}, {800.0 / 1920, 0, 75, 1920, 1080}, {800, 450}},
        FitCase{{1080, 1920}, {800, 600}, {0.3125, 231, 0, 1080, 1920}, {337, 600}},
        FitCase{{640, 480}, {800, 600}, {1.25, 0, 0, 640, 480}, {800, 600}},
        FitCase{{100, 100}, {11, 10}, {0.1, 0, 0, 100, 100}, {10, 10}}));

TEST(FitToCanvasFailure, AFrameThatShrinksToNothingFails) {
    EXPECT_THROW(fit_to_canvas({5000, 4}, {800, 600}), PreviewError);
    EXPECT_THROW(fit_to_canvas({0, 0}, {800, 600}), PreviewError);
}

JobSettings stamp_settings() {
    JobSettings s;
    s.var_start = u"2024-05-13 08:30:00"_s;
    s.var_fmt = u"%H:%M:%S"_s;
    s.var_weekday = u"0"_s;
    return s;
}

struct SpecCase {
    const char* label;
    std::function<void(JobSettings&)> change;
    std::function<void(StampSpec&)> expect; // applied to the spec of the unchanged settings
    friend void PrintTo(const SpecCase& c, std::ostream* os) { *os << c.label; }
};

class PreviewStampSpec : public ::testing::TestWithParam<SpecCase> {};

TEST_P(PreviewStampSpec, ReadsTheSettingsAsThePreviewDraws) {
    const FontChoices offered{{u"系统默认"_s, QString()}, {u"msyh"_s, u"/f/msyh.ttc"_s}};
    const Instant noon{2000, 1, 2, 12, 0, 0, 0, std::nullopt};
    StampSpec expected = preview_stamp_spec(read_preview_stamp(stamp_settings()), offered, noon);
    GetParam().expect(expected);
    JobSettings changed = stamp_settings();
    GetParam().change(changed);
    EXPECT_EQ(preview_stamp_spec(read_preview_stamp(changed), offered, noon), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PreviewStampSpec,
    ::testing::Values(
        SpecCase{"defaults", [](JobSettings&) {},
                 [](StampSpec& s) {
                     s = StampSpec{u"08:30:00"_s,
                                   QString(),
                                   32,
                                   {255, 255, 255, 255},
                                   {0, 0, 0, 255},
                                   2,
                                   0,
                                   false,
                                   2,
                                   50,
                                   50};
                 }},
        SpecCase{"half_opacity_rounds_to_even",
                 [](JobSettings& j) { j.var_time_opacity = u"0.5"_s; },
                 [](StampSpec& s) { s.fill.a = 128; }},
        SpecCase{"colours_are_trimmed_and_bad_ones_white",
                 [](JobSettings& j) {
                     j.var_time_color = u" #102030 "_s;
                     j.var_time_outline = u"navy"_s;
                 },
                 [](StampSpec& s) {
                     s.fill = {16, 32, 48, 255};
                     s.outline = {255, 255, 255, 255};
                 }},
        SpecCase{"spacing_off_draws_without_spacing",
                 [](JobSettings& j) { j.var_time_spacing = u"12"_s; }, [](StampSpec&) {}},
        SpecCase{"spacing_on",
                 [](JobSettings& j) {
                     j.var_time_spacing = u"12"_s;
                     j.var_time_spacing_en = u"1"_s;
                 },
                 [](StampSpec& s) { s.spacing = 12; }},
        SpecCase{"pixelation_strength_one_draws_plainly",
                 [](JobSettings& j) {
                     j.var_jagged = u"1"_s;
                     j.var_jagged_strength = u"1"_s;
                 },
                 [](StampSpec& s) { s.strength = 1; }},
        SpecCase{"pixelation_on",
                 [](JobSettings& j) {
                     j.var_jagged = u"1"_s;
                     j.var_jagged_strength = u"5"_s;
                 },
                 [](StampSpec& s) {
                     s.jagged = true;
                     s.strength = 5;
                 }},
        SpecCase{"scale_is_not_applied", [](JobSettings& j) { j.var_time_scale = u"2.0"_s; },
                 [](StampSpec&) {}},
        SpecCase{"unreadable_start_uses_now", [](JobSettings& j) { j.var_start = u"soon"_s; },
                 [](StampSpec& s) { s.text = u"12:00:00"_s; }},
        SpecCase{"font_from_the_list_on_offer",
                 [](JobSettings& j) {
                     j.var_time_font = u"msyh"_s;
                     j.var_time_size = u"48"_s;
                 },
                 [](StampSpec& s) {
                     s.font_path = u"/f/msyh.ttc"_s;
                     s.font_size = 48;
                 }},
        SpecCase{"unlisted_font_is_passed_on",
                 [](JobSettings& j) { j.var_time_font = u"MyFont"_s; },
                 [](StampSpec& s) { s.font_path = u"MyFont"_s; }},
        SpecCase{"position",
                 [](JobSettings& j) {
                     j.var_time_x = u"-7"_s;
                     j.var_time_y = u"1080"_s;
                 },
                 [](StampSpec& s) {
                     s.x = -7;
                     s.y = 1080;
                 }}));

TEST(PreviewStampSpecFailure, ANumberSettingThatIsNoNumberFails) {
    JobSettings s = stamp_settings();
    s.var_time_size = u"big"_s;
    EXPECT_THROW(preview_stamp_spec(read_preview_stamp(s), {}), SettingReadError);
}

QImage noisy_frame(int w, int h) {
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

StampSpec spec_at(int x, int y) {
    StampSpec s;
    s.text = u"2024-05-13 08:30:00"_s;
    s.font_path = known_font_path();
    s.font_size = 28;
    s.fill = {255, 240, 0, 200};
    s.x = x;
    s.y = y;
    return s;
}

TEST(PreviewRenderer, EachRedrawEqualsDrawingAndResizingTheWholeFrame) {
    const QImage frame = noisy_frame(640, 360);
    PreviewRenderer renderer(no_font_sources());
    std::vector<std::pair<StampSpec, QSize>> steps;
    for (const QPoint at : {QPoint(50, 50), QPoint(53, 51), QPoint(300, 200), QPoint(-40, -10),
                            QPoint(600, 340), QPoint(5000, 10)})
        steps.emplace_back(spec_at(at.x(), at.y()), QSize(300, 200));
    StampSpec jagged = spec_at(100, 120);
    jagged.jagged = true;
    jagged.strength = 3;
    steps.emplace_back(jagged, QSize(300, 200));
    StampSpec spaced = spec_at(20, 300);
    spaced.spacing = 6;
    spaced.outline_width = 0;
    steps.emplace_back(spaced, QSize(300, 200));
    steps.emplace_back(spec_at(60, 70), QSize(1000, 700)); // enlarged
    steps.emplace_back(spec_at(61, 70), QSize(1000, 700));
    steps.emplace_back(spec_at(61, 70), QSize(300, 200));

    const Font font = korvel::test::known_font(28);
    for (const auto& [stamp, canvas] : steps) {
        const std::optional<PreviewFrame> shown = renderer.render(frame, stamp, canvas);
        ASSERT_TRUE(shown);
        const CanvasFit fit = fit_to_canvas(frame.size(), canvas);
        EXPECT_EQ(shown->mapping, fit.mapping);
        EXPECT_EQ(shown->label, coordinate_label(stamp.x, stamp.y));
        EXPECT_TRUE(shown->displayed == draw_and_fit(frame, stamp, font, fit.displayed))
            << "stamp at " << stamp.x << "," << stamp.y << " on " << canvas.width();
    }
    // The cached frame itself is never drawn on.
    EXPECT_EQ(frame, noisy_frame(640, 360));
}

TEST(PreviewRenderer, ASmallCanvasShowsNothing) {
    PreviewRenderer renderer(no_font_sources());
    const QImage frame = noisy_frame(64, 36);
    EXPECT_FALSE(renderer.render(frame, spec_at(1, 1), QSize(9, 600)));
    EXPECT_FALSE(renderer.render(frame, spec_at(1, 1), QSize(600, 9)));
    EXPECT_TRUE(renderer.render(frame, spec_at(1, 1), QSize(10, 10)));
}

TEST(PreviewRenderer, KeepsTheFontWhileItsFileAndSizeStay) {
    PreviewRenderer renderer(no_font_sources());
    StampSpec stamp = spec_at(0, 0);
    const Font* first = &renderer.font_for(stamp);
    EXPECT_EQ(first->pixel_size(), 28);
    stamp.x = 40;
    EXPECT_EQ(renderer.font_for(stamp).pixel_size(), 28);
    stamp.font_size = 0;
    EXPECT_TRUE(renderer.font_for(stamp).is_builtin());
}

Rgba at(const QImage& image, int x, int y) {
    const uchar* p = image.constScanLine(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The settings as the window hands them to a redraw: read when the redraw runs.
std::function<PreviewStamp()> reading(const JobSettings& settings) {
    return [settings] { return read_preview_stamp(settings); };
}

TEST(PreviewCanvas, ShowsTheFrameCentredWithTheLabelAtTheCorner) {
    PreviewRenderer renderer(no_font_sources());
    OutputStampPainter painter(font_family_name);
    const Font font = korvel::test::known_font(13);
    JobSettings s = stamp_settings();
    const QImage frame = noisy_frame(320, 180);
    const PreviewOutcome outcome = render_output_preview_canvas(
        renderer, painter, [&] { return std::optional<QImage>(frame); }, reading(s), {},
        QSize(400, 300), font);
    ASSERT_TRUE(outcome.mapping);
    EXPECT_TRUE(outcome.failure.isEmpty());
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
    PreviewRenderer renderer(no_font_sources());
    OutputStampPainter painter(font_family_name);
    const Font font = korvel::test::known_font(13);
    JobSettings s = stamp_settings();
    s.var_time_x = u"left"_s;
    const QImage frame = noisy_frame(32, 18);
    const auto first = [&] { return std::optional<QImage>(frame); };
    const PreviewOutcome failed =
        render_output_preview_canvas(renderer, painter, first, reading(s), {}, {300, 200}, font);
    EXPECT_FALSE(failed.mapping);
    EXPECT_FALSE(failed.failure.isEmpty());
    EXPECT_EQ(failed.canvas, paint_canvas_message({300, 200}, preview_failure_text(failed.failure),
                                                  u"#FF6666"_s, font));
    EXPECT_EQ(preview_failure_text(u"x"_s), u"预览失败：x"_s);

    const PreviewOutcome ffmpeg_failed = render_output_preview_canvas(
        renderer, painter,
        []() -> std::optional<QImage> { throw std::runtime_error("ffmpeg 执行失败"); },
        reading(stamp_settings()), {}, {300, 200}, font);
    EXPECT_EQ(ffmpeg_failed.failure, u"ffmpeg 执行失败"_s);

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

} // namespace
