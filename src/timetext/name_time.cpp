/*
 * Finds a recording time inside a file name. time_in_name strips the folders, tries the user's
 * pattern if there is a usable one, and then goes through the built-in NAME_FORMS in order. Both
 * routes end in first_real_time, which passes regex matches to matched_time until one forms a
 * valid date and time. User patterns are translated to a regex by compile_pattern, whose problem
 * text name_pattern_problem also reports. The two routes share the one-letter group names, so a
 * group renamed in one place must be renamed in all.
 */
#include "timetext/file_clock.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <map>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// The names cameras, dashcams, phones and screen recorders give their files. Digits never run on
// into a longer number on either side, so a serial number is not read as a date.
struct NameForm {
    const char16_t* regex;
    // Whether the digits are UTC; it is handed on in the NameTime so that the caller knows how to
    // read the fields.
    bool utc;
};
constexpr std::array<NameForm, 6> NAME_FORMS = {{
    // Pixel phones: PXL_20240513_003000123, UTC with milliseconds.
    {uR"re(PXL_(?<Y>[0-9]{4})(?<m>[0-9]{2})(?<d>[0-9]{2})_(?<H>[0-9]{2})(?<M>[0-9]{2})(?<S>[0-9]{2})(?<f>[0-9]{3})(?![0-9]))re",
     true},
    // 20240513_083000_F, VID_20240513_083000, IMG_20240513_083000, 20240513083000.
    {uR"re((?<![0-9])(?<Y>[0-9]{4})(?<m>[0-9]{2})(?<d>[0-9]{2})[_-]?(?<H>[0-9]{2})(?<M>[0-9]{2})(?<S>[0-9]{2})(?![0-9]))re",
     false},
    // 2024_0513_083000_001.
    {uR"re((?<![0-9])(?<Y>[0-9]{4})_(?<m>[0-9]{2})(?<d>[0-9]{2})_(?<H>[0-9]{2})(?<M>[0-9]{2})(?<S>[0-9]{2})(?![0-9]))re",
     false},
    // YYMMDD_hhmmss and FILE240513-083000F.
    {uR"re((?<![0-9])(?<y>[0-9]{2})(?<m>[0-9]{2})(?<d>[0-9]{2})[_-](?<H>[0-9]{2})(?<M>[0-9]{2})(?<S>[0-9]{2})(?![0-9]))re",
     false},
    // 2024-05-13 08-30-00, 2024-05-13_08-30-00, 2024.05.13 08.30.00.
    {uR"re((?<![0-9])(?<Y>[0-9]{4})[-._](?<m>[0-9]{2})[-._](?<d>[0-9]{2})[ _T.-](?<H>[0-9]{2})[-.:_](?<M>[0-9]{2})[-.:_](?<S>[0-9]{2})(?![0-9]))re",
     false},
    // Screen Recording 2024-05-13 at 08.30.00, or at 8.30.00 PM where the clock has 12 hours.
    {uR"re((?<![0-9])(?<Y>[0-9]{4})-(?<m>[0-9]{2})-(?<d>[0-9]{2})\s+at\s+(?<H>[0-9]{1,2})\.(?<M>[0-9]{2})\.(?<S>[0-9]{2})(?:[\s\x{202F}]?(?<p>[AP]M))?(?![0-9]))re",
     false},
}};

const QRegularExpression& name_form_regex(std::size_t index) {
    // Compiled once, on the first call, and kept at the same indexes as NAME_FORMS.
    static const std::array<QRegularExpression, NAME_FORMS.size()> compiled = [] {
        std::array<QRegularExpression, NAME_FORMS.size()> regexes;
        for (std::size_t i = 0; i < NAME_FORMS.size(); ++i)
            regexes[i] = QRegularExpression(QString::fromUtf16(NAME_FORMS[i].regex),
                                            QRegularExpression::CaseInsensitiveOption);
        return regexes;
    }();
    return compiled[index];
}

