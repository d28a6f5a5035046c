#include "timetext/dtparse.h"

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

// The readings of a field at a position, in the order they are preferred: two digits when they
// form an acceptable value, then one digit. Seconds accept 60 and 61 here so that such a text is
// refused as a whole instead of being read another way; the value check comes after the match.
int field_readings(char16_t field, const QString& s, qsizetype pos, Reading out[6]) {
    const qsizetype left = s.size() - pos;
    const bool two = left >= 2 && is_digit(s[pos]) && is_digit(s[pos + 1]);
    const bool one = left >= 1 && is_digit(s[pos]);
    const int two_value = two ? digit(s[pos]) * 10 + digit(s[pos + 1]) : -1;
    int n = 0;
    auto one_or_two = [&](int low2, int high2, int low1) {
        if (two && two_value >= low2 && two_value <= high2)
            out[n++] = {two_value, 2};
        if (one && digit(s[pos]) >= low1)
            out[n++] = {digit(s[pos]), 1};
    };
    switch (field) {
    case u'Y':
        if (left >= 4 && two && is_digit(s[pos + 2]) && is_digit(s[pos + 3]))
            out[n++] = {two_value * 100 + digit(s[pos + 2]) * 10 + digit(s[pos + 3]), 4};
        break;
    case u'm':
        one_or_two(1, 12, 1);
        break;
    case u'd':
        one_or_two(1, 31, 1);
        if (left >= 2 && s[pos] == u' ' && is_digit(s[pos + 1]) && digit(s[pos + 1]) >= 1)
            out[n++] = {digit(s[pos + 1]), 2};
        break;
    case u'H':
        one_or_two(0, 23, 0);
        break;
    case u'M':
        one_or_two(0, 59, 0);
        break;
    case u'S':
        one_or_two(0, 61, 0);
        break;
    case u'f': {
        // One to six digits, as many as there are first; fewer are filled with zeros.
        qsizetype count = 0;
        while (count < 6 && count < left && is_digit(s[pos + count]))
            ++count;
        for (qsizetype length = count; length >= 1; --length) {
            int value = 0;
            for (qsizetype i = 0; i < 6; ++i)
                value = value * 10 + (i < length ? digit(s[pos + i]) : 0);
            out[n++] = {value, length};
        }
        break;
    }
    }
    return n;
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
    throw TimeParseError((u"无法解析时间："_s + quoted_text(s)).toStdString());
}

} // namespace korvel
