#include "base/settings.h"

#include <QDateTime>

#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

[[noreturn]] void fail_read(const QString& expected, const QString& text) {
    throw SettingReadError(u"%1，但得到 \"%2\""_s.arg(expected, text).toStdString());
}

// Parses [sign] digits [. digits] [e [sign] digits] (at least one digit in the mantissa) after
// trimming blanks; gives false for anything else, including inf and nan.
bool parse_decimal(const QString& text, double& value, bool& is_integer) {
    const QByteArray s = text.trimmed().toLatin1();
    if (s.isEmpty() || text.trimmed().size() != s.size())
        return false;
    qsizetype i = 0;
    bool negative = false;
    if (s[i] == '+' || s[i] == '-')
        negative = s[i++] == '-';
    const qsizetype mantissa_start = i;
    qsizetype digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i, ++digits;
    is_integer = i == s.size() && digits > 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    bool tiny_exponent = false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            tiny_exponent = s[i++] == '-';
        const qsizetype exp_start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        if (i == exp_start)
            return false;
    }
    if (i != s.size())
        return false;
    const auto [end, ec] =
        std::from_chars(s.constData() + mantissa_start, s.constData() + s.size(), value);
    if (ec == std::errc::result_out_of_range && tiny_exponent)
        value = 0.0; // too small to hold: reads as zero
    else if (ec != std::errc() || end != s.constData() + s.size())
        return false;
    if (negative)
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
    if (is_integer) {
        bool ok = false;
        const long long exact = text.trimmed().toLongLong(&ok);
        if (ok)
            return exact;
    }
    const double truncated = std::trunc(value);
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
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += u".0"_s;
    return text;
}

SettingVar::SettingVar(QString name, SettingKind kind, QString value)
    : name_(std::move(name)), kind_(kind), value_(std::move(value)) {}

void SettingVar::set(const QString& value) {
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
#define KORVEL_SETTING_ADDRESS(member, kind, value) all_.push_back(&member);
    KORVEL_SETTINGS(KORVEL_SETTING_ADDRESS)
#undef KORVEL_SETTING_ADDRESS
}

SettingVar* Settings::find(const QString& member_name) const {
    for (SettingVar* var : all_)
        if (var->name() == member_name)
            return var;
    return nullptr;
}

JobSettings Settings::snapshot() const {
    JobSettings job;
#define KORVEL_SETTING_COPY(member, kind, value) job.member = member.text();
    KORVEL_SETTINGS(KORVEL_SETTING_COPY)
#undef KORVEL_SETTING_COPY
    return job;
}

} // namespace korvel
