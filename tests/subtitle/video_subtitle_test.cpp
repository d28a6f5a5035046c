/*
 * Checks the dialogue lines of a finished subtitle script against the clock they are meant to
 * show. Each table case fills a request, video_subtitle_script turns it into bytes, and events_of
 * reduces these to short lines that are compared as strings. The cases vary the start's fraction
 * of a second, the time of the first picture, the length and the format, which together decide
 * where the text changes. A separate test covers a static stamp.
 */
#include "subtitle/video_subtitle.h"

#include "support/test_support.h"
#include "timetext/start_times.h"

#include <QStringList>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// The dialogue lines of a script as "start end text", the override block left out.
QStringList events_of(const QByteArray& script) {
    QStringList events;
    for (const QString& line : QString::fromUtf8(script).split(u'\n')) {
        if (!line.startsWith(u"Dialogue: 0,"_s))
            continue;
        // The split at commas serves only the two times. The text is cut from the whole line after
        // the first '}', so commas in it survive; without a '}' indexOf gives -1 and the whole
        // line is kept.
        const QStringList fields = line.split(u',');
        events << fields[1] + u' ' + fields[2] + u' ' + line.mid(line.indexOf(u'}') + 1);
    }
    return events;
}

Instant at_8_30(int second, int microsecond) {
    return Instant{2024, 5, 13, 8, 30, second, microsecond, std::nullopt};
}

// `what` also becomes the suffix of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct StartCase {
    const char* what;
    Instant start;
    double duration_s;
    double first_picture_s;
    const char16_t* format;
    QStringList events;
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.what; }
};

class TrueSecond : public testing::TestWithParam<StartCase> {};

// Each event starts on the first centisecond at or after the clock's second changes.
TEST_P(TrueSecond, EventsChangeWithTheClock) {
    const StartCase& c = GetParam();
    VideoSubtitleRequest request;
    request.start = c.start;
    request.duration_s = c.duration_s;
    request.first_picture_s = c.first_picture_s;
    request.text.format = QString::fromUtf16(c.format);
    request.text.show_weekday = false;
    EXPECT_EQ(events_of(video_subtitle_script(request, {}, {}).bytes), c.events);
}

// The second clip of a chain starts 2.5 s after the first, where the first one ended.
Instant second_of_chain() {
    // 08:30:00 plus 2.5 s is 08:30:02.5, so this clip's first change comes after half a second.
    ChainStarts chain(at_8_30(0, 0), 0);
    chain.advance(2.5);
    return chain.current();
}

// With seconds shown, the first change falls at first picture + (1 s - fraction), rounded up to a
// centisecond. From .569, 0.431 s remain and give 0.44; with the first picture at 0.2 s the sum is
// 0.631 and gives 0.64. From .001, 0.999 gives 1.00. The format sets the step: "%H:%M" started at
// second 59.5 changes at 0.50 and then once a minute, "%f" changes every centisecond. A length of
// 0.035 s is written as 0.03, so the last event there starts and ends alike.
INSTANTIATE_TEST_SUITE_P(
    Starts, TrueSecond,
    testing::Values(
        StartCase{"whole_second",
                  at_8_30(0, 0),
                  2.5,
                  0,
                  u"%H:%M:%S",
                  {u"0:00:00.00 0:00:01.00 08:30:00"_s, u"0:00:01.00 0:00:02.00 08:30:01"_s,
                   u"0:00:02.00 0:00:02.50 08:30:02"_s}},
        StartCase{"fraction_569",
                  Instant{2024, 5, 13, 3, 49, 39, 569000, std::nullopt},
                  2.5,
                  0,
                  u"%H:%M:%S",
                  {u"0:00:00.00 0:00:00.44 03:49:39"_s, u"0:00:00.44 0:00:01.44 03:49:40"_s,
                   u"0:00:01.44 0:00:02.44 03:49:41"_s, u"0:00:02.44 0:00:02.50 03:49:42"_s}},
        StartCase{"fraction_999_changes_after_a_centisecond",
                  at_8_30(0, 999000),
                  2.0,
                  0,
                  u"%H:%M:%S",
                  {u"0:00:00.00 0:00:00.01 08:30:00"_s, u"0:00:00.01 0:00:01.01 08:30:01"_s,
                   u"0:00:01.01 0:00:02.00 08:30:02"_s}},
        StartCase{"fraction_001_rounds_up_to_the_second",
                  at_8_30(0, 1000),
                  2.5,
                  0,
                  u"%H:%M:%S",
                  {u"0:00:00.00 0:00:01.00 08:30:00"_s, u"0:00:01.00 0:00:02.00 08:30:01"_s,
                   u"0:00:02.00 0:00:02.50 08:30:02"_s}},
        StartCase{"fraction_below_a_centisecond_changes_on_the_next",
                  at_8_30(0, 5500),
                  1.5,
                  0,
                  u"%H:%M:%S",
                  {u"0:00:00.00 0:00:01.00 08:30:00"_s, u"0:00:01.00 0:00:01.50 08:30:01"_s}},
        StartCase{"second_clip_of_a_chain",
                  second_of_chain(),
                  2.0,
                  0,
                  u"%H:%M:%S",
                  {u"0:00:00.00 0:00:00.50 08:30:02"_s, u"0:00:00.50 0:00:01.50 08:30:03"_s,
                   u"0:00:01.50 0:00:02.00 08:30:04"_s}},
        StartCase{"first_picture_late",
                  at_8_30(0, 569000),
                  2.7,
                  0.2,
                  u"%H:%M:%S",
                  {u"0:00:00.20 0:00:00.64 08:30:00"_s, u"0:00:00.64 0:00:01.64 08:30:01"_s,
                   u"0:00:01.64 0:00:02.64 08:30:02"_s, u"0:00:02.64 0:00:02.70 08:30:03"_s}},
        StartCase{"minutes_change_once_a_minute",
                  at_8_30(59, 500000),
                  125,
                  0,
                  u"%H:%M",
                  {u"0:00:00.00 0:00:00.50 08:30"_s, u"0:00:00.50 0:01:00.50 08:31"_s,
                   u"0:01:00.50 0:02:00.50 08:32"_s, u"0:02:00.50 0:02:05.00 08:33"_s}},
        StartCase{"fractions_change_every_centisecond",
                  at_8_30(0, 569123),
                  0.035,
                  0,
                  u"%S.%f",
                  {u"0:00:00.00 0:00:00.01 00.569123"_s, u"0:00:00.01 0:00:00.02 00.579123"_s,
                   u"0:00:00.02 0:00:00.03 00.589123"_s, u"0:00:00.03 0:00:00.03 00.599123"_s}}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.what); });

TEST(TrueSecondStatic, StaticStampShowsTheStartOverTheWholeVideo) {
    VideoSubtitleRequest request;
    request.start = at_8_30(0, 569000);
    request.duration_s = 2.5;
    // The .569 is missing from the text and causes no change at 0.44: one event spans the video.
    request.time_kind = TimeKind::Static;
    request.text.show_weekday = false;
    EXPECT_EQ(events_of(video_subtitle_script(request, {}, {}).bytes),
              QStringList{u"0:00:00.00 0:00:02.50 2024-05-13 08:30:00"_s});
}

} // namespace
