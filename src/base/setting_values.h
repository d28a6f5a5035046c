#pragma once

#include "base/settings.h"

#include <QString>

#include <optional>

namespace korvel {

// The checks of a setting's type (base/setting_table.h gives each row's): what a write takes,
// what the command line's help and the window's tooltips say it takes.

// The range of a number setting (every integer and real one has one); nullptr for the others.
const NumberRange* number_range(const SettingRow& row);
// Whether the setting holds a colour "#RRGGBB".
bool is_colour_setting(const SettingRow& row);

// A colour as the program writes it: "#" and six hexadecimal digits (the "#" may be left out),
// blanks around allowed.
bool is_colour_text(const QString& text);

// Whether a font name fits a field of the subtitle file's style line: no comma, which ends the
// field, and no control character (a line break would end the line).
bool is_font_name_text(const QString& text);

// A text read as the type's value: a boolean or a number as read_bool, read_int or read_real
// read it, within its range; a colour of the form is_colour_text takes, as it is; a choice's
// label or alias, as its choice; any text as it is. Throws SettingReadError with the problem in
// the user's words and the allowed values ("需要 8 到 512 之间的整数，但得到 "-5"").
SettingValue read_value(const SettingType& type, const QString& text);
// What is wrong with a value of the type, as read_value names it; nothing when it is allowed. A
// text is always allowed (a font name too: the run checks it where it is used). Throws
// std::logic_error for a value of another kind.
std::optional<QString> value_problem(const SettingType& type, const SettingValue& value);
// The value as SettingVar::text() shows it.
QString value_text(const SettingType& type, const SettingValue& value);

// What is wrong with a setting's text, as read_value names it, also for a font name that the
// subtitle file's style cannot hold; nothing when the setting takes it.
std::optional<QString> value_problem(const SettingRow& row, const QString& text);

// A number setting's range as the window's tooltips name it: "8–512", "0.1–5.0" (a real's ends
// with a fraction); "" for the others.
QString range_text(const SettingRow& row);

// The allowed values of a number or colour setting, in English for the command line ("a whole
// number from 8 to 512"); "" for the others.
QString allowed_values_english(const SettingRow& row);

// A value of a file's settings checked against its row's range or form, so that no value the
// window would refuse reaches a subtitle file; throws SettingReadError naming the problem.
long long read_checked_int(SettingVar Settings::*member, long long value);
double read_checked_real(SettingVar Settings::*member, double value);
QString read_checked_colour(SettingVar Settings::*member, const QString& value);
// A font name that the subtitle file's style can hold.
QString read_checked_text(SettingVar Settings::*member, const QString& value);

} // namespace korvel
