/*
 * Reads booleans, integers and real numbers from text and writes them back, and holds the
 * program's settings as variables that tell listeners about writes. SettingVar hands a text to
 * read_value, which comes back to read_bool, read_int and read_real here; the result is checked,
 * stored and then announced. The KORVEL_SETTINGS table is expanded several times with different
 * macros: to list the members, to copy them to and from a JobSettings, and to build the rows. A
 * new row therefore reaches all of these, in the table's order.
 */
#include "base/settings.h"

#include "base/echoed_text.h"
#include "base/setting_values.h"

#include <QDateTime>

#include <charconv>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

[[noreturn]] void fail_read(const QString& expected, const QString& text) {
    throw SettingReadError(u"%1，但得到 \"%2\""_s.arg(expected, echoed_text(text)).toStdString());
}

// std::isdigit would be undefined for a negative char, which a Latin-1 letter can be.
bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// Moves i past the digits at s[i...]; gives how many there were.
qsizetype skip_digits(const QByteArray& s, qsizetype& i) {
    const qsizetype start = i;
    while (i < s.size() && is_ascii_digit(s[i]))
        ++i;
    return i - start;
}

// What the characters of a decimal text tell before it is converted.
struct DecimalShape {
    qsizetype mantissa_start = 0; // after the sign
    bool negative = false;
    bool is_integer = false;    // digits alone
    bool tiny_exponent = false; // a negative exponent
};

// Checks a non-empty s against [sign] digits [. digits] [e [sign] digits] with at least one digit
// in the mantissa; nothing when it does not match.
std::optional<DecimalShape> decimal_shape(const QByteArray& s) {
    // "-1.5e-3" gives negative, mantissa_start 1 and tiny_exponent. ".5" and "5." pass with their
    // one digit; "." and "1e" give nothing.
    DecimalShape shape;
    qsizetype i = 0;
    if (s[i] == '+' || s[i] == '-')
        shape.negative = s[i++] == '-';
    shape.mantissa_start = i;
    qsizetype digits = skip_digits(s, i);
    // Decided before the point is skipped, so "5." does not count as an integer.
    shape.is_integer = i == s.size() && digits > 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        digits += skip_digits(s, i);
    }
    if (digits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            shape.tiny_exponent = s[i++] == '-';
        if (skip_digits(s, i) == 0)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    return shape;
}

// Parses [sign] digits [. digits] [e [sign] digits] (at least one digit in the mantissa) after
// trimming blanks; gives false for anything else, including inf and nan.
bool parse_decimal(const QString& text, double& value, bool& is_integer) {
    // Characters outside Latin-1 may be dropped or turned into "?": the size test catches the
    // first case, decimal_shape the second.
    const QByteArray s = text.trimmed().toLatin1();
    if (s.isEmpty() || text.trimmed().size() != s.size())
        return false;
    const std::optional<DecimalShape> shape = decimal_shape(s);
    if (!shape)
        return false;
    is_integer = shape->is_integer;
    // from_chars takes no leading "+", so the conversion starts after the sign, which is applied
    // at the end.
    const auto [end, ec] =
        std::from_chars(s.constData() + shape->mantissa_start, s.constData() + s.size(), value);
    // from_chars reports too large and too small with the same error and leaves value untouched.
    // The exponent's sign tells them apart: "1e-400" reads as 0, "1e400" is refused.
    if (ec == std::errc::result_out_of_range && shape->tiny_exponent)
        value = 0.0; // too small to hold: reads as zero
    else if (ec != std::errc() || end != s.constData() + s.size())
        return false;
    if (shape->negative)
        value = -value;
    return true;
}

} // namespace

bool read_bool(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == u"1"_s || t == u"true"_s || t == u"yes"_s || t == u"on"_s)
        return true;
    if (t == u"0"_s || t == u"false"_s || t == u"no"_s || t == u"off"_s)
        return false;
    // Other whole numbers count as true unless zero: "2" and "-1" are true, "00" is false, and
    // "1.0" is refused.
    bool ok = false;
    const long long number = t.toLongLong(&ok);
    if (ok)
        return number != 0;
    fail_read(u"需要布尔值"_s, text);
}

long long read_int(const QString& text) {
    double value = 0;
    bool is_integer = false;
    if (!parse_decimal(text, value, is_integer))
        fail_read(u"需要整数"_s, text);
    // A double holds every whole number only up to 2^53, so "9007199254740993" would lose its last
    // digit. Digits alone are therefore read again as a long long.
    if (is_integer) {
        bool ok = false;
        const long long exact = text.trimmed().toLongLong(&ok);
        if (ok)
            return exact;
    }
    // Cuts toward zero: "12.7" gives 12, "-3.9" gives -3 and "1e3" gives 1000.
    const double truncated = std::trunc(value);
    // The bounds lie just inside those of long long, about 9.22e18, so the cast below is defined.
    // "9300000000000000000" fails toLongLong above and is refused here.
    if (!(truncated >= -9.2e18 && truncated <= 9.2e18))
        fail_read(u"整数超出范围"_s, text);
    return static_cast<long long>(truncated);
}

