/*
 * Compares the text that format_instant and CompiledFormat make from an Instant with written-out
 * results. Shared instants with no UTC offset feed tables of format and expected text, and one
 * parameterised test runs each row. Two further tests cover formats that must be refused and the
 * agreement of CompiledFormat's three ways to give its text.
 */
#include "timetext/strftime.h"

#include "support/test_support.h"

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// Without an offset the instant has no zone, and %z and %Z then give empty text. An offset of 0 is
// different: it prints as +0000 and UTC.
Instant at(int y, int mo, int d, int h, int mi, int s, int us, std::optional<int> offset = {}) {
    Instant t = date_instant(y, mo, d);
    t.hour = h;
    t.minute = mi;
    t.second = s;
    t.microsecond = us;
    t.utc_offset_seconds = offset;
    return t;
}

const Instant MONDAY = at(2024, 5, 13, 8, 30, 5, 250000); // an ordinary day
const Instant SUNDAY = at(2021, 1, 3, 23, 59, 59, 7);     // in the last ISO week of 2020
const Instant YEAR_END = at(2024, 12, 30, 0, 0, 0, 0);    // in the first ISO week of 2025
const Instant FIRST_DAY = at(1, 1, 1, 12, 0, 0, 0);       // the first day there is

struct DirectiveCase {
    QString format;
    Instant instant;
    QString expected;
    // GoogleTest finds this friend by argument lookup and uses it to name the row when a check
    // fails.
    friend void PrintTo(const DirectiveCase& c, std::ostream* os) {
        *os << c.format.toStdString() << " on " << c.instant.year << '-' << c.instant.month;
    }
};

class Directives : public testing::TestWithParam<DirectiveCase> {};

TEST_P(Directives, FormatAsPosixSays) {
    const DirectiveCase& c = GetParam();
    EXPECT_EQ(format_instant(c.instant, c.format), c.expected);
}

// The week numbers differ by where a week starts. MONDAY is day 31+29+31+30+13 = 134; the first
// Sunday of 2024 is day 7, so %U is 19, while January 1 is a Monday, so %W is 20. SUNDAY comes
// before the first Monday of 2021, hence %W 00, yet ISO week 53 of 2020. Hour 0 shows as 12 under
// %I.
INSTANTIATE_TEST_SUITE_P(
    Numbers, Directives,
    testing::Values(
        DirectiveCase{u"%Y-%m-%d %H:%M:%S.%f"_s, MONDAY, u"2024-05-13 08:30:05.250000"_s},
        DirectiveCase{u"%C|%y|%e|%j|%I|%u|%w|%U|%W|%V|%G|%g"_s, MONDAY,
                      u"20|24|13|134|08|1|1|19|20|20|2024|24"_s},
        DirectiveCase{u"%C|%y|%e|%j|%I|%u|%w|%U|%W|%V|%G|%g"_s, SUNDAY,
                      u"20|21| 3|003|11|7|0|01|00|53|2020|20"_s},
        DirectiveCase{u"%C|%y|%e|%j|%I|%u|%w|%U|%W|%V|%G|%g"_s, YEAR_END,
                      u"20|24|30|365|12|1|1|52|53|01|2025|25"_s},
        DirectiveCase{u"%D %F %R %T"_s, SUNDAY, u"01/03/21 2021-01-03 23:59 23:59:59"_s},
        DirectiveCase{u"%f"_s, SUNDAY, u"000007"_s},
        DirectiveCase{u"%Y|%C|%F|%G"_s, FIRST_DAY, u"0001|00|0001-01-01|0001"_s},
        DirectiveCase{u"%Ey %OH:%OM"_s, MONDAY, u"24 08:30"_s},
        DirectiveCase{u"a%nb%tc%%d"_s, MONDAY, u"a\nb\tc%d"_s}));

