#pragma once

#include "base/settings.h"

#include <QString>

#include <optional>

namespace korvel {

// The values a number setting takes, and the step and decimals of its spin box.
struct NumberRange {
    double minimum = 0;
    double maximum = 0;
    double step = 1;
    int decimals = 0;
};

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

// What is wrong with a setting's text, in the user's words with the allowed values ("需要 8 到
// 512 之间的整数，但得到 "-5""); nothing when the setting takes it. The numbers' kinds and
// ranges, the colours' form and the font name (is_font_name_text) are checked; other settings
// are not.
std::optional<QString> value_problem(const SettingRow& row, const QString& text);

// The allowed values of a number or colour setting, in English for the command line ("a whole
// number from 8 to 512"); "" for the others.
QString allowed_values_english(const SettingRow& row);

// Reads a setting of the settings table by its member, checked as value_problem() checks it;
// throws SettingReadError with that text.
long long read_checked_int(SettingVar Settings::*member, const QString& text);
double read_checked_real(SettingVar Settings::*member, const QString& text);
QString read_checked_colour(SettingVar Settings::*member, const QString& text);
QString read_checked_text(SettingVar Settings::*member, const QString& text);

} // namespace korvel
