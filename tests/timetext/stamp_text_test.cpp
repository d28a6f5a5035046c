/*
 * Pins the stamp text that build_timestamp_text makes from an Instant and a TextOptions, mostly at
 * one fixed moment, monday_morning(). The calendar tables fix where the weekday word goes, the
 * stamp table how the custom text is joined on, with JobSettings passing through read_text_options
 * first. A StampComposer, built once from the same options, must give the same text as the one-off
 * function.
 */
#include "timetext/stamp_text.h"

#include "support/test_support.h"

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

Instant monday_morning() {
    Instant t = date_instant(2024, 5, 13);
    t.hour = 8;
    t.minute = 30;
    t.second = 5;
    t.microsecond = 250000;
    return t;
}

struct CalendarCase {
    QString fmt;
    bool show_weekday;
    QString weekday_pos;
    QString expected;
    friend void PrintTo(const CalendarCase& c, std::ostream* os) {
        *os << '"' << c.fmt.toStdString() << "\" " << (c.show_weekday ? "" : "no weekday ")
            << c.weekday_pos.toStdString();
    }
};

// The stamp text without a custom text: the calendar text alone.
QString calendar_text(const QString& fmt, bool show_weekday, WeekdayPos weekday_pos) {
    TextOptions options;
    options.format = fmt;
    options.show_weekday = show_weekday;
    options.weekday_pos = weekday_pos;
    return build_timestamp_text(monday_morning(), options);
}

class FormatCalendar : public testing::TestWithParam<CalendarCase> {};

TEST_P(FormatCalendar, PlacesTheWeekdayWord) {
    const CalendarCase& c = GetParam();
    EXPECT_EQ(calendar_text(c.fmt, c.show_weekday, parse_choice<WeekdayPos>(c.weekday_pos)),
              c.expected);
}

// On the right the word goes into the gap between date and time, whichever comes first, and on the
// left before the whole text. With no such gap, as in %Y%m%d_%H%M%S, it follows at the end. A T
// between date and time gives way to blanks around the word, but stays when no weekday is shown.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, FormatCalendar,
    testing::Values(
        CalendarCase{u"%Y-%m-%d %H:%M:%S"_s, true, u"右侧"_s, u"2024-05-13 星期一 08:30:05"_s},
        CalendarCase{u"%Y-%m-%d %H:%M:%S"_s, true, u"左侧"_s, u"星期一 2024-05-13 08:30:05"_s},
        CalendarCase{u"%Y-%m-%d %H:%M:%S"_s, false, u"右侧"_s, u"2024-05-13 08:30:05"_s},
        CalendarCase{u"%Y-%m-%d %H:%M:%S.%f"_s, true, u"右侧"_s,
                     u"2024-05-13 星期一 08:30:05.250000"_s},
        CalendarCase{u"%Y年%m月%d日 %H:%M:%S"_s, true, u"右侧"_s,
                     u"2024年05月13日 星期一 08:30:05"_s},
        CalendarCase{u"%Y%m%d_%H%M%S"_s, true, u"右侧"_s, u"20240513_083005 星期一"_s},
        CalendarCase{u"%Y%m%d %H%M%S"_s, true, u"右侧"_s, u"20240513 星期一 083005"_s},
        CalendarCase{u"%Y-%m-%d"_s, true, u"右侧"_s, u"2024-05-13 星期一"_s},
        CalendarCase{u"%H:%M:%S"_s, true, u"左侧"_s, u"星期一 08:30:05"_s},
        CalendarCase{u"%Y-%m-%dT%H:%M:%S"_s, true, u"右侧"_s, u"2024-05-13 星期一 08:30:05"_s},
        CalendarCase{u"%Y-%m-%dT%H:%M:%S"_s, false, u"左侧"_s, u"2024-05-13T08:30:05"_s},
        CalendarCase{u"%H:%M:%S %Y-%m-%d"_s, true, u"右侧"_s, u"08:30:05 星期一 2024-05-13"_s}));

// An empty format still gets the joining blank, before or after the word. When a format has both a
// T and a blank, the blank takes the word and the T stays: 2024-05-13T08:30 星期一 05. In %Y%%H the
// pair %% yields a percent sign, leaving H a plain letter, not the hour.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, FormatCalendar,
    testing::Values(
        CalendarCase{u""_s, true, u"右侧"_s, u" 星期一"_s},
        CalendarCase{u""_s, true, u"左侧"_s, u"星期一 "_s},
        CalendarCase{u""_s, false, u"右侧"_s, u""_s},
        CalendarCase{u"%Y 年 %m 月"_s, true, u"右侧"_s, u"2024 年 05 月 星期一"_s},
        CalendarCase{u"%Y 年 %m 月"_s, true, u"左侧"_s, u"星期一 2024 年 05 月"_s},
        CalendarCase{u"%Y-%m-%d %H:%M %S秒"_s, true, u"右侧"_s, u"2024-05-13 星期一 08:30 05秒"_s},
        CalendarCase{u"%Y-%m-%dT%H:%M %S"_s, true, u"右侧"_s, u"2024-05-13T08:30 星期一 05"_s},
        CalendarCase{u"%Y%%H"_s, true, u"右侧"_s, u"2024%H 星期一"_s},
        CalendarCase{u"%Y年%m月%d日"_s, true, u"左侧"_s, u"星期一 2024年05月13日"_s},
        CalendarCase{u"%I:%M %p"_s, true, u"右侧"_s, u"08:30 星期一 AM"_s}));

