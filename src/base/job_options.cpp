/*
 * Turns a job's stored settings into the small structs that the preview, the subtitle style and a
 * run take. Switches, modes and the stamp's texts are copied as they are. The font, colours and
 * numbers of the stamp's style, and the reference size of its place, go through checked readers
 * that throw on a bad value, so the caller never gets a half-filled struct.
 */
#include "base/job_options.h"

#include "base/setting_values.h"

namespace korvel {

TextOptions read_text_options(const JobSettings& settings) {
    TextOptions text;
    text.format = settings.var_fmt;
    text.show_weekday = settings.var_weekday;
    text.weekday_pos = settings.var_weekday_pos;
    text.custom_text = settings.var_custom_text;
    text.custom_separator = settings.var_custom_sep;
    text.custom_density = settings.var_custom_density;
    text.custom_after = settings.var_custom_enable;
    return text;
}

StampStyle read_stamp_style(const JobSettings& settings) {
    // Checked against their ranges and forms, so that no value the window would refuse reaches a
    // subtitle file.
    StampStyle style;
    // The member pointer tells the reader which setting's rules apply, and the second argument is
    // the value itself. Both must name the same setting, or the value is judged by another one's
    // range.
    style.font_choice = read_checked_text(&Settings::var_time_font, settings.var_time_font);
    style.size_px = read_checked_int(&Settings::var_time_size, settings.var_time_size);
    style.color = read_checked_colour(&Settings::var_time_color, settings.var_time_color);
    style.outline = read_checked_colour(&Settings::var_time_outline, settings.var_time_outline);
    style.outline_width_px =
        read_checked_int(&Settings::var_time_outline_w, settings.var_time_outline_w);
    // With letter spacing switched off the stored number is not looked at, so a bad one cannot
    // stop the job.
    style.spacing_px = settings.var_time_spacing_en ? read_checked_int(&Settings::var_time_spacing,
                                                                       settings.var_time_spacing)
                                                    : 0;
    style.scale = read_checked_real(&Settings::var_time_scale, settings.var_time_scale);
    style.opacity = read_checked_real(&Settings::var_time_opacity, settings.var_time_opacity);
    style.jagged = settings.var_jagged;
    // Otherwise the struct's default stays, and the stored strength goes unread even if it is bad.
    if (style.jagged)
        style.jagged_strength =
            read_checked_int(&Settings::var_jagged_strength, settings.var_jagged_strength);
    style.x_px = read_checked_int(&Settings::var_time_x, settings.var_time_x);
    style.y_px = read_checked_int(&Settings::var_time_y, settings.var_time_y);
    return style;
}

OutputOptions read_output_options(const JobSettings& settings) {
    OutputOptions output;
    output.mode = settings.var_output_mode;
    output.keep_ext = settings.var_keep_ext;
    output.keep_structure = settings.var_keep_structure;
    output.embed_font = settings.var_embed_font;
    return output;
}

ChainMode read_chain_mode(const JobSettings& settings) {
    return settings.var_mode;
}

TimeKind read_time_kind(const JobSettings& settings) {
    return settings.var_time_kind;
}

PreviewStamp read_preview_stamp(const JobSettings& settings) {
    // The values fill PreviewStamp by position, so their order must follow its members. A bad
    // style value throws from here too.
    return {settings.var_start, read_text_options(settings), read_stamp_style(settings)};
}

StampPlace read_stamp_place(const JobSettings& settings) {
    StampPlace place;
    place.preset = settings.pos_time;
    place.reference_width = read_checked_int(&Settings::var_pos_ref_w, settings.var_pos_ref_w);
    place.reference_height = read_checked_int(&Settings::var_pos_ref_h, settings.var_pos_ref_h);
    return place;
}

} // namespace korvel
