/*
 * Converts settings between text and typed values and decides which values a setting takes,
 * wording each problem for the user. A text goes through read_value, which parses it and hands
 * numbers on to the typed value_problem, so texts and typed writes meet the same ranges. The rule
 * for font names lies outside that path: only the value_problem that gets a whole row applies it.
 * The read_checked functions start from a member of Settings, look up its row and throw
 * SettingReadError where value_problem would return a text.
 */
#include "base/setting_values.h"

#include "base/echoed_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// Compares pointers to members, so no name is needed. A member without a row is a programming
// error, hence logic_error and not the SettingReadError whose text is meant for users.
const SettingRow& row_of(SettingVar Settings::*member) {
    for (const SettingRow& row : setting_rows())
        if (row.var == member)
            return row;
    throw std::logic_error("a member of Settings has a row");
}

// Up to fifteen significant digits without trailing zeros: 512.0 gives "512" and 0.1 gives "0.1".
QString number_text(double value) {
    return QString::number(value, 'g', 15);
}

QString quoted(const QString& text) {
    return u"\"%1\""_s.arg(echoed_text(text));
}

bool is_number(SettingKind kind) {
    return kind == SettingKind::Integer || kind == SettingKind::Real;
}

QString range_problem(const SettingType& type, const QString& shown) {
    // All four texts go into one arg call, so a "%1" inside the user's text is not taken for a
    // place marker.
    return u"需要 %1 到 %2 之间的%3，但得到 %4"_s.arg(
        number_text(type.range.minimum), number_text(type.range.maximum),
        type.kind == SettingKind::Integer ? u"整数"_s : u"数字"_s, quoted(shown));
}

QString colour_problem(const QString& shown) {
    return u"需要 #RRGGBB 形式的颜色（如 #FFFFFF），但得到 %1"_s.arg(quoted(shown));
}

QString font_problem(const QString& shown) {
    return u"字体名称不能含有逗号或换行等控制字符（字幕样式的各项以逗号分隔），但得到 %1"_s.arg(
        quoted(shown));
}

bool within(const NumberRange& range, double value) {
    // NaN fails both comparisons and so counts as outside.
    return value >= range.minimum && value <= range.maximum;
}

// The value's alternative for the kind.
bool holds_kind(SettingKind kind, const SettingValue& value) {
    // A choice is held as a number, hence in the same alternative as an integer.
    switch (kind) {
    case SettingKind::Text:
    case SettingKind::Colour:
        return std::holds_alternative<QString>(value);
    case SettingKind::Boolean:
        return std::holds_alternative<bool>(value);
    case SettingKind::Integer:
    case SettingKind::Choice:
        return std::holds_alternative<long long>(value);
    case SettingKind::Real:
        return std::holds_alternative<double>(value);
    }
    return false;
}

} // namespace

const NumberRange* number_range(const SettingRow& row) {
    return is_number(row.type.kind) ? &row.type.range : nullptr;
}

bool is_colour_setting(const SettingRow& row) {
    return row.type.kind == SettingKind::Colour;
}

bool is_colour_text(const QString& text) {
    // Exactly six digits are needed, so the short form "#FFF" does not match.
    static const QRegularExpression form(u"^\\s*#?[0-9A-Fa-f]{6}\\s*$"_s);
    return form.match(text).hasMatch();
}

bool is_font_name_text(const QString& text) {
    // An empty name passes, as none_of is true for an empty range.
    return std::none_of(text.begin(), text.end(),
                        [](QChar c) { return c == u',' || c.category() == QChar::Other_Control; });
}

SettingValue read_value(const SettingType& type, const QString& text) {
    switch (type.kind) {
    case SettingKind::Text:
        return text;
    case SettingKind::Boolean:
        return read_bool(text);
    case SettingKind::Colour:
        if (!is_colour_text(text))
            throw SettingReadError(colour_problem(text).toStdString());
        // Returned as typed: "ffffff" stays without its "#" and blanks around it remain, so
        // whoever uses the value must allow for both.
        return text;
    case SettingKind::Choice:
        if (const std::optional<long long> value = type.choice->value_of(text))
            return *value;
        fail_choice(text, type.choice->labels());
    case SettingKind::Integer:
    case SettingKind::Real:
        break;
    }
    SettingValue value;
    try {
        if (type.kind == SettingKind::Integer)
            value = read_int(text);
        else
            value = read_real(text);
    } catch (const SettingReadError&) {
        // Replaces the parser's message, which names no limits: "abc" for a setting from 8 to 512
        // is answered with that range.
        throw SettingReadError(range_problem(type, text).toStdString());
    }
    // The number is checked after conversion, but the message shows the text as typed. For 8 to
    // 512, "512.9" is cut to 512 and passes, while "7.9" becomes 7 and is refused as "7.9".
    if (value_problem(type, value))
        throw SettingReadError(range_problem(type, text).toStdString());
    return value;
}