// A group that is absent from the regex, or took no part in the match, captures an empty string
// and gives the fallback.
int field(const QRegularExpressionMatch& match, const QString& name, int fallback) {
    const QString digits = match.captured(name);
    return digits.isEmpty() ? fallback : digits.toInt();
}

// The date and time a match holds, when they form a real one.
std::optional<Instant> matched_time(const QRegularExpressionMatch& match) {
    Instant t;
    const QString two_digit_year = match.captured(u"y"_s);
    // Two-digit years are placed in the 2000s: 24 becomes 2024. A missing year becomes 0, which
    // is_valid refuses.
    t.year = two_digit_year.isEmpty() ? field(match, u"Y"_s, 0) : 2000 + two_digit_year.toInt();
    t.month = field(match, u"m"_s, 0);
    t.day = field(match, u"d"_s, 0);
    // Zero is a real hour and minute, so -1 marks a missing one and makes is_valid fail. Seconds
    // may be left out and count as 0.
    t.hour = field(match, u"H"_s, -1);
    t.minute = field(match, u"M"_s, -1);
    t.second = field(match, u"S"_s, 0);
    const QString fraction = match.captured(u"f"_s);
    // The digits are a decimal fraction, so they are padded on the right: "5" is 500000 and "123"
    // is 123000 microseconds. Digits after the sixth are dropped.
    if (!fraction.isEmpty())
        t.microsecond = fraction.left(6).leftJustified(6, u'0').toInt();
    const QString half = match.captured(u"p"_s).toUpper();
    if (!half.isEmpty()) {
        if (t.hour < 1 || t.hour > 12)
            return std::nullopt;
        // The remainder turns 12 into 0 before the half day is added: 12 AM is 0, 12 PM is 12 and
        // 8 PM is 20.
        t.hour = t.hour % 12 + (half == u"PM"_s ? 12 : 0);
    }
    if (!is_valid(t))
        return std::nullopt;
    return t;
}

std::optional<Instant> first_real_time(const QRegularExpression& regex, const QString& name) {
    // A name can hold digits that fit the form but are no date, such as month 13, so the search
    // goes on to later matches.
    QRegularExpressionMatchIterator matches = regex.globalMatch(name);
    while (matches.hasNext())
        if (const std::optional<Instant> t = matched_time(matches.next()))
            return t;
    return std::nullopt;
}

// The fields of a user's name pattern and what each reads.
const std::map<QChar, QString>& pattern_fields() {
    static const std::map<QChar, QString> fields = {
        {u'Y', u"(?<Y>[0-9]{4})"_s}, {u'y', u"(?<y>[0-9]{2})"_s},   {u'm', u"(?<m>[0-9]{2})"_s},
        {u'd', u"(?<d>[0-9]{2})"_s}, {u'H', u"(?<H>[0-9]{2})"_s},   {u'M', u"(?<M>[0-9]{2})"_s},
        {u'S', u"(?<S>[0-9]{2})"_s}, {u'f', u"(?<f>[0-9]{1,9})"_s},
    };
    return fields;
}

struct CompiledPattern {
    QString regex;
    QString problem; // "" when usable
};

// A "{x}" of one character at `i` of the pattern; nothing for other characters.
std::optional<QChar> field_at(const QString& pattern, qsizetype i) {
    // The length is tested before the closing brace is read, so a "{" near the end of the pattern
    // is plain text.
    if (pattern[i] != u'{' || i + 2 >= pattern.size() || pattern[i + 2] != u'}')
        return std::nullopt;
    return pattern[i + 1];
}

