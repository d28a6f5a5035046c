#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace korvel {

// An image that cannot be made (no memory for its size); what() is the user's text.
class ImageSizeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A new RGBA8888 image, every pixel transparent black. Throws ImageSizeError.
QImage new_rgba_image(int width, int height);

enum class ResampleFilter {
    Bilinear, // triangle, widened when reducing so that every source pixel counts
    Lanczos3,
};

// Which source samples make each output sample along one axis, with fixed-point weights. The
// filter widens with the reduction factor, as image libraries do when they shrink.
class ResampleAxis {
public:
    ResampleAxis(int src_size, int dst_size, ResampleFilter filter);

    int src_size() const { return src_size_; }
    int dst_size() const { return dst_size_; }
    int first(int i) const { return first_[static_cast<std::size_t>(i)]; }
    int count(int i) const { return count_[static_cast<std::size_t>(i)]; }
    const std::int32_t* weights(int i) const {
        return weights_.data() + static_cast<std::size_t>(i) * stride_;
    }

    // The outputs [first, last) whose windows touch the sources [lo, hi); empty when none do.
    std::pair<int, int> outputs_touching(int lo, int hi) const;
    // The sources [first, last) that the outputs [lo, hi) read.
    std::pair<int, int> inputs_of(int lo, int hi) const;

private:
    int src_size_ = 0;
    int dst_size_ = 0;
    std::size_t stride_ = 0;
    std::vector<int> first_;
    std::vector<int> count_;
    std::vector<std::int32_t> weights_;
};

// RGBA pixels of part of a source image: `rect` in source coordinates, rows `stride` bytes apart.
struct PixelView {
    const std::uint8_t* data = nullptr;
    qsizetype stride = 0;
    QRect rect;
};

PixelView view_of(const QImage& image); // the whole image, which must be RGBA8888

// Computes the outputs in out_rect of the resize given by the two axes, writing them into out
// (an RGBA8888 image of the output size). The view must hold every source pixel those outputs
// read (see ResampleAxis::inputs_of). Each output depends only on the source pixels, so a part
// computed alone equals the same part of a whole resize, bit for bit.
void resample_rect(const PixelView& src, const ResampleAxis& ax, const ResampleAxis& ay,
                   const QRect& out_rect, QImage& out);

// The whole image resized, channel by channel. The image is converted to RGBA8888 first.
QImage resample(const QImage& image, QSize size, ResampleFilter filter);

// The same with colour weighted by alpha, for images with transparent parts.
QImage resample_premultiplied(const QImage& image, QSize size, ResampleFilter filter);

// Nearest-neighbour resize: every output pixel takes the source pixel under its centre.
QImage resize_nearest(const QImage& image, QSize size);

} // namespace korvel
