#pragma once

#include "base/choices.h"
#include "base/settings.h"

#include <QString>

namespace korvel {

// A file's settings read once, when its processing starts, into the values the lower layers take.
// The style's readers throw SettingReadError for a number outside its range, a colour that is no
// "#RRGGBB" or a font name that the subtitle file's style cannot hold.

// The defaults are the settings' defaults.

// What the stamp says.
struct TextOptions {
    QString format = QString::fromUtf16(setting_default::var_fmt); // strftime style, as typed
    bool show_weekday = setting_default::var_weekday;
    WeekdayPos weekday_pos = setting_default::var_weekday_pos;
    QString custom_text; // "" for none
    QString custom_separator = QString::fromUtf16(setting_default::var_custom_sep);
    long long custom_density = setting_default::var_custom_density;
    // After the date-time.
    bool custom_after = setting_default::var_custom_enable;
};

// How the stamp looks and where it stands, in video pixels: what the preview draws and what the
// subtitle file's style says.
struct StampStyle {
    // As the user gave it; the subtitle file names the family it resolves to instead.
    QString font_choice = QString::fromUtf16(setting_default::var_time_font);
    long long size_px = setting_default::var_time_size;
    QString color = QString::fromUtf16(setting_default::var_time_color);     // as typed; #RRGGBB
    QString outline = QString::fromUtf16(setting_default::var_time_outline); // as typed
    long long outline_width_px = setting_default::var_time_outline_w; // below 0 is written as 0
    long long spacing_px = 0; // 0 while letter spacing is switched off (then not read)
    double scale = setting_default::var_time_scale;     // 1.0 = 100 %
    double opacity = setting_default::var_time_opacity; // 1.0 opaque, 0.0 invisible
    bool jagged = setting_default::var_jagged;
    long long jagged_strength = setting_default::var_jagged_strength; // read only while jagged
    long long x_px = setting_default::var_time_x;                     // top-left corner
    long long y_px = setting_default::var_time_y;
};

// How the stamp's place is meant for videos of every size. A preset is a rule that each video's
// size and the stamp drawn in it decide. A custom place is StampStyle's x/y on a video of the
// reference size, and keeps its place within the room the frame leaves around the stamp in other
// sizes; a reference of 0 is unknown, and x/y are then taken as any video's own pixels.
struct StampPlace {
    PositionPreset preset = setting_default::pos_time;
    long long reference_width = setting_default::var_pos_ref_w;
    long long reference_height = setting_default::var_pos_ref_h;
};

// What the preview draws: the stamp at its start time (the text as typed).
struct PreviewStamp {
    QString start_text;
    TextOptions text;
    StampStyle style;
};

// What a run makes of each video.
struct OutputOptions {
    OutputMode mode = setting_default::var_output_mode;
    bool keep_ext = setting_default::var_keep_ext;
    bool keep_structure = setting_default::var_keep_structure;
    bool embed_font = setting_default::var_embed_font; // a soft subtitle carries its font
};

TextOptions read_text_options(const JobSettings& settings);
StampStyle read_stamp_style(const JobSettings& settings);
OutputOptions read_output_options(const JobSettings& settings);
ChainMode read_chain_mode(const JobSettings& settings);
TimeKind read_time_kind(const JobSettings& settings);
PreviewStamp read_preview_stamp(const JobSettings& settings);
StampPlace read_stamp_place(const JobSettings& settings);

} // namespace korvel
