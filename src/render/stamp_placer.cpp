/*
 * Finds where a stamp stands by handing place_stamp a position rule and a callback that draws the
 * stamp at a candidate position and returns its box. The preview measures through the painter it
 * is given, the video path through a libass drawer kept per thread. Both build the rule from the
 * position in the settings before the callback overwrites its own copy of the stamp. A failed
 * drawing yields an empty box instead of ending the placement.
 */
#include "render/stamp_placer.h"

#include "render/ass_stamp.h"
#include "render/positioning.h"
#include "render/resample.h"
#include "subtitle/font_cache.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace korvel {

namespace {

// Far beyond any picture, and small enough for the sums of the placing.
constexpr long long POSITION_LIMIT = 1LL << 24;

// Clamps before narrowing, so 3000000000 becomes 16777216 instead of wrapping to a negative int.
int position_int(long long value) {
    return static_cast<int>(std::clamp(value, -POSITION_LIMIT, POSITION_LIMIT));
}

// This thread's libass, set up for the font folder.
AssStampDrawer& thread_drawer(const QString& fonts_dir) {
    thread_local std::optional<AssStampDrawer> drawer;
    thread_local QString drawer_fonts_dir;
    if (!drawer || drawer_fonts_dir != fonts_dir) {
        drawer.reset();
        drawer.emplace(fonts_dir);
        // Recorded only once the drawer exists: if its construction throws, the optional is empty
        // and the next call builds again.
        drawer_fonts_dir = fonts_dir;
    }
    return *drawer;
}

PlaceRule place_rule(const StampPlace& place, long long x_px, long long y_px) {
    PlaceRule rule;
    rule.preset = place.preset;
    rule.given = {position_int(x_px), position_int(y_px)};
    // Unless both sides are positive, the rule keeps its default reference.
    if (place.reference_width > 0 && place.reference_height > 0)
        rule.reference = {position_int(place.reference_width),
                          position_int(place.reference_height)};
    return rule;
}

} // namespace

Placement place_preview_stamp(OutputStampPainter& painter, PreviewStamp stamp,
                              const StampPlace& place, QSize video, const FontChoices& all_fonts,
                              const Instant& now) {
    const PlaceRule rule = place_rule(place, stamp.style.x_px, stamp.style.y_px);
    // The stamp was passed by value, so moving it for each measurement leaves the caller's
    // unchanged.
    return place_stamp(rule, video, [&](QPoint at) {
        stamp.style.x_px = at.x();
        stamp.style.y_px = at.y();
        try {
            return painter.place(stamp, video, all_fonts, now).output_box;
        } catch (const AssRenderError&) {
        } catch (const ImageSizeError&) {
        }
        return QRect(); // measured as a pixel at the place
    });
}

StampPlacement place_video_stamp(const VideoSubtitleRequest& request, const StampPlace& place,
                                 const FontChoices& all_fonts, const FontFamilyFn& family_name,
                                 const QString& temp_dir) {
    const ResolvedFont font = resolve_output_font(request.stamp.font_choice, request.stamp.size_px,
                                                  all_fonts, family_name);
    QString fonts_dir;
    // With no font file, or when its copy cannot be prepared, the folder stays empty and measuring
    // goes on without it.
    if (!font.file.isEmpty() && QFileInfo::exists(font.file))
        fonts_dir = prepare_libass_fontsdir(font.file, temp_dir).value_or(QString());
    // The first event is what the box is measured on.
    VideoSubtitleRequest first = request;
    // One second from zero is enough, since box_at renders at time 0 only.
    first.duration_s = 1;
    first.first_picture_s = 0;
    const QSize video(request.width, request.height);
    const auto box_at = [&](QPoint at) {
        first.stamp.x_px = at.x();
        first.stamp.y_px = at.y();
        try {
            // The position is part of the script, so each candidate needs a new one, while the
            // drawer is reused as long as the folder stays the same.
            const VideoSubtitleScript script = video_subtitle_script(first, all_fonts, family_name);
            return visible_box(thread_drawer(fonts_dir).render(script.bytes, video, 0));
        } catch (const AssRenderError&) {
        } catch (const ImageSizeError&) {
        }
        return QRect(); // measured as a pixel at the place
    };
    const Placement placed =
        place_stamp(place_rule(place, request.stamp.x_px, request.stamp.y_px), video, box_at);
    return {placed.at.x(), placed.at.y(), placed.pulled_inside, placed.larger_than_frame};
}

} // namespace korvel
