/*
 * Checks the image resampler against an independent model of the same filter. The model builds the
 * weights of each axis in doubles, and the parameterised test lets the real result differ from it
 * by one step per channel. The other tests compare exact pixels for flat, same-size and partly
 * computed images, and cover transparency, nearest-pixel enlargement and refused sizes.
 */
#include "render/resample.h"

#include "support/test_support.h"

#include <cmath>
#include <numbers>
#include <random>

using namespace korvel;

namespace {

// The seed alone decides the bytes, so each run sees the same image. Alpha is held at 255 and only
// the colours vary.
QImage noise(int w, int h, unsigned seed) {
    std::mt19937 random(seed);
    QImage image = new_rgba_image(w, h);
    for (int y = 0; y < h; ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < w * 4; ++x)
            p[x] = (x % 4 == 3) ? 255 : static_cast<uchar>(random() & 0xFF);
    }
    return image;
}

double lanczos(double x) {
    const auto sinc = [](double v) {
        // At 0 the quotient would be 0/0, so the limit 1 is given; a source pixel exactly on the
        // centre gets there, as in the 50 to 50 case.
        return v == 0 ? 1.0 : std::sin(std::numbers::pi * v) / (std::numbers::pi * v);
    };
    return std::fabs(x) < 3 ? sinc(x) * sinc(x / 3) : 0.0;
}

// One output sample of a separable Lanczos-3 resize, in real arithmetic: the kernel centred on
// the output pixel's centre, stretched by the reduction factor, clipped to the image and
// normalised.
std::vector<std::pair<int, double>> taps(int src, int dst, int i) {
    const double scale = static_cast<double>(src) / dst;
    const double stretch = std::max(1.0, scale);
    // From 96 to 40 pixels the scale is 2.4: output 0 is centred at 1.2 and reaches 3 * 2.4 = 7.2
    // source pixels each way, which the left edge cuts to inputs 0 to 7.
    const double centre = (i + 0.5) * scale;
    std::vector<std::pair<int, double>> out;
    double sum = 0;
    for (int j = 0; j < src; ++j) {
        const double w = lanczos((j + 0.5 - centre) / stretch);
        if (w != 0) {
            out.emplace_back(j, w);
            sum += w;
        }
    }
    // A kernel cut at the border no longer sums to 1; without this division the edges would change
    // brightness.
    for (auto& t : out)
        t.second /= sum;
    return out;
}

struct SizeCase {
    int sw, sh, dw, dh;
    friend void PrintTo(const SizeCase& c, std::ostream* os) {
        *os << c.sw << "x" << c.sh << "_to_" << c.dw << "x" << c.dh;
    }
};

class Lanczos : public ::testing::TestWithParam<SizeCase> {};

