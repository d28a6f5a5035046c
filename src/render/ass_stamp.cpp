/*
 * Draws a stamp by writing the subtitle script an output run would write and letting libass render
 * it. OutputStampPainter::place leads the work: it builds the script, returns the kept drawing
 * when nothing that shapes the picture has changed, and otherwise prepares the font folder, sets
 * up libass if that folder is new, renders, measures and, if asked, pixelates. The libass setup
 * and the last drawing live in the painter between calls. Boxes and layer origins are in frame
 * coordinates throughout.
 */
#include "render/ass_stamp.h"

#include "render/resample.h"
#include "timetext/dtparse.h"

#include <ass/ass.h>

#include <algorithm>
#include <utility>

namespace korvel {

// Owned through a member that is complete before the constructor's body runs, so a throw halfway
// through still frees what was created. The renderer was made from the library and has to go
// first.
struct AssStampDrawer::Handles {
    ASS_Library* library = nullptr;
    ASS_Renderer* renderer = nullptr;
    ~Handles() {
        if (renderer != nullptr)
            ass_renderer_done(renderer);
        if (library != nullptr)
            ass_library_done(library);
    }
};

namespace {

// Replaces libass's own handler, which prints its messages to stderr.
void ignore_message(int /*level*/, const char* /*format*/, va_list /*args*/, void* /*data*/) {}

// Frees a track when it leaves scope.
struct TrackHolder {
    ASS_Track* track;
    // Runs on the early returns too, and when creating the layer image throws.
    ~TrackHolder() {
        if (track != nullptr)
            ass_free_track(track);
    }
};

// Puts one monochrome libass bitmap in its colour over the layer (source-over, straight alpha).
void blend_image(QImage& layer, QPoint origin, const ASS_Image& image) {
    // libass packs the colour as red, green, blue and transparency, from the high byte down. The
    // low byte is 0 for opaque, hence the subtraction: 0xFF000000 is solid red with opacity 255.
    const int r = static_cast<int>((image.color >> 24) & 0xff);
    const int g = static_cast<int>((image.color >> 16) & 0xff);
    const int b = static_cast<int>((image.color >> 8) & 0xff);
    const int opacity = 255 - static_cast<int>(image.color & 0xff);
    for (int row = 0; row < image.h; ++row) {
        const unsigned char* mask = image.bitmap + static_cast<std::ptrdiff_t>(row) * image.stride;
        // Nothing is clipped here: the layer must cover the whole bitmap, which render() ensures
        // by sizing it to the union of all bitmaps.
        uchar* out =
            layer.scanLine(image.dst_y - origin.y() + row) + 4 * (image.dst_x - origin.x());
        for (int col = 0; col < image.w; ++col, out += 4) {
            // Coverage times opacity, rounded to nearest: opacity 128 under a full mask of 255
            // gives 128. Skipping 0 also keeps oa at 1 or more, and oa is a divisor below.
            const int sa = (opacity * mask[col] + 127) / 255;
            if (sa == 0)
                continue;
            const int da = out[3];
            // Straight alpha: out_a = sa + da (1 - sa); colour weighted by the two alphas.
            const int oa = sa + (da * (255 - sa) + 127) / 255;
            const auto mix = [&](int src, int dst) {
                const int num = src * sa * 255 + dst * da * (255 - sa);
                return static_cast<uchar>((num + oa * 255 / 2) / (oa * 255));
            };
            out[0] = mix(r, out[0]);
            out[1] = mix(g, out[1]);
            out[2] = mix(b, out[2]);
            out[3] = static_cast<uchar>(oa);
        }
    }
}

} // namespace

AssStampDrawer::AssStampDrawer(const QString& fonts_dir) : handles_(std::make_unique<Handles>()) {
    handles_->library = ass_library_init();
    if (handles_->library == nullptr)
        throw AssRenderError("无法初始化字幕渲染库");
    ass_set_message_cb(handles_->library, ignore_message, nullptr);
    // Has to come before ass_set_fonts, which sets up the renderer's font sources from this
    // folder.
    if (!fonts_dir.isEmpty())
        ass_set_fonts_dir(handles_->library, fonts_dir.toUtf8().constData());
    ass_set_extract_fonts(handles_->library, 1);
    handles_->renderer = ass_renderer_init(handles_->library);
    if (handles_->renderer == nullptr)
        throw AssRenderError("无法初始化字幕渲染库");
    ass_set_fonts(handles_->renderer, nullptr, nullptr, ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
}

// Defined here because unique_ptr needs the complete Handles type to delete it.
AssStampDrawer::~AssStampDrawer() = default;

// Takes two passes over the bitmaps: the first finds their union, the second blends them into a
// layer of exactly that size. The script is parsed anew and the frame size set on each call, so
// one drawer serves any script and video size.
StampLayer AssStampDrawer::render(const QByteArray& script, QSize frame_size, long long at_ms) {
    QByteArray data = script; // libass reads from a writable buffer
    TrackHolder holder{
        ass_read_memory(handles_->library, data.data(), static_cast<size_t>(data.size()), nullptr)};
    if (holder.track == nullptr)
        throw AssRenderError("无法读取字幕脚本");
    ass_set_frame_size(handles_->renderer, frame_size.width(), frame_size.height());
    // The list belongs to the renderer and lasts only until its next frame, so the pixels are
    // copied out before returning.
    ASS_Image* images = ass_render_frame(handles_->renderer, holder.track, at_ms, nullptr);
    QRect bounds;
    for (const ASS_Image* image = images; image != nullptr; image = image->next) {
        if (image->w > 0 && image->h > 0)
            bounds |= QRect(image->dst_x, image->dst_y, image->w, image->h);
    }
    if (bounds.isEmpty())
        return {};
    StampLayer layer{new_rgba_image(bounds.width(), bounds.height()), bounds.topLeft()};
    // List order is drawing order: later bitmaps go over earlier ones.
    for (const ASS_Image* image = images; image != nullptr; image = image->next) {
        if (image->w > 0 && image->h > 0)
            blend_image(layer.pixels, layer.origin, *image);
    }
    return layer;
}

QRect visible_box(const StampLayer& layer) {
    const QImage& pixels = layer.pixels;
    // The limits start inverted, so the first visible pixel sets all four, and right stays -1 when
    // there is none. A single visible pixel at (3, 4) in a layer with origin (100, 50) gives a 1×1
    // box at (103, 54).
    int left = pixels.width();
    int right = -1;
    int top = pixels.height();
    int bottom = -1;
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* row = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x) {
            if (row[4 * x + 3] == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom)).translated(layer.origin);
}

StampLayer pixelate_layer(const StampLayer& layer, int strength, int pad) {
    if (layer.pixels.isNull())
        return {};
    // The margin gives the blur of the reduction room to spread past the old edges. The origin
    // moves back by the same amount, so the stamp stays in place on the frame.
    const int margin = std::max(0, pad);
    QImage padded =
        new_rgba_image(layer.pixels.width() + 2 * margin, layer.pixels.height() + 2 * margin);
    for (int y = 0; y < layer.pixels.height(); ++y) {
        std::copy_n(layer.pixels.constScanLine(y), 4 * layer.pixels.width(),
                    padded.scanLine(y + margin) + 4 * margin);
    }
    const int s = std::max(2, strength);
    // A 100×30 layer with pad 4 and strength 8 becomes 108×38, shrinks to 13×4 and is enlarged to
    // 108×38 again. A side shorter than the strength still keeps one pixel.
    const QSize reduced(std::max(1, padded.width() / s), std::max(1, padded.height() / s));
    const QImage small = resample_premultiplied(padded, reduced, ResampleFilter::Bilinear);
    return {resize_nearest(small, padded.size()), layer.origin - QPoint(margin, margin)};
}

// Only unreadable or out-of-range times lead to the fallback; other exceptions pass through.
Instant preview_instant(const PreviewStamp& stamp, const Instant& fallback_now) {
    try {
        return dtparse(stamp.start_text.trimmed());
    } catch (const TimeParseError&) {
    } catch (const InstantRangeError&) {
    }
    return fallback_now;
}

VideoSubtitleScript output_stamp_script(const PreviewStamp& stamp, QSize video,
                                        const FontChoices& all_fonts,
                                        const FontFamilyFn& family_name,
                                        const Instant& fallback_now) {
    VideoSubtitleRequest request;
    request.start = preview_instant(stamp, fallback_now);
    request.duration_s = 1; // the first event is all the preview shows
    request.width = video.width();
    request.height = video.height();
    request.text = stamp.text;
    request.stamp = stamp.style;
    return video_subtitle_script(request, all_fonts, family_name);
}

OutputStampPainter::OutputStampPainter(FontFamilyFn family_name)
    : family_name_(std::move(family_name)) {}

PlacedStamp OutputStampPainter::place(const PreviewStamp& stamp, QSize video,
                                      const FontChoices& all_fonts, const Instant& fallback_now) {
    // Built on every call, since its bytes are part of the key that decides whether the last
    // drawing still holds.
    const VideoSubtitleScript script =
        output_stamp_script(stamp, video, all_fonts, family_name_, fallback_now);
    const StampStyle& style = stamp.style;
    // Pixelation switched off and strengths up to 1 all become 0, so changing the strength while
    // it is off causes no redraw.
    const long long strength =
        style.jagged && style.jagged_strength > 1 ? style.jagged_strength : 0;
    if (drawn_ && drawn_->script == script.bytes && drawn_->font_file == script.written.font.file &&
        drawn_->video == video && drawn_->jagged_strength == strength)
        return drawn_->placed;

    QString fonts_dir;
    if (!script.written.font.file.isEmpty())
        fonts_dir = font_folder_.prepare(script.written.font.file);
    // libass takes in the folder at setup, so another folder needs a new drawer. If setup throws,
    // drawer_ stays empty and the next call tries again, whatever fonts_dir_ still holds.
    if (!drawer_ || fonts_dir != fonts_dir_) {
        drawer_.reset();
        drawer_.emplace(fonts_dir);
        fonts_dir_ = fonts_dir;
    }
    // Counted before drawing: a failed render counts, a reused drawing does not.
    ++draws_;
    PlacedStamp placed;
    placed.layer = drawer_->render(script.bytes, video, 0);
    // Measured before pixelation, which changes the stamp's extent.
    placed.output_box = visible_box(placed.layer);
    if (strength > 0) {
        // The limits keep the casts to int in range. The pad is twice the outline but at least 4:
        // outline 1 gives 4, outline 3 gives 6.
        const long long outline = std::clamp(style.outline_width_px, 0LL, 1000LL);
        placed.layer = pixelate_layer(placed.layer, static_cast<int>(std::min(strength, 1000000LL)),
                                      static_cast<int>(std::max(4LL, 2 * outline)));
    }
    placed.shown_box = visible_box(placed.layer);
    // Stored last, so when a step above throws, the older drawing remains with the key that
    // matches it.
    drawn_ = Drawn{script.bytes, script.written.font.file, video, strength, placed};
    return placed;
}

// Shares place()'s kept drawing, so calling both with the same input draws once.
StampLayer OutputStampPainter::layer(const PreviewStamp& stamp, QSize video,
                                     const FontChoices& all_fonts, const Instant& fallback_now) {
    return place(stamp, video, all_fonts, fallback_now).layer;
}

} // namespace korvel
