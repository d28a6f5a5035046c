#pragma once

#include "base/job_options.h"
#include "fonts/font_choice.h"
#include "subtitle/font_resolution.h"
#include "timetext/instant.h"

#include <QByteArray>
#include <QString>

namespace korvel {

// Everything one video's subtitle file depends on.
struct VideoSubtitleRequest {
    Instant start;
    double duration_s = 0;
    double first_picture_s = 0; // the clock starts with the first picture, this late
    double clock_rate = 1;      // real seconds per second of video
    int width = 1920;           // the video's picture, for the script's resolution
    int height = 1080;
    TimeKind time_kind = TimeKind::Running;
    TextOptions text;
    StampStyle stamp;
};

struct WrittenSubtitle {
    ResolvedFont font;         // the font the style line names, and its file when there is one
    long long duration_ms = 0; // the video's duration as the events count it
};

// Writes the subtitle file of one video, as a run and the `ass` command both do: the events of
// the running or static clock with their stamp texts, from the first picture to the end, and the
// style with the output font resolved from the full font list. Throws FormatError,
// InstantRangeError or AssWriteError.
WrittenSubtitle write_video_subtitle(const QString& path, const VideoSubtitleRequest& request,
                                     const FontChoices& all_fonts, const FontFamilyFn& family_name);

// The same subtitle file as write_video_subtitle writes, in memory.
struct VideoSubtitleScript {
    QByteArray bytes;
    WrittenSubtitle written;
};
// Throws FormatError or InstantRangeError.
VideoSubtitleScript video_subtitle_script(const VideoSubtitleRequest& request,
                                          const FontChoices& all_fonts,
                                          const FontFamilyFn& family_name);

} // namespace korvel
