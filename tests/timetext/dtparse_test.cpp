/*
 * Checks dtparse by writing each result back with instant_text, so date, time, fraction and offset
 * are compared together. The rows go from the fixed layouts through their rules for digits and
 * spaces to ISO 8601. Text that fits none of these must throw TimeParseError, and the whole
 * message is compared, including how it quotes the refused text.
 */
#include "timetext/dtparse.h"

#include "support/test_support.h"

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// A time alone is expected on 1900-01-01 and a date alone at midnight; an offset appears only if
// the reading has one.
struct ParseCase {
    QString text;
    QString expected; // instant_text of the result
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.text.toStdString(); }
};

class Dtparse : public testing::TestWithParam<ParseCase> {};

TEST_P(Dtparse, Reads) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(instant_text(dtparse(c.text)), c.expected);
}

// One example of every layout, in the order they are tried.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Dtparse,
    testing::Values(ParseCase{u"2024-05-13 08:30:05"_s, u"2024-05-13 08:30:05.000000"_s},
                    ParseCase{u"2024-05-13 08:30:05.25"_s, u"2024-05-13 08:30:05.250000"_s},
                    ParseCase{u"2024/05/13 08:30:05"_s, u"2024-05-13 08:30:05.000000"_s},
                    ParseCase{u"2024/05/13 08:30:05.25"_s, u"2024-05-13 08:30:05.250000"_s},
                    ParseCase{u"2024.05.13 08:30:05"_s, u"2024-05-13 08:30:05.000000"_s},
                    ParseCase{u"20240513_083005"_s, u"2024-05-13 08:30:05.000000"_s},
                    ParseCase{u"20240513_083005250"_s, u"2024-05-13 08:30:05.250000"_s},
                    ParseCase{u"20240513 083005"_s, u"2024-05-13 08:30:05.000000"_s},
                    ParseCase{u"2024-05-13 08:30"_s, u"2024-05-13 08:30:00.000000"_s},
                    ParseCase{u"2024/05/13 08:30"_s, u"2024-05-13 08:30:00.000000"_s},
                    ParseCase{u"2024-05-13"_s, u"2024-05-13 00:00:00.000000"_s},
                    ParseCase{u"2024/05/13"_s, u"2024-05-13 00:00:00.000000"_s},
                    ParseCase{u"08:30:05"_s, u"1900-01-01 08:30:05.000000"_s},
                    ParseCase{u"08:30:05.25"_s, u"1900-01-01 08:30:05.250000"_s},
                    ParseCase{u"08:30"_s, u"1900-01-01 08:30:00.000000"_s},
                    ParseCase{u"2024年05月13日 08:30:05"_s, u"2024-05-13 08:30:05.000000"_s},
                    ParseCase{u"2024年05月13日 08:30:05.25"_s, u"2024-05-13 08:30:05.250000"_s},
                    ParseCase{u"2024年05月13日"_s, u"2024-05-13 00:00:00.000000"_s}));

// A field takes two digits where it can and one if the rest would not fit. 2024513 cannot have
// month 51, so it is month 5, day 13; 2024111 is month 11, day 1, and 12345 is 12, 34, 5. White
// space around the text is dropped, a run of it inside counts as one space, and so does the
// ideographic space.
INSTANTIATE_TEST_SUITE_P(
    FieldRules, Dtparse,
    testing::Values(
        ParseCase{u"2024513_83005"_s, u"2024-05-13 08:30:05.000000"_s},
        ParseCase{u"2024-5-3 8:3:5"_s, u"2024-05-03 08:03:05.000000"_s},
        ParseCase{u"2024-05- 3"_s, u"2024-05-03 00:00:00.000000"_s},
        ParseCase{u"2024111 12345"_s, u"2024-11-01 12:34:05.000000"_s},
        ParseCase{u"2024121_1234"_s, u"2024-12-01 12:03:04.000000"_s}, // 34 leaves no second
        ParseCase{u"  2024-05-13 08:30:05 \t"_s, u"2024-05-13 08:30:05.000000"_s},
        ParseCase{u"2024-05-13  \t08:30:05"_s, u"2024-05-13 08:30:05.000000"_s},
        ParseCase{u"2024-05-13\u300008:30"_s, u"2024-05-13 08:30:00.000000"_s},
        ParseCase{u"2024-02-29 23:59:59.999999"_s, u"2024-02-29 23:59:59.999999"_s},
        ParseCase{u"08:30:05.000001"_s, u"1900-01-01 08:30:05.000001"_s},
        // 61 seconds are refused as such: the reading that ends in one digit of fraction wins.
        ParseCase{u"20240513_083061"_s, u"2024-05-13 08:30:06.100000"_s}));

