#pragma once

#include "base/setting_table.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

namespace korvel {

// What a setting holds: a text (a date-time, a gap, a path, a font name: what the user types
// freely, checked where it is used), a boolean, a whole or a real number within a range, a colour
// "#RRGGBB" or one of a choice's labels.
enum class SettingKind { Text, Boolean, Integer, Real, Colour, Choice };

// A setting's text that cannot be read as its kind, or a value outside its type's range or form;
// what() is the user's text.
class SettingReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The values a number setting takes, and the step and decimals of its spin box.
struct NumberRange {
    double minimum = 0;
    double maximum = 0;
    double step = 1;
    int decimals = 0;
};

struct ChoiceTable;

// A setting's type, from its row of the settings table.
struct SettingType {
    SettingKind kind = SettingKind::Text;
    NumberRange range;                   // an Integer's or a Real's
    bool font_name = false;              // a Text that names a font (is_font_name_text)
    const ChoiceTable* choice = nullptr; // a Choice's labels
};

// The types of the settings table's rows.
constexpr SettingType text_type() {
    return {};
}
constexpr SettingType font_type() {
    SettingType type;
    type.font_name = true;
    return type;
}
constexpr SettingType bool_type() {
    SettingType type;
    type.kind = SettingKind::Boolean;
    return type;
}
constexpr SettingType int_type(double minimum, double maximum) {
    SettingType type;
    type.kind = SettingKind::Integer;
    type.range = {minimum, maximum, 1, 0};
    return type;
}
constexpr SettingType real_type(double minimum, double maximum, double step, int decimals) {
    SettingType type;
    type.kind = SettingKind::Real;
    type.range = {minimum, maximum, step, decimals};
    return type;
}
constexpr SettingType colour_type() {
    SettingType type;
    type.kind = SettingKind::Colour;
    return type;
}
// The choices are those of the default's enum.
constexpr SettingType choice_type() {
    SettingType type;
    type.kind = SettingKind::Choice;
    return type;
}

// A setting's value as its kind holds it: a Text or a Colour as a QString, a Choice as its enum's
// value.
using SettingValue = std::variant<bool, long long, double, QString>;

// Reads a setting's text as a kind. Integers accept an optional sign and surrounding blanks; a
// real number is truncated toward zero ("12.7" reads as 12). Booleans accept 1/0, true/false,
// yes/no and on/off in any letter case, and any other integer (non-zero is true).
bool read_bool(const QString& text);
long long read_int(const QString& text);
double read_real(const QString& text);

// The text a boolean or a number is written as.
QString bool_text(bool value);
QString int_text(long long value);
QString real_text(double value); // shortest form that reads back exactly, always with a fraction

// One observable setting: a value of its type, and listeners called on every write (also when
// the value does not change). A write outside the type (a number out of its range, a colour of
// another form, a label of no choice) throws SettingReadError naming the problem; the value
// stays and no listener runs. A text is never refused: what it means is checked where it is
// used (the run refuses a start that does not read, or a font name with a comma).
class SettingVar {
public:
    SettingVar(QString name, const SettingType& type, SettingValue value);
    SettingVar(const SettingVar&) = delete;
    SettingVar& operator=(const SettingVar&) = delete;

    const QString& name() const { return name_; }
    SettingKind kind() const { return type_.kind; }
    const SettingType& type() const { return type_; }
    const SettingValue& value() const { return value_; }
    // The value as the window shows it and the command line takes it: a text as it is, a
    // choice's label, a boolean as "1" or "0", a number as int_text or real_text write it.
    QString text() const;

    // Writes a text read as the setting's type (a choice's label or alias).
    void set(const QString& text);
    void set_value(const SettingValue& value);
    void set_bool(bool value) { set_value(value); }
    void set_int(long long value) { set_value(value); }
    void set_real(double value) { set_value(value); }

    bool get_bool() const { return std::get<bool>(value_); }
    long long get_int() const { return std::get<long long>(value_); }
    double get_real() const { return std::get<double>(value_); }
    // The value as the JobSettings field of its row holds it.
    template <typename Value> Value get() const {
        if constexpr (std::is_enum_v<Value>)
            return static_cast<Value>(std::get<long long>(value_));
        else
            return std::get<Value>(value_);
    }

