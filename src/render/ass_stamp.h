#pragma once

#include "base/job_options.h"
#include "fonts/font_choice.h"
#include "render/stamp_layer.h"
#include "subtitle/font_cache.h"
#include "subtitle/video_subtitle.h"
#include "timetext/instant.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace korvel {

// libass could not start or read the subtitle script; what() says which.
class AssRenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Draws the events of a subtitle script with libass, set up as the FFmpeg programs' ass filter
// sets it up (the video's size as the frame size, the system's fonts and the optional font
// folder), so that the stamp comes out as it is burned into the output. Belongs to one thread.
class AssStampDrawer {
public:
    // `fonts_dir` is the burn-in font folder, "" for none. Throws AssRenderError.
    explicit AssStampDrawer(const QString& fonts_dir = {});
    ~AssStampDrawer();
    AssStampDrawer(const AssStampDrawer&) = delete;
    AssStampDrawer& operator=(const AssStampDrawer&) = delete;

    // What the script shows at `at_ms` on a frame of `frame_size`, on a transparent layer just
    // large enough for it; a null layer when nothing is shown. Throws AssRenderError or
    // ImageSizeError.
    StampLayer render(const QByteArray& script, QSize frame_size, long long at_ms);

private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
};

// The visible box of a layer: the pixels whose alpha is above 0, in frame coordinates; empty
// when none is.
QRect visible_box(const StampLayer& layer);

// The layer reduced by the strength (at least 2) with bilinear filtering and enlarged back with
// nearest-neighbour, over a margin of `pad` transparent pixels, which gives the stamp large
// square pixels. Throws ImageSizeError.
StampLayer pixelate_layer(const StampLayer& layer, int strength, int pad);

// The instant the preview shows: the stamp's start time, or `fallback_now` when it cannot be read.
Instant preview_instant(const PreviewStamp& stamp, const Instant& fallback_now);

// The subtitle script a run writes for a video of this size with the stamp's settings, its first
// event starting at 0: the start time (`fallback_now` when it cannot be read) and its stamp
// text, the output font resolved from the full font list, size, scale, outline, spacing and
// position. Throws FormatError or InstantRangeError.
VideoSubtitleScript output_stamp_script(const PreviewStamp& stamp, QSize video,
                                        const FontChoices& all_fonts,
                                        const FontFamilyFn& family_name,
                                        const Instant& fallback_now);

// The stamp drawn for its position on a frame of the video's size; boxes in frame coordinates.
struct PlacedStamp {
    StampLayer layer; // as the preview shows it: pixelated when that is on
    QRect output_box; // the visible box of the stamp as the output draws it; empty for none
    QRect shown_box;  // the visible box of `layer`
};

// Draws the stamp as the output will show it at its first instant, through the output's
// subtitle script and libass; the pixelation of the preview, when on with a strength above 1,
// is applied to the stamp as drawn. libass lays the stamp out for its place and cuts it at the
// frame's edges, so each place is drawn as such. Keeps libass set up while the font folder stays
// the same, and the last drawing while the script stays the same. libass sees the chosen font
// file only, copied into a private folder of the painter's own. Belongs to one thread.
class OutputStampPainter {
public:
    explicit OutputStampPainter(FontFamilyFn family_name);

    // Throws FormatError, InstantRangeError, AssRenderError, ImageSizeError or FileError (a font
    // file that cannot be copied or is too large).
    PlacedStamp place(const PreviewStamp& stamp, QSize video, const FontChoices& all_fonts,
                      const Instant& fallback_now);
    // The layer of place().
    StampLayer layer(const PreviewStamp& stamp, QSize video, const FontChoices& all_fonts,
                     const Instant& fallback_now);

    // How often libass drew.
    int draws() const { return draws_; }

private:
    FontFamilyFn family_name_;
    PreviewFontFolder font_folder_;
    std::optional<AssStampDrawer> drawer_;
    QString fonts_dir_;
    struct Drawn {
        QByteArray script;
        QString font_file;
        QSize video;
        long long jagged_strength; // 0 when not pixelated
        PlacedStamp placed;
    };
    std::optional<Drawn> drawn_;
    int draws_ = 0;
};

} // namespace korvel
