/*
 * Turns one video's request into an ASS subtitle, written to a path or returned as bytes. Both
 * entry points first have subtitle_parts compute the events, style and report, then pass events
 * and style to the timeline code and give the report to the caller.
 */
#include "subtitle/video_subtitle.h"

#include "subtitle/ass_timeline.h"
#include "subtitle/time_events.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace korvel {

namespace {

// The events, the style and what the file depends on, for one video.
struct SubtitleParts {
    WrittenSubtitle written;
    StampStyle style;
    std::vector<TimeEvent> events;
};

SubtitleParts subtitle_parts(const VideoSubtitleRequest& request, const FontChoices& all_fonts,
                             const FontFamilyFn& family_name) {
    // The inner max keeps clamp's upper bound from falling below its lower one when the duration
    // is negative. A first picture at 12 s in a 10 s video gives a lead of 10 s.
    const double lead_s =
        std::clamp(request.first_picture_s, 0.0, std::max(request.duration_s, 0.0));
    TimeEventList events = build_time_events(request.start, request.duration_s - lead_s,
                                             request.time_kind, request.text, request.clock_rate);
    // Events come back counted from the first picture, so they move by the lead: with 10 s and a
    // lead of 0.5 s, 0–9500 ms becomes 500–10000 ms.
    const long long lead_ms = duration_ms_of(lead_s);
    for (TimeEvent& event : events.events) {
        event.start += lead_ms;
        event.end += lead_ms;
    }
    WrittenSubtitle written;
    // Summing the two rounded parts keeps this equal to the last event's end; rounding the whole
    // duration could differ by 1 ms.
    written.duration_ms = events.duration_ms + lead_ms;
    written.font = resolve_output_font(request.stamp.font_choice, request.stamp.size_px, all_fonts,
                                       family_name);
    StampStyle style = output_stamp_style(request.stamp, written.font.name);
    return {written, std::move(style), std::move(events.events)};
}

} // namespace

WrittenSubtitle write_video_subtitle(const QString& path, const VideoSubtitleRequest& request,
                                     const FontChoices& all_fonts,
                                     const FontFamilyFn& family_name) {
    // Runs before the path is used, so bad text options throw before any writing starts.
    const SubtitleParts parts = subtitle_parts(request, all_fonts, family_name);
    build_ass_timeline(path, request.width, request.height, parts.style, parts.events);
    return parts.written;
}

VideoSubtitleScript video_subtitle_script(const VideoSubtitleRequest& request,
                                          const FontChoices& all_fonts,
                                          const FontFamilyFn& family_name) {
    const SubtitleParts parts = subtitle_parts(request, all_fonts, family_name);
    return {ass_timeline_bytes(request.width, request.height, parts.style, parts.events,
                               host_platform()),
            parts.written};
}

} // namespace korvel