    // A listener may add listeners while it is called; they run from the next write.
    void add_listener(std::function<void()> listener);

private:
    QString name_;
    SettingType type_;
    SettingValue value_;
    // Its elements stay in place as it grows, so that adding one while a listener runs does not
    // move the listener that runs.
    std::deque<std::function<void()>> listeners_;
};

// The local time now as "YYYY-MM-DD HH:MM:SS", the start time offered at start-up.
QString local_time_now_text();

// The type a default gives a JobSettings field, and the default as that type.
template <typename Default> struct SettingValueOf { using type = Default; };
template <> struct SettingValueOf<const char16_t*> { using type = QString; };
template <> struct SettingValueOf<StartTimeNow> { using type = QString; };
template <typename Default>
using setting_value_t = typename SettingValueOf<std::decay_t<Default>>::type;

inline QString initial_value(const char16_t* value) {
    return QString::fromUtf16(value);
}
inline QString initial_value(StartTimeNow) {
    return local_time_now_text();
}
template <typename Value> Value initial_value(Value value) {
    return value;
}

// Whether a default's type is that of the kind, checked for every row of the table.
template <typename Default> constexpr bool default_fits(SettingKind kind) {
    using Value = setting_value_t<Default>;
    switch (kind) {
    case SettingKind::Text:
    case SettingKind::Colour:
        return std::is_same_v<Value, QString>;
    case SettingKind::Boolean:
        return std::is_same_v<Value, bool>;
    case SettingKind::Integer:
        return std::is_same_v<Value, long long>;
    case SettingKind::Real:
        return std::is_same_v<Value, double>;
    case SettingKind::Choice:
        return std::is_enum_v<Value>;
    }
    return false;
}

// A default, or a JobSettings field, as the value a setting holds.
template <typename Default> SettingValue held_value(const Default& value) {
    if constexpr (std::is_enum_v<Default>)
        return static_cast<long long>(value);
    else
        return initial_value(value);
}

// A plain copy of every setting's value, safe to hand to another thread.
struct JobSettings {
#define KORVEL_JOB_FIELD(member, key, type, value, place, path, preview)                           \
    using member##_type = decltype(initial_value(value));                                          \
    member##_type member = initial_value(value);
    KORVEL_SETTINGS(KORVEL_JOB_FIELD)
#undef KORVEL_JOB_FIELD
};

// The type of a row: a choice's table is its default's enum's.
template <typename Default> SettingType row_type(SettingType type);

// All settings of one program run, each starting at its default.
class Settings {
public:
    Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

#define KORVEL_SETTING_MEMBER(member, key, type, value, place, path, preview)                      \
    SettingVar member{QStringLiteral(#member), row_type<std::decay_t<decltype(value)>>(type),      \
                      held_value(value)};
    KORVEL_SETTINGS(KORVEL_SETTING_MEMBER)
#undef KORVEL_SETTING_MEMBER

    // Every setting in creation order.
    const std::vector<SettingVar*>& all() const {
        return all_;
    }
    // The setting of that member name, or nullptr.
    SettingVar* find(const QString& member_name) const;

    JobSettings snapshot() const;
    // Writes every value of a copy, as snapshot() took it.
    void assign(const JobSettings& job);

private:
    std::vector<SettingVar*> all_;
};

// A choice setting's labels, seen without its enum type.
struct ChoiceTable {
    QStringList (*labels)();
    std::optional<QString> (*label_or_alias)(const QString& text);
    QString (*labels_with_aliases)();
    QString (*label_of)(long long value); // "" for no choice
    std::optional<long long> (*value_of)(const QString& label_or_alias);
};

// The table of a choice enum; nullptr for the types of other settings.
template <typename Value> const ChoiceTable* choice_table() {
    if constexpr (std::is_enum_v<Value>) {
        static constexpr ChoiceTable table{
            &choice_label_list<Value>, &label_or_alias<Value>, &labels_with_aliases<Value>,
            [](long long value) { return choice_label(static_cast<Value>(value)); },
            [](const QString& text) -> std::optional<long long> {
                for (const ChoiceLabel<Value>& entry : choice_labels(Value{}))
                    if (text == QStringView(entry.label) ||
                        text.compare(QStringView(entry.alias), Qt::CaseInsensitive) == 0)
                        return static_cast<long long>(entry.value);
                return std::nullopt;
            }};
        return &table;
    } else {
        return nullptr;
    }
}

template <typename Default> SettingType row_type(SettingType type) {
    type.choice = choice_table<Default>();
    return type;
}

// One row of the settings table (base/setting_table.h) as the program reads it.
struct SettingRow {
    SettingVar Settings::*var;
    const char* member;
    const char* key;
    SettingType type;
    bool starts_now; // the default is the time the settings are made
    SettingValue (*default_value)();
    QString (*default_text)();
    int preset_place; // 0: presets do not store it
    const char* preset_path;
    bool preview;
};

// Every row, in the order of the table.
std::span<const SettingRow> setting_rows();
// The row of a setting of the program; nullptr for any other.
const SettingRow* setting_row(const SettingVar& var);
// The row of a public key; nullptr for an unknown key.
const SettingRow* setting_row_by_key(const QString& key);

} // namespace korvel