// The sign must come from the whole offset, not from its hours: -1800 seconds has zero hours and
// still prints as -0030.
INSTANTIATE_TEST_SUITE_P(
    TextAndZones, Directives,
    testing::Values(
        DirectiveCase{u""_s, MONDAY, u""_s},
        DirectiveCase{u"%Y年%m月%d日 星期 T 😀"_s, MONDAY, u"2024年05月13日 星期 T 😀"_s},
        DirectiveCase{u"[%z][%Z]"_s, MONDAY, u"[][]"_s},
        DirectiveCase{u"%z %Z"_s, at(2024, 5, 13, 8, 0, 0, 0, 0), u"+0000 UTC"_s},
        DirectiveCase{u"%z %Z"_s, at(2024, 5, 13, 8, 0, 0, 0, 8 * 3600), u"+0800 UTC+08:00"_s},
        DirectiveCase{u"%z %Z"_s, at(2024, 5, 13, 8, 0, 0, 0, -(3 * 3600 + 30 * 60)),
                      u"-0330 UTC-03:30"_s},
        DirectiveCase{u"%z %Z"_s, at(2024, 5, 13, 8, 0, 0, 0, -30 * 60), u"-0030 UTC-00:30"_s}));

// The tests run in the C locale (LC_ALL=C.UTF-8), whose words are English.
INSTANTIATE_TEST_SUITE_P(
    Locale, Directives,
    testing::Values(DirectiveCase{u"%a %A %b %B %h %p"_s, MONDAY, u"Mon Monday May May May AM"_s},
                    DirectiveCase{u"%c|%x|%X|%r"_s, SUNDAY,
                                  u"Sun Jan  3 23:59:59 2021|01/03/21|23:59:59|11:59:59 PM"_s},
                    DirectiveCase{u"%Y %a"_s, FIRST_DAY, u"0001 Mon"_s}));

// E and O are accepted only before certain directives, so %Ed fails although %d alone is valid.
// The emoji is two UTF-16 units, and the message must hold both to match.
TEST(Formatter, UnknownDirectivesFailWithTheirName) {
    const std::pair<QString, QString> cases[] = {
        {u"%Y-%Q"_s, u"%Q"_s}, {u"%s"_s, u"%s"_s}, {u"%k"_s, u"%k"_s},
        {u"%Ed"_s, u"%Ed"_s},  {u"%E"_s, u"%E"_s}, {u"%O%"_s, u"%O%"_s},
        {u"%年"_s, u"%年"_s},  {u"%😀"_s, u"%😀"_s}, {u"% H"_s, u"% "_s}};
    for (const auto& [format, directive] : cases) {
        try {
            format_instant(MONDAY, format);
            ADD_FAILURE() << format.toStdString();
        } catch (const FormatError& e) {
            EXPECT_THAT(QString::fromUtf8(e.what()).toStdString(),
                        testing::HasSubstr(directive.toStdString()))
                << format.toStdString();
        }
    }
    EXPECT_THROW(format_instant(MONDAY, u"100%"_s), FormatError);
}

TEST(Formatter, CompiledFormatGivesTheSameTextEveryWay) {
    const CompiledFormat format(u"%Y-%m-%d %H:%M:%S.%f %z"_s);
    // The loop sizes its buffer from max_length, so an unbounded format has to stop the test here.
    ASSERT_TRUE(format.is_bounded());
    // The last offset is -5999 seconds, 1:39:59 behind UTC, so it is not a whole number of
    // minutes.
    for (const Instant& t : {MONDAY, SUNDAY, at(2024, 5, 13, 8, 0, 0, 0, -(99 * 60 + 59))}) {
        const QString text = format.format(t);
        EXPECT_LE(text.size(), format.max_length());
        std::u16string buffer(format.max_length(), u'?');
        // write returns the number of units it wrote; the resize cuts off the unused question
        // marks.
        buffer.resize(format.write(buffer.data(), t));
        EXPECT_EQ(QString::fromStdU16String(buffer), text);
        QString appended = u"x"_s;
        format.append_to(appended, t);
        EXPECT_EQ(appended, u"x"_s + text);
    }
    EXPECT_FALSE(CompiledFormat(u"%A"_s).is_bounded());
}

} // namespace
