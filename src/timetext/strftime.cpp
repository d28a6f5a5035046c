/*
 * Formats instants by strftime-like patterns, split once into literal and directive pieces and
 * then written for as many instants as needed. Numeric directives are written straight into a
 * UTF-16 buffer, while those that depend on the locale go through wcsftime. The constructor also
 * adds up an upper bound of the length. With no locale directive present that bound holds, and the
 * text can be written in one pass into space reserved beforehand; otherwise it is appended piece
 * by piece.
 */
#include "timetext/strftime.h"

#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <string_view>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// Directives whose text comes from the C library in the process's locale.
constexpr std::u16string_view LOCALE_DIRECTIVES = u"aAbBhpcxXr";
// Directives formatted here, with the most units each can give.
constexpr std::u16string_view OWN_DIRECTIVES = u"CdDeFgGHIjmMnRStTuUVwWyYzZf%";
// In the order of OWN_DIRECTIVES. Buffers are sized from these numbers, so one that is too small
// lets a write run past the end; the assertion below checks the count, not the values. The 12 of
// %Z covers "UTC+08:00:30".
constexpr int OWN_WIDTHS[] = {2, 2, 8, 2, 10, 2, 4, 2, 2, 3, 2, 2,  1, 5,
                              2, 1, 8, 1, 2,  2, 1, 2, 2, 4, 9, 12, 6, 1};
static_assert(std::size(OWN_WIDTHS) == OWN_DIRECTIVES.size());
// The alternative forms %E. and %O. of the locale; they are read as the plain directives.
constexpr std::u16string_view E_MODIFIED = u"cCxXyY";
constexpr std::u16string_view O_MODIFIED = u"deHImMSuUVwWy";

[[noreturn]] void reject(const QString& directive) {
    throw FormatError(u"时间格式不正确：不支持的格式符 %1"_s.arg(directive).toStdString());
}

// Needs 0 to 99; a larger value would give a character that is no digit.
char16_t* put2(char16_t* p, int v) {
    p[0] = static_cast<char16_t>(u'0' + v / 10);
    p[1] = static_cast<char16_t>(u'0' + v % 10);
    return p + 2;
}

// Fills from the right, so 7 in width 3 gives "007"; digits beyond the width are dropped.
char16_t* put_digits(char16_t* p, int v, int width) {
    for (int i = width - 1; i >= 0; --i, v /= 10)
        p[i] = static_cast<char16_t>(u'0' + v % 10);
    return p + width;
}

char16_t* put_ascii(char16_t* p, std::string_view text) {
    for (char c : text)
        *p++ = static_cast<char16_t>(c);
    return p;
}

int sunday_first_weekday(const Instant& t) {
    return (t.weekday() + 1) % 7;
}

// The ISO 8601 week-numbering year and week of an instant.
void iso_week(const Instant& t, int& year, int& week) {
    year = t.year;
    // Weekdays count from 1 for Monday here. Friday 2021-01-01 gives (1 - 5 + 10) / 7 = 0, so it
    // belongs to the last week of 2020, week 53. Monday 2024-12-30 gives (365 - 1 + 10) / 7 = 53,
    // more than the 52 weeks of 2024, so it is week 1 of 2025.
    week = (t.day_of_year() - (t.weekday() + 1) + 10) / 7;
    if (week < 1) {
        --year;
        week = iso_weeks_in_year(year);
    } else if (week > iso_weeks_in_year(year)) {
        ++year;
        week = 1;
    }
}

// An offset of 28800 gives "+0800" for %z and "UTC+08:00" for %Z; zero gives "+0000" and plain
// "UTC". Seconds are added when they are not zero. The sign is written apart, so the divisions
// work on the magnitude.
char16_t* put_offset(char16_t* p, int offset, bool zone_name) {
    const int magnitude = std::abs(offset);
    if (zone_name) {
        p = put_ascii(p, "UTC");
        if (offset == 0)
            return p;
    }
    *p++ = offset < 0 ? u'-' : u'+';
    p = put2(p, magnitude / 3600);
    if (zone_name)
        *p++ = u':';
    p = put2(p, magnitude / 60 % 60);
    if (magnitude % 60 != 0) {
        if (zone_name)
            *p++ = u':';
        p = put2(p, magnitude % 60);
    }
    return p;
}