double read_real(const QString& text) {
    double value = 0;
    bool is_integer = false;
    if (!parse_decimal(text, value, is_integer))
        fail_read(u"需要数字"_s, text);
    return value;
}

QString bool_text(bool value) {
    return value ? u"1"_s : u"0"_s;
}

QString int_text(long long value) {
    return QString::number(value);
}

QString real_text(double value) {
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // 5.0 comes out as "5" and becomes "5.0". "1e+30" stays as it is, since ".0" after an exponent
    // would not parse again.
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += u".0"_s;
    return text;
}

// The starting value is stored without a check.
SettingVar::SettingVar(QString name, const SettingType& type, SettingValue value)
    : name_(std::move(name)), type_(type), value_(std::move(value)) {}

QString SettingVar::text() const {
    return value_text(type_, value_);
}

void SettingVar::set(const QString& text) {
    // A refused text throws before anything is stored, so the old value stays and no listener
    // runs.
    set_value(read_value(type_, text));
}

void SettingVar::set_value(const SettingValue& value) {
    // Needed for callers that bring a typed value, such as assign, and so have not been through
    // read_value.
    if (const std::optional<QString> problem = value_problem(type_, value))
        throw SettingReadError(problem->toStdString());
    // Stored before the calls, so that a listener reading the setting sees the new value. Writing
    // an equal value calls the listeners too.
    value_ = value;
    // A listener may add listeners; call those present at the write.
    const auto count = listeners_.size();
    for (std::size_t i = 0; i < count; ++i)
        listeners_[i]();
}

void SettingVar::add_listener(std::function<void()> listener) {
    listeners_.push_back(std::move(listener));
}

QString local_time_now_text() {
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

Settings::Settings() {
#define KORVEL_SETTING_ADDRESS(member, key, type, value, place, path, preview)                     \
    all_.push_back(&(member));
    // Keeps pointers to this object's own members, in the table's order; they hold only while the
    // object stays where it is.
    KORVEL_SETTINGS(KORVEL_SETTING_ADDRESS)
#undef KORVEL_SETTING_ADDRESS
}

// Looks for the member's name, such as "var_gap", not the public key "gap"; gives nullptr for an
// unknown name.
SettingVar* Settings::find(const QString& member_name) const {
    for (SettingVar* var : all_)
        if (var->name() == member_name)
            return var;
    return nullptr;
}

JobSettings Settings::snapshot() const {
    JobSettings job;
// The type asked of get comes from the row's default, so changing a default's type changes how its
// member is read here.
#define KORVEL_SETTING_COPY(member, key, type, value, place, path, preview)                        \
    job.member = (member).get<decltype(initial_value(value))>();
    KORVEL_SETTINGS(KORVEL_SETTING_COPY)
#undef KORVEL_SETTING_COPY
    return job;
}

// Writes one member at a time, each with its check and its listeners. A listener of var_mode thus
// runs while var_gap still has its old value.
void Settings::assign(const JobSettings& job) {
#define KORVEL_SETTING_ASSIGN(member, key, type, value, place, path, preview)                      \
    (member).set_value(held_value(job.member));
    KORVEL_SETTINGS(KORVEL_SETTING_ASSIGN)
#undef KORVEL_SETTING_ASSIGN
}

std::span<const SettingRow> setting_rows() {
    using std::remove_cvref_t;
// The defaults are functions, not stored values, so each call evaluates them afresh. The unary
// plus turns each lambda into a plain function pointer.
#define KORVEL_SETTING_ROW(member, key, type, value, place, path, preview)                         \
    SettingRow{&Settings::member,                                                                  \
               #member,                                                                            \
               key,                                                                                \
               row_type<std::decay_t<decltype(value)>>(type),                                      \
               std::is_same_v<remove_cvref_t<decltype(value)>, StartTimeNow>,                      \
               +[] { return held_value(value); },                                                  \
               +[] {                                                                               \
                   return value_text(row_type<std::decay_t<decltype(value)>>(type),                \
                                     held_value(value));                                           \
               },                                                                                  \
               place,                                                                              \
               path,                                                                               \
               preview},
    // Static, so the rows are built once and pointers to them, as setting_row returns, stay valid
    // after the call.
    static const SettingRow rows[] = {KORVEL_SETTINGS(KORVEL_SETTING_ROW)};
#undef KORVEL_SETTING_ROW
// Stops the build when a row's default does not suit the kind of its type.
#define KORVEL_SETTING_FITS(member, key, type, value, place, path, preview)                        \
    static_assert(default_fits<decltype(value)>((type).kind), #member "'s default is of its "      \
                                                                      "type");
    KORVEL_SETTINGS(KORVEL_SETTING_FITS)
#undef KORVEL_SETTING_FITS
    return rows;
}

const SettingRow* setting_row(const SettingVar& var) {
    for (const SettingRow& row : setting_rows())
        if (var.name() == QLatin1StringView(row.member))
            return &row;
    return nullptr;
}

// The match is exact, case included: "gap" finds the row of var_gap, while "Gap" and "var_gap"
// give nullptr.
const SettingRow* setting_row_by_key(const QString& key) {
    for (const SettingRow& row : setting_rows())
        if (key == QLatin1StringView(row.key))
            return &row;
    return nullptr;
}

} // namespace korvel