// Here a fraction is dropped, and an offset behind it too: 08:30:05.5-0330 gives 08:30:05 without
// offset. A week without a day means its Monday, so 2024-W20 is 13 May and 2024W207 is Sunday, 19
// May. Week years can differ from calendar years: 2025-W01-1 is 30 December 2024.
INSTANTIATE_TEST_SUITE_P(
    Iso8601, Dtparse,
    testing::Values(
        ParseCase{u"2024-05-13T08:30:05"_s, u"2024-05-13 08:30:05.000000"_s},
        ParseCase{u"2024-05-13T08:30:05.75"_s, u"2024-05-13 08:30:05.000000"_s},
        ParseCase{u"20240513"_s, u"2024-05-13 00:00:00.000000"_s},
        ParseCase{u"20240513T083005"_s, u"2024-05-13 08:30:05.000000"_s},
        ParseCase{u"2024-05-13T0830"_s, u"2024-05-13 08:30:00.000000"_s},
        ParseCase{u"2024-05-13T08"_s, u"2024-05-13 08:00:00.000000"_s},
        ParseCase{u"2024-W20-1"_s, u"2024-05-13 00:00:00.000000"_s},
        ParseCase{u"2024W207"_s, u"2024-05-19 00:00:00.000000"_s},
        ParseCase{u"2024-W20"_s, u"2024-05-13 00:00:00.000000"_s},
        ParseCase{u"2020-W53-7T10:00"_s, u"2021-01-03 10:00:00.000000"_s},
        ParseCase{u"2025-W01-1"_s, u"2024-12-30 00:00:00.000000"_s},
        ParseCase{u"2024-05-13T08:30:05Z"_s, u"2024-05-13 08:30:05.000000+00:00"_s},
        ParseCase{u"2024-05-13T08:30:05+08:00"_s, u"2024-05-13 08:30:05.000000+08:00"_s},
        ParseCase{u"2024-05-13T08:30:05.5-0330"_s, u"2024-05-13 08:30:05.000000"_s},
        ParseCase{u"2024-05-13T08:30-0330"_s, u"2024-05-13 08:30:00.000000-03:30"_s},
        ParseCase{u"20240513T0830+05"_s, u"2024-05-13 08:30:00.000000+05:00"_s},
        ParseCase{u"2024-05-13T08:30:05-00:00"_s, u"2024-05-13 08:30:05.000000+00:00"_s}));

TEST(Dtparse, FailsWithTheTextQuoted) {
    const std::pair<QString, QString> cases[] = {
        {u"2024.05.13 08:30"_s, u"'2024.05.13 08:30'"_s},
        {u"  2024-02-30  "_s, u"'2024-02-30'"_s},
        {u"2024-13-01"_s, u"'2024-13-01'"_s},
        {u"2024-05-13 08:30:60"_s, u"'2024-05-13 08:30:60'"_s},
        {u"2024-05-13 24:00"_s, u"'2024-05-13 24:00'"_s},
        {u"08:30:05.1234567"_s, u"'08:30:05.1234567'"_s},
        {u"0000-01-01"_s, u"'0000-01-01'"_s},
        {u"2023-W53-1"_s, u"'2023-W53-1'"_s},
        {u"2024-05-13T08:30+24"_s, u"'2024-05-13T08:30+24'"_s},
        {u"2024-05-13T"_s, u"'2024-05-13T'"_s},
        {u""_s, u"''"_s},
        {u"明天"_s, u"'明天'"_s},
        {u"it's"_s, u"\"it's\""_s},
        {u"'\"x"_s, u"'\\'\"x'"_s},
        {u"a\\b"_s, u"'a\\\\b'"_s},
        {u"a\tb\nc\rd"_s, u"'a\\tb\\nc\\rd'"_s},
        {u"a\u0001b\u00a0c\u200bd\u2028e"_s, u"'a\\x01b\\xa0c\\u200bd\\u2028e'"_s},
        {u"x\U000F0000y"_s, u"'x\\U000f0000y'"_s},
        {u"2024年\u300013日"_s, u"'2024年\\u300013日'"_s}};
    for (const auto& [text, quoted] : cases) {
        try {
            const Instant t = dtparse(text);
            // Reached only if nothing was thrown; ADD_FAILURE lets the other rows still run.
            ADD_FAILURE() << text.toStdString() << " gave " << instant_text(t).toStdString();
        } catch (const TimeParseError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), u"无法解析时间："_s + quoted)
                << text.toStdString();
        }
    }
}

TEST(Dtparse, LoneSurrogateIsEscaped) {
    QString text = u"a"_s;
    text += QChar(0xD800);
    try {
        dtparse(text);
        FAIL();
    } catch (const TimeParseError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), u"无法解析时间：'a\\ud800'"_s);
    }
}

} // namespace