// Writes one directive at p and returns the new end, without a terminator. The caller provides the
// room. Combined forms such as %F call it again for their parts. A directive that is not handled
// here writes nothing.
char16_t* put_directive(char16_t* p, char16_t directive, const Instant& t) {
    switch (directive) {
    case u'Y':
        return put_digits(p, t.year, 4);
    case u'C':
        return put2(p, t.year / 100);
    case u'y':
        return put2(p, t.year % 100);
    case u'm':
        return put2(p, t.month);
    case u'd':
        return put2(p, t.day);
    case u'e':
        *p++ = t.day < 10 ? u' ' : static_cast<char16_t>(u'0' + t.day / 10);
        *p++ = static_cast<char16_t>(u'0' + t.day % 10);
        return p;
    case u'H':
        return put2(p, t.hour);
    case u'I':
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        return put2(p, t.hour % 12 == 0 ? 12 : t.hour % 12);
    case u'M':
        return put2(p, t.minute);
    case u'S':
        return put2(p, t.second);
    case u'f':
        return put_digits(p, t.microsecond, 6);
    case u'j':
        return put_digits(p, t.day_of_year(), 3);
    case u'u':
        *p++ = static_cast<char16_t>(u'1' + t.weekday());
        return p;
    case u'w':
        *p++ = static_cast<char16_t>(u'0' + sunday_first_weekday(t));
        return p;
    case u'U':
        // Week 1 begins at the year's first Sunday, for %W at its first Monday, and the days
        // before are week 0. Monday 2024-01-01 gives (0 + 7 - 1) / 7 = 0 here and (0 + 7 - 0) / 7
        // = 1 for %W.
        return put2(p, (t.day_of_year() - 1 + 7 - sunday_first_weekday(t)) / 7);
    case u'W':
        return put2(p, (t.day_of_year() - 1 + 7 - t.weekday()) / 7);
    case u'V':
    case u'G':
    case u'g': {
        int year = 0, week = 0;
        iso_week(t, year, week);
        if (directive == u'V')
            return put2(p, week);
        return directive == u'G' ? put_digits(p, year, 4) : put2(p, year % 100);
    }
    case u'D':
        p = put_directive(p, u'm', t);
        *p++ = u'/';
        p = put_directive(p, u'd', t);
        *p++ = u'/';
        return put_directive(p, u'y', t);
    case u'F':
        p = put_directive(p, u'Y', t);
        *p++ = u'-';
        p = put_directive(p, u'm', t);
        *p++ = u'-';
        return put_directive(p, u'd', t);
    case u'T':
        p = put_directive(p, u'R', t);
        *p++ = u':';
        return put_directive(p, u'S', t);
    case u'R':
        p = put_directive(p, u'H', t);
        *p++ = u':';
        return put_directive(p, u'M', t);
    case u'n':
        *p++ = u'\n';
        return p;
    case u't':
        *p++ = u'\t';
        return p;
    case u'%':
        *p++ = u'%';
        return p;
    case u'z':
    case u'Z':
        // Without an offset both directives leave the text empty.
        return t.utc_offset_seconds ? put_offset(p, *t.utc_offset_seconds, directive == u'Z') : p;
    }
    return p;
}

// A directive of the locale, through the C library's formatter.
QString locale_text(char16_t directive, const Instant& t) {
    // std::tm counts years from 1900, and months and days of the year from 0. wcsftime does not
    // work out the weekday or the day of the year from the date, so both must be filled in.
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_wday = sunday_first_weekday(t);
    tm.tm_yday = t.day_of_year() - 1;
    tm.tm_isdst = -1;
    const wchar_t format[] = {L'%', static_cast<wchar_t>(directive), L'\0'};
    wchar_t buffer[256];
    const size_t length = std::wcsftime(buffer, std::size(buffer), format, &tm);
    // The returned length is used because 0 leaves the buffer's contents unspecified; the result
    // is then an empty string.
    return QString::fromWCharArray(buffer, static_cast<qsizetype>(length));
}

} // namespace

