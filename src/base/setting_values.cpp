#include "base/setting_values.h"

#include "base/echoed_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

struct RangeRow {
    SettingVar Settings::*var;
    NumberRange range;
};

// The one table of the number settings' ranges; the window's spin boxes take theirs from here.
const std::array<RangeRow, 13>& range_rows() {
    static const std::array<RangeRow, 13> rows{{
        {&Settings::var_parallel, {1, 8}},
        // The share of the machine's memory the files under way may take together.
        {&Settings::var_memory_share_percent, {25, 90}},
        {&Settings::var_time_size, {8, 512}},
        {&Settings::var_time_outline_w, {0, 20}},
        {&Settings::var_time_scale, {0.1, 5.0, 0.1, 1}},
        {&Settings::var_time_opacity, {0.0, 1.0, 0.05, 2}},
        {&Settings::var_jagged_strength, {1, 8}},
        {&Settings::var_time_spacing, {0, 100}},
        {&Settings::var_time_x, {0, 99999}},
        {&Settings::var_time_y, {0, 99999}},
        {&Settings::var_pos_ref_w, {0, 99999}}, // 0: the size is not known
        {&Settings::var_pos_ref_h, {0, 99999}},
        {&Settings::var_custom_density, {0, 10}},
    }};
    return rows;
}

const SettingRow& row_of(SettingVar Settings::*member) {
    for (const SettingRow& row : setting_rows())
        if (row.var == member)
            return row;
    throw std::logic_error("a member of Settings has a row");
}

QString number_text(double value) {
    return QString::number(value, 'g', 15);
}

QString quoted(const QString& text) {
    return u"\"%1\""_s.arg(echoed_text(text));
}

} // namespace

const NumberRange* number_range(const SettingRow& row) {
    for (const RangeRow& entry : range_rows())
        if (entry.var == row.var)
            return &entry.range;
    return nullptr;
}

bool is_colour_setting(const SettingRow& row) {
    return row.var == &Settings::var_time_color || row.var == &Settings::var_time_outline;
}

bool is_colour_text(const QString& text) {
    static const QRegularExpression form(u"^\\s*#?[0-9A-Fa-f]{6}\\s*$"_s);
    return form.match(text).hasMatch();
}

bool is_font_name_text(const QString& text) {
    return std::none_of(text.begin(), text.end(),
                        [](QChar c) { return c == u',' || c.category() == QChar::Other_Control; });
}

std::optional<QString> value_problem(const SettingRow& row, const QString& text) {
    if (row.var == &Settings::var_time_font) {
        if (is_font_name_text(text))
            return std::nullopt;
        return u"字体名称不能含有逗号或换行等控制字符（字幕样式的各项以逗号分隔），但得到 %1"_s.arg(
            quoted(text));
    }
    if (is_colour_setting(row)) {
        if (is_colour_text(text))
            return std::nullopt;
        return u"需要 #RRGGBB 形式的颜色（如 #FFFFFF），但得到 %1"_s.arg(quoted(text));
    }
    const NumberRange* range = number_range(row);
    if (range == nullptr)
        return std::nullopt;
    const bool whole = row.kind == SettingKind::Integer;
    double value = 0;
    bool readable = true;
    try {
        value = whole ? static_cast<double>(read_int(text)) : read_real(text);
    } catch (const SettingReadError&) {
        readable = false;
    }
    if (readable && value >= range->minimum && value <= range->maximum)
        return std::nullopt;
    return u"需要 %1 到 %2 之间的%3，但得到 %4"_s.arg(number_text(range->minimum),
                                                      number_text(range->maximum),
                                                      whole ? u"整数"_s : u"数字"_s, quoted(text));
}

QString allowed_values_english(const SettingRow& row) {
    if (row.var == &Settings::var_time_font)
        return u"a font name without commas or control characters"_s;
    if (is_colour_setting(row))
        return u"a colour #RRGGBB"_s;
    const NumberRange* range = number_range(row);
    if (range == nullptr)
        return {};
    return u"%1 from %2 to %3"_s.arg(row.kind == SettingKind::Integer ? u"a whole number"_s
                                                                      : u"a number"_s,
                                     number_text(range->minimum), number_text(range->maximum));
}

namespace {

void check(SettingVar Settings::*member, const QString& text) {
    if (const std::optional<QString> problem = value_problem(row_of(member), text))
        throw SettingReadError(problem->toStdString());
}

} // namespace

long long read_checked_int(SettingVar Settings::*member, const QString& text) {
    check(member, text);
    return read_int(text);
}

double read_checked_real(SettingVar Settings::*member, const QString& text) {
    check(member, text);
    return read_real(text);
}

QString read_checked_colour(SettingVar Settings::*member, const QString& text) {
    check(member, text);
    return text;
}

QString read_checked_text(SettingVar Settings::*member, const QString& text) {
    check(member, text);
    return text;
}

} // namespace korvel