TEST_P(Lanczos, MatchesTheFilterInRealArithmetic) {
    const SizeCase& c = GetParam();
    const QImage src = noise(c.sw, c.sh, 7);
    const QImage out = resample(src, QSize(c.dw, c.dh), ResampleFilter::Lanczos3);
    ASSERT_EQ(out.size(), QSize(c.dw, c.dh));
    int worst = 0;
    for (int y = 0; y < c.dh; ++y) {
        const auto ty = taps(c.sh, c.dh, y);
        for (int x = 0; x < c.dw; ++x) {
            const auto tx = taps(c.sw, c.dw, x);
            for (int ch = 0; ch < 4; ++ch) {
                double v = 0;
                for (const auto& [sx, wx] : tx) {
                    // The real filter rounds between the passes, as the fixed-point one does.
                    double column = 0;
                    for (const auto& [sy, wy] : ty)
                        column += wy * src.constScanLine(sy)[sx * 4 + ch];
                    v += wx * std::clamp(std::round(column), 0.0, 255.0);
                }
                const int expected = static_cast<int>(std::clamp(std::round(v), 0.0, 255.0));
                worst = std::max(worst, std::abs(expected - out.constScanLine(y)[x * 4 + ch]));
            }
        }
    }
    // Rounded fixed-point weights can tip a value near a half to its neighbour, hence the one
    // step.
    EXPECT_LE(worst, 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Lanczos,
                         ::testing::Values(SizeCase{96, 54, 40, 22}, SizeCase{30, 20, 75, 50},
                                           SizeCase{50, 50, 50, 50}, SizeCase{7, 9, 1, 1},
                                           SizeCase{64, 8, 13, 29}));

TEST(Resample, SameSizeAndFlatImagesComeBackUnchanged) {
    const QImage src = noise(33, 17, 3);
    EXPECT_EQ(resample(src, src.size(), ResampleFilter::Lanczos3), src);
    QImage flat = new_rgba_image(40, 30);
    flat.fill(QColor(12, 200, 99));
    QImage expected = new_rgba_image(17, 61);
    expected.fill(QColor(12, 200, 99));
    // 40x30 to 17x61 shrinks one axis and stretches the other; weights that did not add up to
    // exactly one would shift the colour.
    EXPECT_EQ(resample(flat, expected.size(), ResampleFilter::Lanczos3), expected);
    EXPECT_EQ(resample(flat, expected.size(), ResampleFilter::Bilinear), expected);
}

TEST(Resample, APartComputedAloneEqualsTheWholeResize) {
    const QImage src = noise(120, 80, 11);
    const ResampleAxis ax(120, 50, ResampleFilter::Lanczos3);
    const ResampleAxis ay(80, 33, ResampleFilter::Lanczos3);
    const QImage whole = resample(src, QSize(50, 33), ResampleFilter::Lanczos3);
    const QRect part(7, 12, 20, 9);
    // QRect::right() is the last column inside, here 26, so adding 1 gives the half-open range 7
    // to 27.
    const auto [sx0, sx1] = ax.inputs_of(part.left(), part.right() + 1);
    const auto [sy0, sy1] = ay.inputs_of(part.top(), part.bottom() + 1);
    const QRect source(sx0, sy0, sx1 - sx0, sy1 - sy0);
    const QImage block = src.copy(source);
    QImage out = new_rgba_image(50, 33);
    // The block holds only the source pixels the part needs; `source` tells where it lies in the
    // full image, so the axes keep their full-size coordinates.
    resample_rect({block.constBits(), block.bytesPerLine(), source}, ax, ay, part, out);
    EXPECT_EQ(out.copy(part), whole.copy(part));
    // And the outputs touching a source run are those whose windows reach it.
    const auto [lo, hi] = ax.outputs_touching(60, 61);
    for (int i = 0; i < 50; ++i) {
        const bool reaches = ax.first(i) <= 60 && 60 < ax.first(i) + ax.count(i);
        EXPECT_EQ(reaches, i >= lo && i < hi) << i;
    }
}

TEST(Resample, TransparentPixelsLendNoColourAndNearestRepeatsPixels) {
    QImage src = new_rgba_image(4, 1);
    src.setPixelColor(0, 0, QColor(255, 0, 0, 255));
    src.setPixelColor(1, 0, QColor(0, 255, 0, 0)); // invisible green
    // A plain average of the colours would mix the hidden green into the left pixel.
    const QImage half = resample_premultiplied(src, QSize(2, 1), ResampleFilter::Bilinear);
    const QColor left = half.pixelColor(0, 0);
    EXPECT_EQ(left.green(), 0);
    EXPECT_EQ(left.red(), 255);
    EXPECT_GT(left.alpha(), 0);

    QImage row = new_rgba_image(3, 1);
    for (int x = 0; x < 3; ++x)
        row.setPixelColor(x, 0, QColor(x * 100, 0, 0));
    const QImage wide = resize_nearest(row, QSize(9, 2));
    for (int x = 0; x < 9; ++x)
        EXPECT_EQ(wide.pixelColor(x, 1).red(), (x / 3) * 100) << x;
}

TEST(Resample, RefusesImpossibleSizes) {
    EXPECT_THROW(new_rgba_image(0, 10), ImageSizeError);
    // This would take 10^10 pixels of 4 bytes, 40 GB.
    EXPECT_THROW(new_rgba_image(100000, 100000), ImageSizeError);
}

} // namespace