// `seen` holds the letters used so far. Seconds and fraction are optional; a complete set gives an
// empty string, which means no problem.
QString missing_fields(const QString& seen) {
    QStringList missing;
    if (!seen.contains(u'Y') && !seen.contains(u'y'))
        missing << u"{Y}"_s;
    for (const QChar needed : {u'm', u'd', u'H', u'M'})
        if (!seen.contains(needed))
            missing << u"{%1}"_s.arg(needed);
    if (missing.isEmpty())
        return {};
    return u"文件名时间模式缺少 %1（至少要有年、月、日、时、分）"_s.arg(missing.join(u"、"_s));
}

// Builds the regex piece by piece: "{x}" becomes a named digit group and other characters are
// escaped to match themselves. "cam_{Y}{m}{d}_{H}{M}" thus finds 2024-05-13 08:30 in
// "cam_20240513_0830". It stops at the first unknown or repeated field, leaving the regex
// incomplete, so `problem` must be checked before the regex is used.
CompiledPattern compile_pattern(const QString& pattern) {
    CompiledPattern compiled;
    QString seen;
    bool starts_with_field = false;
    bool ends_with_field = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const std::optional<QChar> name = field_at(pattern, i);
        // Overwritten on each pass, so after the loop it tells whether the last piece was a field.
        ends_with_field = name.has_value();
        if (!name) {
            compiled.regex += QRegularExpression::escape(QString(pattern[i]));
            continue;
        }
        const auto known = pattern_fields().find(*name);
        if (known == pattern_fields().end()) {
            compiled.problem =
                u"文件名时间模式里的 {%1} 不认识，可用 {Y} {y} {m} {d} {H} {M} {S} {f}"_s.arg(
                    *name);
            return compiled;
        }
        const bool year = *name == u'Y' || *name == u'y';
        // {Y} and {y} both give the year, so they count as the same field. A repeated letter would
        // also define the same group name twice, which the regex engine rejects by default.
        if (seen.contains(*name) || (year && (seen.contains(u'Y') || seen.contains(u'y')))) {
            compiled.problem = u"文件名时间模式里的 {%1} 出现了两次"_s.arg(*name);
            return compiled;
        }
        seen += *name;
        starts_with_field = starts_with_field || i == 0;
        compiled.regex += known->second;
        // Steps over the letter and the closing brace together with the loop's own increment.
        i += 2;
    }
    compiled.problem = missing_fields(seen);
    // A field at an edge of the pattern must not start or stop in the middle of a longer number.
    // An edge of literal text gets no such guard.
    if (starts_with_field)
        compiled.regex.prepend(u"(?<![0-9])"_s);
    if (ends_with_field)
        compiled.regex += u"(?![0-9])"_s;
    return compiled;
}

} // namespace

QString name_pattern_problem(const QString& pattern) {
    if (pattern.isEmpty())
        return {};
    return compile_pattern(pattern).problem;
}

std::optional<NameTime> time_in_name(const QString& path, const QString& user_pattern) {
    // lastIndexOf gives -1 when there is no separator, so a bare name starts at 0. Both kinds of
    // slash are accepted.
    QString name = path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
    // A name that is not UTF-8 keeps its odd bytes as lone surrogates, on which the matcher finds
    // nothing; they are no digits, so they are read as any other character.
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            ++i;
        else if (name[i].isSurrogate())
            name[i] = QChar::ReplacementCharacter;
    }
    // A pattern with a problem, or one that finds no real time, falls through to the built-in
    // forms. Times it does find are reported as not UTC.
    if (!user_pattern.isEmpty()) {
        const CompiledPattern compiled = compile_pattern(user_pattern);
        if (compiled.problem.isEmpty()) {
            const QRegularExpression regex(compiled.regex,
                                           QRegularExpression::CaseInsensitiveOption);
            if (const std::optional<Instant> t = first_real_time(regex, name))
                return NameTime{*t, false};
        }
    }
    for (std::size_t i = 0; i < NAME_FORMS.size(); ++i)
        if (const std::optional<Instant> t = first_real_time(name_form_regex(i), name))
            return NameTime{*t, NAME_FORMS[i].utc};
    return std::nullopt;
}

} // namespace korvel
