#include "timetext/dtparse.h"

#include "base/echoed_text.h"
#include "timetext/iso_datetime.h"
#include "timetext/unicode_text.h"

#include <array>
#include <optional>
#include <string_view>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// The layouts tried in order; the first that reads the whole text and gives a real date wins.
constexpr std::array<std::u16string_view, 18> LAYOUTS{
    u"%Y-%m-%d %H:%M:%S",
    u"%Y-%m-%d %H:%M:%S.%f",
    u"%Y/%m/%d %H:%M:%S",
    u"%Y/%m/%d %H:%M:%S.%f",
    u"%Y.%m.%d %H:%M:%S",
    u"%Y%m%d_%H%M%S",
    u"%Y%m%d_%H%M%S%f",
    u"%Y%m%d %H%M%S",
    u"%Y-%m-%d %H:%M",
    u"%Y/%m/%d %H:%M",
    u"%Y-%m-%d",
    u"%Y/%m/%d",
    u"%H:%M:%S",
    u"%H:%M:%S.%f",
    u"%H:%M",
    u"%Y年%m月%d日 %H:%M:%S",
    u"%Y年%m月%d日 %H:%M:%S.%f",
    u"%Y年%m月%d日",
};

bool is_digit(QChar c) {
    return c >= u'0' && c <= u'9';
}

int digit(QChar c) {
    return c.unicode() - u'0';
}

// A reading of one field: its value and how many characters it took.
struct Reading {
    int value = 0;
    qsizetype length = 0;
};

// Two digits when they form a value from low2 to high2, then one digit when it is at least low1.
int one_or_two_readings(const QString& s, qsizetype pos, int low2, int high2, int low1,
                        Reading out[6]) {
    const qsizetype left = s.size() - pos;
    int n = 0;
    if (left >= 2 && is_digit(s[pos]) && is_digit(s[pos + 1])) {
        const int value = digit(s[pos]) * 10 + digit(s[pos + 1]);
        if (value >= low2 && value <= high2)
            out[n++] = {value, 2};
    }
    if (left >= 1 && is_digit(s[pos]) && digit(s[pos]) >= low1)
        out[n++] = {digit(s[pos]), 1};
    return n;
}

// Exactly four digits.
int year_readings(const QString& s, qsizetype pos, Reading out[6]) {
    if (s.size() - pos < 4)
        return 0;
    int value = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        if (!is_digit(s[pos + i]))
            return 0;
        value = value * 10 + digit(s[pos + i]);
    }
    out[0] = {value, 4};
    return 1;
}

// A day also reads as a blank followed by one digit.
int day_readings(const QString& s, qsizetype pos, Reading out[6]) {
    int n = one_or_two_readings(s, pos, 1, 31, 1, out);
    if (s.size() - pos >= 2 && s[pos] == u' ' && is_digit(s[pos + 1]) && digit(s[pos + 1]) >= 1)
        out[n++] = {digit(s[pos + 1]), 2};
    return n;
}

// One to six digits, as many as there are first; fewer are filled with zeros.
int fraction_readings(const QString& s, qsizetype pos, Reading out[6]) {
    const qsizetype left = s.size() - pos;
    qsizetype count = 0;
    while (count < 6 && count < left && is_digit(s[pos + count]))
        ++count;
    int n = 0;
    for (qsizetype length = count; length >= 1; --length) {
        int value = 0;
        for (qsizetype i = 0; i < 6; ++i)
            value = value * 10 + (i < length ? digit(s[pos + i]) : 0);
        out[n++] = {value, length};
    }
    return n;
}

// The readings of a field at a position, in the order they are preferred: two digits when they
// form an acceptable value, then one digit. Seconds accept 60 and 61 here so that such a text is
// refused as a whole instead of being read another way; the value check comes after the match.
int field_readings(char16_t field, const QString& s, qsizetype pos, Reading out[6]) {
    switch (field) {
    case u'Y':
        return year_readings(s, pos, out);
    case u'm':
        return one_or_two_readings(s, pos, 1, 12, 1, out);
    case u'd':
        return day_readings(s, pos, out);
    case u'H':
        return one_or_two_readings(s, pos, 0, 23, 0, out);
    case u'M':
        return one_or_two_readings(s, pos, 0, 59, 0, out);
    case u'S':
        return one_or_two_readings(s, pos, 0, 61, 0, out);
    case u'f':
        return fraction_readings(s, pos, out);
    }
    return 0;
}

void store(Instant& t, char16_t field, int value) {
    static constexpr std::u16string_view fields = u"YmdHMSf";
    static constexpr int Instant::*members[] = {
        &Instant::year,   &Instant::month,  &Instant::day,        &Instant::hour,
        &Instant::minute, &Instant::second, &Instant::microsecond};
    t.*members[fields.find(field)] = value;
}

// Matches layout[li...] against s[pos...] to the end of s, trying the readings in preference order.
bool match_from(std::u16string_view layout, size_t li, const QString& s, qsizetype pos,
                Instant& t) {
    if (li == layout.size())
        return pos == s.size();
    const char16_t c = layout[li];
    if (c == u'%') {
        const char16_t field = layout[li + 1];
        Reading readings[6];
        const int n = field_readings(field, s, pos, readings);
        for (int i = 0; i < n; ++i) {
            if (match_from(layout, li + 2, s, pos + readings[i].length, t)) {
                store(t, field, readings[i].value);
                return true;
            }
        }
        return false;
    }
    if (c == u' ') {
        // One or more white-space characters, as many as there are first.
        qsizetype end = pos;
        while (end < s.size() && is_white_space(s[end].unicode()))
            ++end;
        for (; end > pos; --end)
            if (match_from(layout, li + 1, s, end, t))
                return true;
        return false;
    }
    return pos < s.size() && s[pos] == QChar(c) && match_from(layout, li + 1, s, pos + 1, t);
}

std::optional<Instant> read_layout(std::u16string_view layout, const QString& s) {
    Instant t;
    if (!match_from(layout, 0, s, 0, t) || !is_valid(t))
        return std::nullopt;
    return t;
}

} // namespace

Instant dtparse(const QString& text) {
    const QString s = trim_white_space(text);
    for (std::u16string_view layout : LAYOUTS)
        if (auto t = read_layout(layout, s))
            return *t;
    QString candidate = s;
    candidate.replace(u'T', u' ');
    const qsizetype dot = candidate.indexOf(u'.');
    if (dot >= 0)
        candidate.truncate(dot); // the ISO reading never sees a fraction of a second
    if (auto t = read_iso_datetime(candidate))
        return *t;
    throw TimeParseError((u"无法解析时间："_s + quoted_text(echoed_text(s))).toStdString());
}

} // namespace korvel
