#pragma once

#include "base/choices.h"

namespace korvel {

// The default of the start time: the local time when the settings are made.
struct StartTimeNow {};

// Every setting of the program, one row each, in the order the settings are made (the order of
// the command line's help and of its list of names).
//   member   the Settings member and the setting's internal name
//   key      the public name: the command line's --set NAME
//   default  the default value; its type gives the kind: bool, an integer, a real number, a
//            text, a choice enum (stored as the choice's label) or StartTimeNow
//   preset   where a preset stores it: its place in the record (1 first, 0 not stored) and
//            its path there ("section.key" or "key")
//   preview  whether every write redraws the preview (the other settings' controls ask for a
//            redraw themselves where it matters)
// X(member, key, default, preset place, preset path, preview)
#define KORVEL_SETTINGS(X)                                                                         \
    X(var_txt, "txt", u"", 0, "", false)                                                           \
    X(var_outdir, "outdir", u"", 0, "", false)                                                     \
    X(var_mode, "mode", ChainMode::Chain, 1, "mode", false)                                        \
    X(var_start, "start", StartTimeNow{}, 2, "start", true)                                        \
    X(var_gap, "gap", u"00:05:00", 3, "gap", false)                                                \
    X(var_time_zone, "time_zone", u"", 31, "file_time.zone", false)                                \
    X(var_clock_offset, "clock_offset", u"+00:00:00", 32, "file_time.offset", false)               \
    X(var_name_pattern, "name_pattern", u"", 33, "file_time.name_pattern", false)                  \
    X(var_creation_time_as, "creation_time_as", CreationTimeAs::UtcStart, 34,                      \
      "file_time.creation_time_as", false)                                                         \
    X(var_time_kind, "time_kind", TimeKind::Running, 4, "time.kind", false)                        \
    X(var_fmt, "fmt", u"%Y-%m-%d %H:%M:%S", 5, "time.fmt", true)                                   \
    X(var_weekday, "weekday", true, 6, "time.weekday", true)                                       \
    X(var_weekday_pos, "weekday_pos", WeekdayPos::Right, 7, "time.weekday_pos", true)              \
    X(var_output_mode, "output_mode", OutputMode::BurnIn, 26, "output_mode", false)                \
    X(var_keep_ext, "keep_ext", true, 27, "keep_ext", false)                                       \
    X(var_keep_structure, "keep_structure", true, 28, "keep_structure", false)                     \
    X(var_embed_font, "embed_font", true, 35, "embed_font", false)                                 \
    X(var_parallel, "parallel", 4LL, 0, "", false)                                                 \
    X(var_overwrite, "overwrite", false, 0, "", false)                                             \
    X(var_output_folder_shared, "output_folder_shared", false, 0, "", false)                       \
    X(var_continue_on_error, "continue_on_error", false, 0, "", false)                             \
    X(var_memory_share_percent, "memory_share_percent", 25LL, 0, "", false)                        \
    X(var_time_font, "time_font", u"系统默认", 11, "time_style.font", true)                        \
    X(var_font_cn_only, "font_cn_only", true, 0, "", false)                                        \
    X(var_time_size, "time_size", 32LL, 12, "time_style.size", true)                               \
    X(var_time_color, "time_color", u"#FFFFFF", 13, "time_style.color", true)                      \
    X(var_time_outline, "time_outline", u"#000000", 14, "time_style.outline", true)                \
    X(var_time_outline_w, "time_outline_w", 2LL, 15, "time_style.outline_w", true)                 \
    X(var_time_scale, "time_scale", 1.0, 17, "time_style.scale", true)                             \
    X(var_time_opacity, "time_opacity", 1.0, 16, "time_style.opacity", true)                       \
    X(var_jagged, "jagged", false, 18, "time_style.jagged", true)                                  \
    X(var_jagged_strength, "jagged_strength", 2LL, 19, "time_style.jagged_strength", true)         \
    X(var_time_spacing_en, "time_spacing_en", false, 20, "time_style.spacing_en", true)            \
    X(var_time_spacing, "time_spacing", 0LL, 21, "time_style.spacing", true)                       \
    X(var_time_x, "time_x", 50LL, 9, "time_style.x", true)                                         \
    X(var_time_y, "time_y", 50LL, 10, "time_style.y", true)                                        \
    X(pos_time, "pos_time", PositionPreset::BottomRight, 8, "time_style.pos_mode", false)          \
    X(var_pos_ref_w, "pos_ref_w", 0LL, 29, "time_style.ref_w", false)                              \
    X(var_pos_ref_h, "pos_ref_h", 0LL, 30, "time_style.ref_h", false)                              \
    X(var_custom_enable, "custom_enable", false, 22, "custom.enable", true)                        \
    X(var_custom_text, "custom_text", u"", 23, "custom.text", true)                                \
    X(var_custom_sep, "custom_sep", u" ", 24, "custom.sep", true)                                  \
    X(var_custom_density, "custom_density", 0LL, 25, "custom.density", true)                       \
    X(var_preset_sel, "preset_sel", u"", 0, "", false)

// Each setting's default as its typed value, for the typed views of a file's settings.
namespace setting_default {
#define KORVEL_SETTING_DEFAULT(member, key, value, place, path, preview)                           \
    inline constexpr auto member = value;
KORVEL_SETTINGS(KORVEL_SETTING_DEFAULT)
#undef KORVEL_SETTING_DEFAULT
} // namespace setting_default

} // namespace korvel
