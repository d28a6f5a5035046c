#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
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

// Every setting of the program: name, kind and default, in the order they are created.
// X(member, kind, default text)
#define KORVEL_SETTINGS(X)                                                                         \
    X(var_txt, Text, QString())                                                                    \
    X(var_outdir, Text, QString())                                                                 \
    X(var_mode, Text, QStringLiteral(u"链式顺延"))                                                 \
    X(var_start, Text, local_time_now_text())                                                      \
    X(var_gap, Text, QStringLiteral(u"00:05:00"))                                                  \
    X(var_time_kind, Text, QStringLiteral(u"动态时间"))                                            \
    X(var_fmt, Text, QStringLiteral(u"%Y-%m-%d %H:%M:%S"))                                         \
    X(var_weekday, Boolean, bool_text(true))                                                       \
    X(var_weekday_pos, Text, QStringLiteral(u"右侧"))                                              \
    X(var_output_mode, Text, QStringLiteral(u"硬字幕（烧录）"))                                    \
    X(var_keep_ext, Boolean, bool_text(true))                                                      \
    X(var_keep_structure, Boolean, bool_text(true))                                                \
    X(var_parallel, Integer, int_text(4))                                                          \
    X(var_time_font, Text, QStringLiteral(u"系统默认"))                                            \
    X(var_font_cn_only, Boolean, bool_text(true))                                                  \
    X(var_time_size, Integer, int_text(32))                                                        \
    X(var_time_color, Text, QStringLiteral(u"#FFFFFF"))                                            \
    X(var_time_outline, Text, QStringLiteral(u"#000000"))                                          \
    X(var_time_outline_w, Integer, int_text(2))                                                    \
    X(var_time_scale, Real, real_text(1.0))                                                        \
    X(var_time_opacity, Real, real_text(1.0))                                                      \
    X(var_jagged, Boolean, bool_text(false))                                                       \
    X(var_jagged_strength, Integer, int_text(2))                                                   \
    X(var_time_spacing_en, Boolean, bool_text(false))                                              \
    X(var_time_spacing, Integer, int_text(0))                                                      \
    X(var_time_x, Integer, int_text(50))                                                           \
    X(var_time_y, Integer, int_text(50))                                                           \
    X(pos_time, Text, QStringLiteral(u"右下"))                                                     \
    X(var_custom_enable, Boolean, bool_text(false))                                                \
    X(var_custom_text, Text, QString())                                                            \
    X(var_custom_sep, Text, QStringLiteral(u" "))                                                  \
    X(var_custom_density, Integer, int_text(0))                                                    \
    X(var_preset_sel, Text, QString())

// The local time now as "YYYY-MM-DD HH:MM:SS", the start time offered at start-up.
QString local_time_now_text();

// A plain copy of every setting's text, safe to hand to another thread.
struct JobSettings {
#define KORVEL_JOB_FIELD(member, kind, value) QString member = value;
    KORVEL_SETTINGS(KORVEL_JOB_FIELD)
#undef KORVEL_JOB_FIELD
};

// All settings of one program run, each starting at its default.
class Settings {
public:
    Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

#define KORVEL_SETTING_MEMBER(member, kind, value)                                                 \
    SettingVar member{QStringLiteral(#member), SettingKind::kind, value};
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

} // namespace korvel