std::optional<QString> value_problem(const SettingType& type, const SettingValue& value) {
    // Comes first because the std::get calls below rely on the value holding the kind's
    // alternative.
    if (!holds_kind(type.kind, value))
        throw std::logic_error("a setting's value of another kind");
    switch (type.kind) {
    case SettingKind::Text:
    case SettingKind::Boolean:
        return std::nullopt;
    case SettingKind::Colour:
        if (is_colour_text(std::get<QString>(value)))
            return std::nullopt;
        return colour_problem(std::get<QString>(value));
    case SettingKind::Choice:
        // An empty label means that the number is none of the type's choices.
        if (!type.choice->label_of(std::get<long long>(value)).isEmpty())
            return std::nullopt;
        return u"无效的选项 %1"_s.arg(std::get<long long>(value));
    case SettingKind::Integer:
        if (within(type.range, static_cast<double>(std::get<long long>(value))))
            return std::nullopt;
        return range_problem(type, int_text(std::get<long long>(value)));
    case SettingKind::Real:
        if (within(type.range, std::get<double>(value)))
            return std::nullopt;
        return range_problem(type, real_text(std::get<double>(value)));
    }
    return std::nullopt;
}

QString value_text(const SettingType& type, const SettingValue& value) {
    // The kind is not checked here: a value of another kind makes std::get throw
    // std::bad_variant_access.
    switch (type.kind) {
    case SettingKind::Text:
    case SettingKind::Colour:
        return std::get<QString>(value);
    case SettingKind::Boolean:
        return bool_text(std::get<bool>(value));
    case SettingKind::Integer:
        return int_text(std::get<long long>(value));
    case SettingKind::Real:
        return real_text(std::get<double>(value));
    case SettingKind::Choice:
        return type.choice->label_of(std::get<long long>(value));
    }
    return {};
}

std::optional<QString> value_problem(const SettingRow& row, const QString& text) {
    // Must be asked separately, since read_value takes any text for a text setting, font names
    // included.
    if (row.type.font_name && !is_font_name_text(text))
        return font_problem(text);
    try {
        read_value(row.type, text);
    } catch (const SettingReadError& e) {
        // The messages were made with toStdString, which writes UTF-8, so they are read back the
        // same way.
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

QString range_text(const SettingRow& row) {
    const NumberRange* range = number_range(row);
    if (range == nullptr)
        return {};
    if (row.type.kind == SettingKind::Integer)
        return u"%1–%2"_s.arg(number_text(range->minimum), number_text(range->maximum));
    // real_text keeps the fraction: 0.0 to 1.0 shows as "0.0–1.0", where number_text would give
    // "0–1".
    return u"%1–%2"_s.arg(real_text(range->minimum), real_text(range->maximum));
}

QString allowed_values_english(const SettingRow& row) {
    if (row.type.font_name)
        return u"a font name without commas or control characters"_s;
    if (is_colour_setting(row))
        return u"a colour #RRGGBB"_s;
    const NumberRange* range = number_range(row);
    if (range == nullptr)
        return {};
    return u"%1 from %2 to %3"_s.arg(row.type.kind == SettingKind::Integer ? u"a whole number"_s
                                                                           : u"a number"_s,
                                     number_text(range->minimum), number_text(range->maximum));
}

namespace {

// Returns the value unchanged or throws. Value must suit the member's kind: a long long for a
// colour setting ends in the std::logic_error of value_problem.
template <typename Value> Value checked(SettingVar Settings::*member, const Value& value) {
    if (const std::optional<QString> problem = value_problem(row_of(member).type, value))
        throw SettingReadError(problem->toStdString());
    return value;
}

} // namespace

long long read_checked_int(SettingVar Settings::*member, long long value) {
    return checked(member, value);
}

double read_checked_real(SettingVar Settings::*member, double value) {
    return checked(member, value);
}

QString read_checked_colour(SettingVar Settings::*member, const QString& value) {
    return checked(member, value);
}

QString read_checked_text(SettingVar Settings::*member, const QString& value) {
    // Uses the form that takes the row, since the typed one lets every text pass and a font name
    // would go unchecked.
    if (const std::optional<QString> problem = value_problem(row_of(member), value))
        throw SettingReadError(problem->toStdString());
    return value;
}

} // namespace korvel