TEST(FormatCalendar, WeekdayWordsRunMondayToSunday) {
    const QString words[] = {u"星期一"_s, u"星期二"_s, u"星期三"_s, u"星期四"_s,
                             u"星期五"_s, u"星期六"_s, u"星期日"_s};
    // 2024-05-13 is a Monday, so days 13 to 19 cover one week without leaving the month.
    for (int day = 0; day < 7; ++day)
        EXPECT_EQ(weekday_word(date_instant(2024, 5, 13 + day)), words[day]);
}

TEST(FormatCalendar, BadFormatFailsInEitherHalf) {
    // The bad %Q stands once on each side of the blank where the weekday would go, then in a
    // format used without the weekday.
    EXPECT_THROW(calendar_text(u"%Q %H"_s, true, WeekdayPos::Right), FormatError);
    EXPECT_THROW(calendar_text(u"%H %Q"_s, true, WeekdayPos::Right), FormatError);
    EXPECT_THROW(calendar_text(u"%H %Q"_s, false, WeekdayPos::Right), FormatError);
}

struct StampCase {
    const char* label;
    QString custom_text, custom_sep;
    long long custom_density;
    // Picks the side: true puts the custom text after the calendar text, false before it.
    bool custom_enable;
    QString expected;
    friend void PrintTo(const StampCase& c, std::ostream* os) { *os << c.label; }
};

class BuildTimestampText : public testing::TestWithParam<StampCase> {};

TEST_P(BuildTimestampText, JoinsTheCustomText) {
    const StampCase& c = GetParam();
    JobSettings settings;
    settings.var_custom_text = c.custom_text;
    settings.var_custom_sep = c.custom_sep;
    settings.var_custom_density = c.custom_density;
    settings.var_custom_enable = c.custom_enable;
    EXPECT_EQ(build_timestamp_text(monday_morning(), read_text_options(settings)), c.expected);
    EXPECT_EQ(StampComposer(read_text_options(settings)).text(monday_morning()), c.expected);
}

// The rows leave var_fmt and the weekday settings alone, so this is what the defaults of
// JobSettings give; changing one of those defaults breaks the rows.
const QString CALENDAR = u"2024-05-13 星期一 08:30:05"_s;

// The separator stands between copies and also between them and the calendar text, so one copy in
// front reads "A-". Density is held to 1 to 10: 12 gives ten copies, 0 and -4 give one. An empty
// separator becomes a blank, while a custom text of blanks counts as a text and isn't trimmed.
INSTANTIATE_TEST_SUITE_P(
    All, BuildTimestampText,
    testing::Values(StampCase{"no_custom_text", u""_s, u" "_s, 3, true, CALENDAR},
                    StampCase{"one_copy_before", u"CAM-01"_s, u" "_s, 0, false,
                              u"CAM-01 "_s + CALENDAR},
                    StampCase{"empty_separator_is_a_blank", u"CAM-01"_s, u""_s, 3, true,
                              CALENDAR + u" CAM-01 CAM-01 CAM-01"_s},
                    StampCase{"slash_separator_after", u"CAM-01"_s, u" / "_s, 2, true,
                              CALENDAR + u" / CAM-01 / CAM-01"_s},
                    StampCase{"density_above_ten", u"A"_s, u"-"_s, 12, false,
                              u"A-A-A-A-A-A-A-A-A-A-"_s + CALENDAR},
                    StampCase{"density_below_zero", u"A"_s, u"-"_s, -4, false, u"A-"_s + CALENDAR},
                    StampCase{"blanks_are_kept", u"  "_s, u"   "_s, 2, true,
                              CALENDAR + u"   "_s + u"  "_s + u"   "_s + u"  "_s}));

TEST(BuildTimestampText, TrimsTheFormatOnlyAndReadsTheWeekdaySettings) {
    JobSettings settings;
    settings.var_fmt = u"\u3000 %H:%M:%S.%f \t"_s;
    settings.var_weekday = false;
    EXPECT_EQ(build_timestamp_text(monday_morning(), read_text_options(settings)),
              u"08:30:05.250000"_s);
    settings.var_weekday = true;
    settings.var_weekday_pos = WeekdayPos::Left;
    EXPECT_EQ(build_timestamp_text(monday_morning(), read_text_options(settings)),
              u"星期一 08:30:05.250000"_s);
    settings.var_fmt = u"%A %H"_s; // words of the locale take the slower path
    EXPECT_EQ(StampComposer(read_text_options(settings)).text(monday_morning()),
              u"星期一 Monday 08"_s);
    // The constructor itself has to throw, before any text is asked for.
    settings.var_fmt = u"%Y-%q"_s;
    EXPECT_THROW(StampComposer{read_text_options(settings)}, FormatError);
}

TEST(StampComposer, GivesTheOneOffTextForEverySecondOfADay) {
    JobSettings settings;
    settings.var_fmt = u"%Y-%m-%d %H:%M:%S %j %z"_s;
    settings.var_custom_text = u"机位"_s;
    const StampComposer composer(read_text_options(settings));
    Instant t = date_instant(2023, 12, 31);
    t.hour = 23;
    t.utc_offset_seconds = 8 * 3600;
    // One composer is reused across midnight and New Year, which fall at i = 3600. The step of 13
    // shares no factor with 60, so the 554 samples still meet all seconds of the minute.
    for (int i = 0; i < 7200; i += 13) {
        const Instant at = t.plus_seconds(i);
        ASSERT_EQ(composer.text(at), build_timestamp_text(at, read_text_options(settings))) << i;
    }
    // 3600 isn't a multiple of 13, so the loop steps over midnight itself and it is checked here:
    // day 001 of the new year, with the offset as +0800.
    EXPECT_EQ(composer.text(t.plus_seconds(3600)), u"机位 2024-01-01 星期一 00:00:00 001 +0800"_s);
}

} // namespace
