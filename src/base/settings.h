#pragma once

#include "base/setting_table.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace korvel {

enum class SettingKind { Text, Boolean, Integer, Real };

// A setting's text that cannot be read as its kind; what() is the user's text.
class SettingReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

// One observable setting: a text value of a kind, and listeners called on every write (also when
// the value does not change). Writing never checks the text; reading by kind may fail.
class SettingVar {
public:
    SettingVar(QString name, SettingKind kind, QString value);
    SettingVar(const SettingVar&) = delete;
    SettingVar& operator=(const SettingVar&) = delete;

    const QString& name() const { return name_; }
    SettingKind kind() const { return kind_; }
    const QString& text() const { return value_; }

    void set(const QString& value);
    void set_bool(bool value) { set(bool_text(value)); }
    void set_int(long long value) { set(int_text(value)); }
    void set_real(double value) { set(real_text(value)); }

    bool get_bool() const { return read_bool(value_); }
    long long get_int() const { return read_int(value_); }
    double get_real() const { return read_real(value_); }

    void add_listener(std::function<void()> listener);

private:
    QString name_;
    SettingKind kind_;
    QString value_;
    std::vector<std::function<void()>> listeners_;
};

// The local time now as "YYYY-MM-DD HH:MM:SS", the start time offered at start-up.
QString local_time_now_text();

// The kind a default's type gives.
template <typename Value> constexpr SettingKind kind_of(Value) {
    if constexpr (std::is_same_v<Value, bool>)
        return SettingKind::Boolean;
    else if constexpr (std::is_integral_v<Value>)
        return SettingKind::Integer;
    else if constexpr (std::is_floating_point_v<Value>)
        return SettingKind::Real;
    else
        return SettingKind::Text;
}

// A default as the setting's text.
inline QString default_text(bool value) {
    return bool_text(value);
}
inline QString default_text(long long value) {
    return int_text(value);
}
inline QString default_text(double value) {
    return real_text(value);
}
inline QString default_text(const char16_t* value) {
    return QString::fromUtf16(value);
}
inline QString default_text(StartTimeNow) {
    return local_time_now_text();
}
template <typename Choice>
requires std::is_enum_v<Choice> QString default_text(Choice value) {
    return choice_label(value);
}

// A plain copy of every setting's text, safe to hand to another thread.
struct JobSettings {
#define KORVEL_JOB_FIELD(member, key, value, place, path, preview)                                 \
    QString member = default_text(value);
    KORVEL_SETTINGS(KORVEL_JOB_FIELD)
#undef KORVEL_JOB_FIELD
};

// All settings of one program run, each starting at its default.
class Settings {
public:
    Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

#define KORVEL_SETTING_MEMBER(member, key, value, place, path, preview)                            \
    SettingVar member{QStringLiteral(#member), kind_of(value), default_text(value)};
    KORVEL_SETTINGS(KORVEL_SETTING_MEMBER)
#undef KORVEL_SETTING_MEMBER

    // Every setting in creation order.
    const std::vector<SettingVar*>& all() const {
        return all_;
    }
    // The setting of that member name, or nullptr.
    SettingVar* find(const QString& member_name) const;

    JobSettings snapshot() const;

private:
    std::vector<SettingVar*> all_;
};

// A choice setting's labels, seen without its enum type.
struct ChoiceTable {
    QStringList (*labels)();
    std::optional<QString> (*label_or_alias)(const QString& text);
    QString (*labels_with_aliases)();
};

// The table of a choice enum; nullptr for the types of other settings.
template <typename Value> const ChoiceTable* choice_table() {
    if constexpr (std::is_enum_v<Value>) {
        static constexpr ChoiceTable table{&choice_label_list<Value>, &label_or_alias<Value>,
                                           &labels_with_aliases<Value>};
        return &table;
    } else {
        return nullptr;
    }
}

// One row of the settings table (base/setting_table.h) as the program reads it.
struct SettingRow {
    SettingVar Settings::*var;
    QString JobSettings::*job;
    const char* member;
    const char* key;
    SettingKind kind;
    const ChoiceTable* choice; // nullptr for a setting without fixed choices
    bool starts_now;           // the default is the time the settings are made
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
