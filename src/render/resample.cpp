/*
 * Resizes RGBA8888 images with separable filters in fixed-point arithmetic, plus a
 * nearest-neighbour path of its own. A ResampleAxis works out, for one direction, which source
 * pixels feed each output pixel and with what weights; resample_rect then applies one axis
 * vertically and the other horizontally. Weights and windows depend only on the full sizes, so
 * recomputing a rectangle yields the same bytes as resizing everything. outputs_touching and
 * inputs_of translate changed source ranges into output ranges and back for such partial work.
 */
#include "render/resample.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// Fractional bits of the weights: few enough that a weight fits 16 bits, so that the products of
// bytes and weights vectorise as 16-bit multiplies.
constexpr int PRECISION = 14;
// Half a unit of the result: sums start from it so that the shift in to_byte rounds to nearest.
constexpr std::int32_t HALF = 1 << (PRECISION - 1);

// At 0 the quotient would be 0/0; its limit is 1.
double sinc(double x) {
    if (x == 0.0)
        return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

// Bilinear is a triangle of half-width 1; any other filter is a three-lobed Lanczos. The cut-offs
// must agree with support(), which sizes the windows.
double kernel(ResampleFilter filter, double x) {
    x = std::fabs(x);
    if (filter == ResampleFilter::Bilinear)
        return x < 1.0 ? 1.0 - x : 0.0;
    return x < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

double support(ResampleFilter filter) {
    return filter == ResampleFilter::Bilinear ? 1.0 : 3.0;
}

// The clamp is needed because Lanczos has negative weights, so sums can fall below 0 or rise above
// 255 near sharp edges.
std::uint8_t to_byte(std::int32_t acc) {
    return static_cast<std::uint8_t>(std::clamp(acc >> PRECISION, 0, 255));
}

} // namespace

QImage new_rgba_image(int width, int height) {
    QImage image;
    // The 64-bit product cannot overflow. The limit is 2^28 pixels, 1 GiB at four bytes each;
    // 16384×16384 just passes. A refused size and a failed allocation both leave the image null
    // and end in the same exception.
    if (width > 0 && height > 0 && static_cast<qint64>(width) * height <= (qint64(1) << 28))
        image = QImage(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        throw ImageSizeError(u"无法创建 %1×%2 像素的图像（尺寸无效或内存不足）"_s.arg(width)
                                 .arg(height)
                                 .toStdString());
    // QImage leaves new pixels uninitialised.
    image.fill(Qt::transparent);
    return image;
}

// Both sizes must be above 0.
ResampleAxis::ResampleAxis(int src_size, int dst_size, ResampleFilter filter)
    : src_size_(src_size), dst_size_(dst_size) {
    const double scale = static_cast<double>(src_size) / dst_size;
    // When shrinking, the filter widens with the scale so that every source pixel counts; when
    // enlarging, it keeps its natural width.
    const double filter_scale = std::max(scale, 1.0);
    const double reach = support(filter) * filter_scale;
    stride_ = static_cast<std::size_t>(std::ceil(reach)) * 2 + 1;
    first_.resize(static_cast<std::size_t>(dst_size));
    count_.resize(static_cast<std::size_t>(dst_size));
    weights_.assign(static_cast<std::size_t>(dst_size) * stride_, 0);
    std::vector<double> w(stride_);
    for (int i = 0; i < dst_size; ++i) {
        // Pixel centres lie at half coordinates. For 100 to 25 bilinear, scale and reach are 4:
        // output 0 has its centre at 2 and a window cut at the edge to inputs 0 to 5, while output
        // 9 has its centre at 38 and reads 34 to 41.
        const double center = (i + 0.5) * scale;
        // The window's ends round by truncating x + 0.5; lround would move them for values just
        // below a half and so change the weights.
        // NOLINTBEGIN(bugprone-incorrect-roundings)
        const int lo = std::max(static_cast<int>(center - reach + 0.5), 0);
        const int hi = std::min(static_cast<int>(center + reach + 0.5), src_size);
        // NOLINTEND(bugprone-incorrect-roundings)
        const int n = std::clamp(hi - lo, 1, static_cast<int>(stride_));
        double sum = 0.0;
        for (int k = 0; k < n; ++k) {
            w[static_cast<std::size_t>(k)] = kernel(filter, (k + lo - center + 0.5) / filter_scale);
            sum += w[static_cast<std::size_t>(k)];
        }
        std::int32_t* out = weights_.data() + static_cast<std::size_t>(i) * stride_;
        // Dividing by the sum keeps the brightness of windows cut at the image's edge. A zero sum
        // cannot be divided by, so the first pixel gets the full weight.
        if (sum == 0.0) {
            out[0] = 1 << PRECISION;
        } else {
            for (int k = 0; k < n; ++k)
                out[k] = static_cast<std::int32_t>(
                    std::lround(w[static_cast<std::size_t>(k)] / sum * (1 << PRECISION)));
        }
        first_[static_cast<std::size_t>(i)] = lo;
        count_[static_cast<std::size_t>(i)] = n;
    }
}

// Takes and returns half-open ranges. In the 100 to 25 bilinear case, inputs [40, 44) give outputs
// [9, 12): output 8 ends before 38, and output 12 starts at 46.
std::pair<int, int> ResampleAxis::outputs_touching(int lo, int hi) const {
    if (lo >= hi)
        return {0, 0};
    // Windows start and end in ascending order, so both bounds are found by bisection.
    int start = 0, stop = dst_size_;
    {
        int a = 0, b = dst_size_;
        while (a < b) {
            const int m = (a + b) / 2;
            // Finds the first output whose window ends beyond lo.
            if (first(m) + count(m) > lo)
                b = m;
            else
                a = m + 1;
        }
        start = a;
    }
    {
        int a = 0, b = dst_size_;
        while (a < b) {
            const int m = (a + b) / 2;
            // Finds the first output whose window starts at or after hi, which is one past the
            // last one touched.
            if (first(m) >= hi)
                b = m;
            else
                a = m + 1;
        }
        stop = a;
    }
    return {start, std::max(start, stop)};
}

// Since windows ascend, the first one's start and the last one's end enclose all between: outputs
// [9, 12) above need inputs [34, 50). The range must lie within the axis's outputs.
std::pair<int, int> ResampleAxis::inputs_of(int lo, int hi) const {
    if (lo >= hi)
        return {0, 0};
    return {first(lo), first(hi - 1) + count(hi - 1)};
}

// Borrows the pixels without copying, so the image must outlive the view and stay unchanged.
PixelView view_of(const QImage& image) {
    return {image.constBits(), image.bytesPerLine(), image.rect()};
}

// src may hold just a part of the source, with src.rect telling which, but it must cover every
// input the rectangle needs. out_rect and out use full output coordinates, and pixels outside the
// rectangle are left as they are.
void resample_rect(const PixelView& src, const ResampleAxis& ax, const ResampleAxis& ay,
                   const QRect& out_rect, QImage& out) {
    if (out_rect.isEmpty())
        return;
    const int x0 = out_rect.left(), x1 = out_rect.right() + 1;
    const int y0 = out_rect.top(), y1 = out_rect.bottom() + 1;
    const auto [col_lo, col_hi] = ax.inputs_of(x0, x1);
    const std::size_t mid_bytes = static_cast<std::size_t>(col_hi - col_lo) * 4;

    // Vertical pass first, over whole rows of bytes, which compilers vectorise; it leaves the
    // narrower horizontal pass, which cannot be, with fewer rows when the frame shrinks.
    std::vector<std::uint8_t> mid(static_cast<std::size_t>(y1 - y0) * mid_bytes);
    std::vector<std::int32_t> acc(mid_bytes);
    // Leads from the start of a source row to the first column the horizontal pass will read.
    const std::size_t skip = static_cast<std::size_t>(col_lo - src.rect.left()) * 4;
    for (int y = y0; y < y1; ++y) {
        std::fill(acc.begin(), acc.end(), HALF);
        const std::int32_t* w = ay.weights(y);
        for (int k = 0, n = ay.count(y); k < n; ++k) {
            const std::uint8_t* line =
                src.data + static_cast<qsizetype>(ay.first(y) + k - src.rect.top()) * src.stride +
                skip;
            const auto wk = static_cast<std::int16_t>(w[k]);
            for (std::size_t i = 0; i < mid_bytes; ++i)
                acc[i] += static_cast<std::int16_t>(line[i]) * wk;
        }
        std::uint8_t* dst = mid.data() + static_cast<std::size_t>(y - y0) * mid_bytes;
        // Rounding to bytes between the passes makes their order part of the result; partial and
        // full redraws match because both go through here.
        for (std::size_t i = 0; i < mid_bytes; ++i)
            dst[i] = to_byte(acc[i]);
    }

    // Horizontal pass over the rows of the output.
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* row = mid.data() + static_cast<std::size_t>(y - y0) * mid_bytes;
        std::uint8_t* dst = out.scanLine(y) + static_cast<std::size_t>(x0) * 4;
        for (int x = x0; x < x1; ++x, dst += 4) {
            // Never before the row's start, because col_lo is the first input of the leftmost
            // output.
            const std::uint8_t* p = row + static_cast<std::size_t>(ax.first(x) - col_lo) * 4;
            const std::int32_t* w = ax.weights(x);
            std::int32_t sum[4] = {HALF, HALF, HALF, HALF};
            for (int k = 0, n = ax.count(x); k < n; ++k, p += 4) {
                const auto wk = static_cast<std::int16_t>(w[k]);
                for (int c = 0; c < 4; ++c)
                    sum[c] += static_cast<std::int16_t>(p[c]) * wk;
            }
            for (int c = 0; c < 4; ++c)
                dst[c] = to_byte(sum[c]);
        }
    }
}

// Filters the four channels independently, so the colour of transparent pixels would bleed into
// visible ones; images with transparency go through resample_premultiplied.
QImage resample(const QImage& image, QSize size, ResampleFilter filter) {
    const QImage src = image.format() == QImage::Format_RGBA8888
                           ? image
                           : image.convertToFormat(QImage::Format_RGBA8888);
    QImage out = new_rgba_image(size.width(), size.height());
    const ResampleAxis ax(src.width(), size.width(), filter);
    const ResampleAxis ay(src.height(), size.height(), filter);
    resample_rect(view_of(src), ax, ay, out.rect(), out);
    return out;
}

QImage resample_premultiplied(const QImage& image, QSize size, ResampleFilter filter) {
    // The caller's image stays untouched: scanLine detaches the shared copy before the first
    // write.
    QImage work = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < work.height(); ++y) {
        std::uint8_t* p = work.scanLine(y);
        // Weights colour by alpha so that transparent pixels add none. Colour 200 at alpha 128
        // becomes 100, and dividing back below gives 199: the round trip can lose a little.
        for (int x = 0; x < work.width(); ++x, p += 4)
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>((p[c] * p[3] + 127) / 255);
    }
    QImage out = resample(work, size, filter);
    for (int y = 0; y < out.height(); ++y) {
        std::uint8_t* p = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x, p += 4)
            for (int c = 0; c < 3; ++c)
                p[c] =
                    p[3] == 0
                        ? 0
                        : static_cast<std::uint8_t>(std::min(255, (p[c] * 255 + p[3] / 2) / p[3]));
    }
    return out;
}

QImage resize_nearest(const QImage& image, QSize size) {
    const QImage src = image.convertToFormat(QImage::Format_RGBA8888);
    QImage out = new_rgba_image(size.width(), size.height());
    const qint64 sw = src.width(), sh = src.height();
    const qint64 dw = size.width(), dh = size.height();
    for (int y = 0; y < out.height(); ++y) {
        // Picks the source pixel under the output pixel's centre, in integers: y + 0.5 is written
        // as (2y + 1) / 2. Enlarging 4 to 10 repeats the source pixels 2, 3, 2 and 3 times.
        const int sy = static_cast<int>(std::min(sh - 1, ((2 * y + 1) * sh) / (2 * dh)));
        const auto* in = reinterpret_cast<const std::uint32_t*>(src.constScanLine(sy));
        auto* dst = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        // Copies whole pixels as 32-bit values, so no new colours or alphas arise and the squares
        // keep hard edges.
        for (int x = 0; x < out.width(); ++x)
            dst[x] = in[std::min(sw - 1, ((2 * x + 1) * sw) / (2 * dw))];
    }
    return out;
}

} // namespace korvel
