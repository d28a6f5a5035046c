/*
 * Checks how a stamp layer is put over a video frame, by filling small images with one colour
 * each, compositing them and reading single pixels back. The parameterised test covers the blend
 * arithmetic on one pixel, the other test the clipping at the frame's edges.
 */
#include "render/stamp_layer.h"

#include "render/resample.h"

#include "support/test_support.h"

using namespace korvel;

namespace {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

QImage filled(QSize size, const Rgba& c) {
    QImage image = new_rgba_image(size.width(), size.height());
    image.fill(QColor(c.r, c.g, c.b, c.a));
    return image;
}

// Reads the four bytes as stored, with no conversion by QImage in between; colours here are not
// multiplied by their alpha.
Rgba pixel(const QImage& image, int x, int y) {
    const uchar* p = image.constScanLine(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// One layer pixel put over one frame pixel.
struct BlendCase {
    const char* label;
    Rgba frame, layer, expected;
    friend void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.label; }
};

class CompositeLayer : public ::testing::TestWithParam<BlendCase> {};

TEST_P(CompositeLayer, PutsTheLayerOverTheFrame) {
    const BlendCase& c = GetParam();
    QImage frame = filled({3, 3}, c.frame);
    composite_layer(frame, {filled({1, 1}, c.layer), QPoint(1, 1)});
    EXPECT_EQ(pixel(frame, 1, 1), c.expected);
    EXPECT_EQ(pixel(frame, 0, 0), c.frame) << "outside the layer";
}

// In half_over_half the result's alpha is 128 + 128 * 127 / 255 = 191.75, so 192. Red is 255 * 128
// / 191.75 = 170, and blue gets the remaining share, 85.
INSTANTIATE_TEST_SUITE_P(
    Pixels, CompositeLayer,
    ::testing::Values(
        BlendCase{"opaque_replaces", {0, 0, 255, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}},
        BlendCase{"transparent_keeps", {0, 0, 255, 255}, {255, 0, 0, 0}, {0, 0, 255, 255}},
        BlendCase{"half_mixes", {0, 0, 255, 255}, {255, 0, 0, 128}, {128, 0, 127, 255}},
        BlendCase{
            "over_transparent_takes_the_colour", {0, 0, 0, 0}, {255, 0, 0, 128}, {255, 0, 0, 128}},
        BlendCase{"half_over_half", {0, 0, 255, 128}, {255, 0, 0, 128}, {170, 0, 85, 192}}));

TEST(CompositeLayerEdges, ClipsAtTheFrameAndIgnoresAnEmptyLayer) {
    const Rgba blue{0, 0, 255, 255};
    const Rgba red{255, 0, 0, 255};
    QImage frame = filled({6, 4}, blue);
    // At (-2, -1) only the layer's columns 2 to 3 and rows 1 to 3 fall on the frame; at (5, 3) a
    // single pixel does.
    composite_layer(frame, {filled({4, 4}, red), QPoint(-2, -1)});
    composite_layer(frame, {filled({4, 4}, red), QPoint(5, 3)});
    composite_layer(frame, {QImage(), QPoint(0, 0)});
    EXPECT_EQ(frame.size(), QSize(6, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool covered = (x < 2 && y < 3) || (x == 5 && y == 3);
            EXPECT_EQ(pixel(frame, x, y), covered ? red : blue) << x << "," << y;
        }
}

} // namespace
