#pragma once

#include "base/choices.h"
#include "base/settings.h"

#include <QString>

namespace korvel {

// A file's settings read once, when its processing starts, into the typed values the lower layers
// take. Each reader throws SettingReadError for a text that does not read as its kind or a label
// that is none of its choices, unless a field says otherwise.

// What the stamp says.
struct TextOptions {
    QString format = QStringLiteral("%Y-%m-%d %H:%M:%S"); // strftime style, as typed
    bool show_weekday = true;
    WeekdayPos weekday_pos = WeekdayPos::Right;
    QString custom_text; // "" for none
    QString custom_separator = QStringLiteral(" ");
    long long custom_density = 0; // a text that is no number counts as 0
    bool custom_after = false;    // after the date-time; a text that is no boolean counts as false
};

// How the stamp looks and where it stands, in video pixels.
struct StampStyle {
    QString font_choice = QStringLiteral(u"系统默认"); // as the user gave it
    long long size_px = 32;
    QString color = QStringLiteral("#FFFFFF");   // as typed; #RRGGBB when chosen
    QString outline = QStringLiteral("#000000"); // as typed
    long long outline_width_px = 2;
    long long spacing_px = 0; // 0 while letter spacing is switched off (then not read)
    double scale = 1.0;       // 1.0 = 100 %; the preview shows the stamp unscaled
    double opacity = 1.0;     // 1.0 opaque
    bool jagged = false;
    long long jagged_strength = 2; // read only while jagged drawing is on
    long long x_px = 50;           // top-left corner
    long long y_px = 50;
};

// What the preview draws: the stamp at its start time (the text as typed).
struct PreviewStamp {
    QString start_text;
    TextOptions text;
    StampStyle style;
};

// What a run makes of each video.
struct OutputOptions {
    OutputMode mode = OutputMode::BurnIn;
    bool keep_ext = true;
    bool keep_structure = true;
};

TextOptions read_text_options(const JobSettings& settings);
StampStyle read_stamp_style(const JobSettings& settings);
OutputOptions read_output_options(const JobSettings& settings);
ChainMode read_chain_mode(const JobSettings& settings);
TimeKind read_time_kind(const JobSettings& settings);
PreviewStamp read_preview_stamp(const JobSettings& settings);

} // namespace korvel
