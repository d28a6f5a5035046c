#pragma once

#include "base/choices.h"

namespace korvel {

// The default of the start time: the local time when the settings are made.
struct StartTimeNow {};

// Every setting of the program, one row each, in the order the settings are made (the order of
// the command line's help and of its list of names).
//   member   the Settings member and the setting's internal name
//   key      the public name: the command line's --set NAME
//   type     what it holds (base/settings.h): a text, a font name, a boolean, a whole or real
//            number within its range (and its spin box's step and decimals), a colour "#RRGGBB"
//            or a choice of the default's enum. The stored value, the checks of every write,
//            the command line's help and the window's spin boxes and tooltips come from it.
//            (memory_share_percent: the share of the machine's memory the files under way may
//            take together; pos_ref_w/h 0: the reference size is not known.)
//   default  the default value, of the type's kind (a text, a bool, a long long, a double, a
//            choice enum) or StartTimeNow
//   preset   where a preset stores it: its place in the record (1 first, 0 not stored) and
//            its path there ("section.key" or "key")
//   preview  whether every write redraws the preview (the other settings' controls ask for a
//            redraw themselves where it matters)
// X(member, key, type, default, preset place, preset path, preview)
#define KORVEL_SETTINGS(X)                                                                         \
    X(var_txt, "txt", text_type(), u"", 0, "", false)                                              \
    X(var_outdir, "outdir", text_type(), u"", 0, "", false)                                        \
    X(var_mode, "mode", choice_type(), ChainMode::Chain, 1, "mode", false)                         \
    X(var_start, "start", text_type(), StartTimeNow{}, 2, "start", true)                           \
    X(var_gap, "gap", text_type(), u"00:05:00", 3, "gap", false)                                   \
    X(var_time_zone, "time_zone", text_type(), u"", 31, "file_time.zone", false)                   \
    X(var_clock_offset, "clock_offset", text_type(), u"+00:00:00", 32, "file_time.offset", false)  \
    X(var_clock_rate, "clock_rate", text_type(), u"auto", 36, "file_time.clock_rate", false)       \
    X(var_name_pattern, "name_pattern", text_type(), u"", 33, "file_time.name_pattern", false)     \
    X(var_creation_time_as, "creation_time_as", choice_type(), CreationTimeAs::UtcStart, 34,       \
      "file_time.creation_time_as", false)                                                         \
    X(var_time_kind, "time_kind", choice_type(), TimeKind::Running, 4, "time.kind", false)         \
    X(var_fmt, "fmt", text_type(), u"%Y-%m-%d %H:%M:%S", 5, "time.fmt", true)                      \
    X(var_weekday, "weekday", bool_type(), true, 6, "time.weekday", true)                          \
    X(var_weekday_pos, "weekday_pos", choice_type(), WeekdayPos::Right, 7, "time.weekday_pos",     \
      true)                                                                                        \
    X(var_output_mode, "output_mode", choice_type(), OutputMode::BurnIn, 26, "output_mode", false) \
    X(var_keep_ext, "keep_ext", bool_type(), true, 27, "keep_ext", false)                          \
    X(var_keep_structure, "keep_structure", bool_type(), true, 28, "keep_structure", false)        \
    X(var_embed_font, "embed_font", bool_type(), true, 35, "embed_font", false)                    \
    X(var_parallel, "parallel", int_type(1, 8), 4LL, 0, "", false)                                 \
    X(var_overwrite, "overwrite", bool_type(), false, 0, "", false)                                \
    X(var_output_folder_shared, "output_folder_shared", bool_type(), false, 0, "", false)          \
    X(var_continue_on_error, "continue_on_error", bool_type(), false, 0, "", false)                \
    X(var_memory_share_percent, "memory_share_percent", int_type(25, 90), 25LL, 0, "", false)      \
    X(var_time_font, "time_font", font_type(), u"系统默认", 11, "time_style.font", true)           \
    X(var_font_cn_only, "font_cn_only", bool_type(), true, 0, "", false)                           \
    X(var_time_size, "time_size", int_type(8, 512), 32LL, 12, "time_style.size", true)             \
    X(var_time_color, "time_color", colour_type(), u"#FFFFFF", 13, "time_style.color", true)       \
    X(var_time_outline, "time_outline", colour_type(), u"#000000", 14, "time_style.outline", true) \
    X(var_time_outline_w, "time_outline_w", int_type(0, 20), 2LL, 15, "time_style.outline_w",      \
      true)                                                                                        \
    X(var_time_scale, "time_scale", real_type(0.1, 5.0, 0.1, 1), 1.0, 17, "time_style.scale",      \
      true)                                                                                        \
    X(var_time_opacity, "time_opacity", real_type(0.0, 1.0, 0.05, 2), 1.0, 16,                     \
      "time_style.opacity", true)                                                                  \
    X(var_jagged, "jagged", bool_type(), false, 18, "time_style.jagged", true)                     \
    X(var_jagged_strength, "jagged_strength", int_type(1, 8), 2LL, 19,                             \
      "time_style.jagged_strength", true)                                                          \
    X(var_time_spacing_en, "time_spacing_en", bool_type(), false, 20, "time_style.spacing_en",     \
      true)                                                                                        \
    X(var_time_spacing, "time_spacing", int_type(0, 100), 0LL, 21, "time_style.spacing", true)     \
    X(var_time_x, "time_x", int_type(0, 99999), 50LL, 9, "time_style.x", true)                     \
    X(var_time_y, "time_y", int_type(0, 99999), 50LL, 10, "time_style.y", true)                    \
    X(pos_time, "pos_time", choice_type(), PositionPreset::BottomRight, 8, "time_style.pos_mode",  \
      false)                                                                                       \
    X(var_pos_ref_w, "pos_ref_w", int_type(0, 99999), 0LL, 29, "time_style.ref_w", false)          \
    X(var_pos_ref_h, "pos_ref_h", int_type(0, 99999), 0LL, 30, "time_style.ref_h", false)          \
    X(var_custom_enable, "custom_enable", bool_type(), false, 22, "custom.enable", true)           \
    X(var_custom_text, "custom_text", text_type(), u"", 23, "custom.text", true)                   \
    X(var_custom_sep, "custom_sep", text_type(), u" ", 24, "custom.sep", true)                     \
    X(var_custom_density, "custom_density", int_type(0, 10), 0LL, 25, "custom.density", true)      \
    X(var_preset_sel, "preset_sel", text_type(), u"", 0, "", false)

// Each setting's default as its typed value, for the typed views of a file's settings.
namespace setting_default {
#define KORVEL_SETTING_DEFAULT(member, key, type, value, place, path, preview)                     \
    inline constexpr auto member = value;
KORVEL_SETTINGS(KORVEL_SETTING_DEFAULT)
#undef KORVEL_SETTING_DEFAULT
} // namespace setting_default

} // namespace korvel