// Plain characters collect in literal and are flushed before each directive, which keeps the
// pieces in order. "%Y-%m-%d" becomes five pieces with a bound of 4 + 1 + 2 + 1 + 2 = 10.
// Directive 0 marks a literal.
CompiledFormat::CompiledFormat(const QString& format) {
    QString literal;
    auto flush = [&] {
        if (!literal.isEmpty()) {
            max_length_ += literal.size();
            pieces_.push_back({0, literal});
            literal.clear();
        }
    };
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            literal += format[i];
            continue;
        }
        if (i + 1 == format.size())
            throw FormatError("时间格式不正确：末尾的 % 后缺少格式符");
        char16_t directive = format[++i].unicode();
        if (directive == u'E' || directive == u'O') {
            const std::u16string_view allowed = directive == u'E' ? E_MODIFIED : O_MODIFIED;
            if (i + 1 == format.size() || allowed.find(format[i + 1].unicode()) == allowed.npos)
                reject(format.mid(i - 1, 3));
            // The modifier is dropped here, so %Ey is stored as %y.
            directive = format[++i].unicode();
        }
        if (const size_t own = OWN_DIRECTIVES.find(directive); own != OWN_DIRECTIVES.npos) {
            flush();
            pieces_.push_back({directive, QString()});
            max_length_ += OWN_WIDTHS[own];
            fraction_ = fraction_ || directive == u'f';
        } else if (LOCALE_DIRECTIVES.find(directive) != LOCALE_DIRECTIVES.npos) {
            flush();
            pieces_.push_back({directive, QString()});
            // The length of a locale text is not known in advance, so max_length_ no longer limits
            // the whole.
            bounded_ = false;
        } else {
            // A character outside the basic plane takes two units; both are kept so that the
            // message shows it whole.
            reject(format.mid(i - 1, QChar::isHighSurrogate(directive) ? 3 : 2));
        }
    }
    flush();
}

// dst needs room for max_length_ units, and the format must be bounded: put_directive has no case
// for locale directives, so they would vanish from the text.
qsizetype CompiledFormat::write(char16_t* dst, const Instant& instant) const {
    char16_t* p = dst;
    for (const Piece& piece : pieces_) {
        if (piece.directive == 0) {
            std::char_traits<char16_t>::copy(
                p, reinterpret_cast<const char16_t*>(piece.literal.constData()),
                piece.literal.size());
            p += piece.literal.size();
        } else {
            p = put_directive(p, piece.directive, instant);
        }
    }
    return p - dst;
}

void CompiledFormat::append_to(QString& out, const Instant& instant) const {
    if (bounded_) {
        const qsizetype start = out.size();
        // Grows to the upper bound, writes in place, then cuts back to what was written, since %z
        // and %Z may use less than their width.
        out.resize(start + max_length_);
        const qsizetype length = write(reinterpret_cast<char16_t*>(out.data()) + start, instant);
        out.resize(start + length);
        return;
    }
    // Holds one own directive at a time, of which the widest takes 12 units.
    char16_t buffer[16];
    for (const Piece& piece : pieces_) {
        if (piece.directive == 0)
            out += piece.literal;
        else if (LOCALE_DIRECTIVES.find(piece.directive) != LOCALE_DIRECTIVES.npos)
            out += locale_text(piece.directive, instant);
        else
            out.append(reinterpret_cast<const QChar*>(buffer),
                       put_directive(buffer, piece.directive, instant) - buffer);
    }
}

QString CompiledFormat::format(const Instant& instant) const {
    QString out;
    append_to(out, instant);
    return out;
}

// Parses the format on each call; for many instants, keep one CompiledFormat instead.
QString format_instant(const Instant& instant, const QString& format) {
    return CompiledFormat(format).format(instant);
}

} // namespace korvel
