/*
 * Checks how a start instant and a video length become a list of timed texts. build_time_events
 * gets the start, the length in seconds, the kind of clock and a composer, which turns an instant
 * into text; the events it gives are timed in milliseconds of video. The table and the rate tests
 * compose with clock_of, so the expected texts show which instant was asked for, while other tests
 * record the instants or plug in the real stamp text.
 */
#include "subtitle/time_events.h"

#include "support/test_support.h"
#include "timetext/stamp_text.h"

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

const Instant start{2024, 5, 13, 8, 30, 0, 0, std::nullopt};

// A stand-in composer that shows which instant an event was given.
QString clock_of(const Instant& instant) {
    // Only the second is padded to two digits. The hour is left out, so texts an hour apart would
    // look the same.
    return u"%1:%2"_s.arg(instant.minute).arg(instant.second, 2, 10, QChar(u'0'));
}

struct EventCase {
    const char* what;
    TimeKind kind;
    double seconds;
    long long duration_ms;
    std::vector<TimeEvent> events;
    friend void PrintTo(const EventCase& c, std::ostream* os) { *os << c.what; }
};

class TimeEvents : public testing::TestWithParam<EventCase> {};

TEST_P(TimeEvents, CoverTheVideo) {
    const EventCase& c = GetParam();
    const TimeEventList list = build_time_events(start, c.seconds, c.kind, clock_of);
    EXPECT_EQ(list.duration_ms, c.duration_ms);
    EXPECT_EQ(list.events, c.events);
}

const TimeKind running = TimeKind::Running;
const TimeKind fixed = TimeKind::Static;

INSTANTIATE_TEST_SUITE_P(
    Kinds, TimeEvents,
    testing::Values(
        EventCase{"running_2_5s",
                  running,
                  2.5,
                  2500,
                  {{0, 1000, u"30:00"_s}, {1000, 2000, u"30:01"_s}, {2000, 2500, u"30:02"_s}}},
        EventCase{"running_3s_ends_with_empty_event",
                  running,
                  3.0,
                  3000,
                  {{0, 1000, u"30:00"_s},
                   {1000, 2000, u"30:01"_s},
                   {2000, 3000, u"30:02"_s},
                   {3000, 3000, u"30:03"_s}}},
        EventCase{"running_zero", running, 0.0, 0, {{0, 0, u"30:00"_s}}},
        EventCase{"running_below_half_ms", running, 0.0004, 0, {{0, 0, u"30:00"_s}}},
        EventCase{"running_half_ms_ties_to_even", running, 0.0025, 2, {{0, 2, u"30:00"_s}}},
        EventCase{"running_rounds_up_to_whole_second",
                  running,
                  10.9996,
                  11000,
                  {{0, 1000, u"30:00"_s},
                   {1000, 2000, u"30:01"_s},
                   {2000, 3000, u"30:02"_s},
                   {3000, 4000, u"30:03"_s},
                   {4000, 5000, u"30:04"_s},
                   {5000, 6000, u"30:05"_s},
                   {6000, 7000, u"30:06"_s},
                   {7000, 8000, u"30:07"_s},
                   {8000, 9000, u"30:08"_s},
                   {9000, 10000, u"30:09"_s},
                   {10000, 11000, u"30:10"_s}}},
        EventCase{"running_negative_counts_as_zero", running, -2.5, 0, {{0, 0, u"30:00"_s}}},
        EventCase{"static", fixed, 2.5, 2500, {{0, 2500, u"30:00"_s}}},
        EventCase{"static_zero", fixed, 0.0, 0, {{0, 0, u"30:00"_s}}},
        EventCase{"static_negative_counts_as_zero", fixed, -1.0, 0, {{0, 0, u"30:00"_s}}}));

TEST(TimeEventsClock, AdvancesAcrossMidnight) {
    const Instant late{2024, 12, 31, 23, 59, 59, 0, std::nullopt};
    std::vector<Instant> seen;
    // The composer keeps the instants and returns no text, since only the clock arithmetic matters
    // here; 1.5 s asks for two, at 0 s and 1 s.
    build_time_events(late, 1.5, running, [&seen](const Instant& instant) {
        seen.push_back(instant);
        return QString();
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], (Instant{2025, 1, 1, 0, 0, 0, 0, std::nullopt}));
}

TEST(TimeEventsClock, LeavingTheCalendarFails) {
    // A running clock has to step into the year 10000 after one second and throws; a static one
    // uses the start alone.
    const Instant last{9999, 12, 31, 23, 59, 59, 0, std::nullopt};
    EXPECT_THROW(build_time_events(last, 2.0, running, clock_of), InstantRangeError);
    EXPECT_NO_THROW(build_time_events(last, 2.0, fixed, clock_of));
}

TEST(TimeEventsSettings, TextsComeFromTheStampSettings) {
    JobSettings settings;
    settings.var_custom_text = u"{CAM}"_s;
    settings.var_custom_enable = true;
    // The options object itself serves as the composer. The braces in the custom text reach the
    // output as written.
    const TimeEventList list = build_time_events(start, 1.2, running, read_text_options(settings));
    ASSERT_EQ(list.events.size(), 2u);
    EXPECT_EQ(list.events[1].text, u"2024-05-13 星期一 08:30:01 {CAM}"_s);
    EXPECT_EQ(list.events[1].text,
              build_timestamp_text(start.plus_seconds(1), read_text_options(settings)));
}

} // namespace

namespace {

// The clock at rate r: a 2 s timelapse at ×30 spans a minute of clock, changing every 1/30 s of
// video (on the next centisecond); slow motion at ×0.25 changes every 4 s of video.
TEST(TimeEventsRate, ATimelapseRunsItsClockFaster) {
    const TimeEventList list =
        build_time_events(start, 2.0, TimeKind::Running, clock_of, ClockStep::Second, 30.0);
    // Sixty changes plus the first text. Change k falls at k / 30 s, rounded up to 10 ms: 33.3
    // gives 40, 66.7 gives 70 and 1033.3 gives 1040. Change 60 lands exactly on the end, so the
    // last event is empty.
    ASSERT_EQ(list.events.size(), 61U);
    EXPECT_EQ(list.events.front(), (TimeEvent{0, 40, u"30:00"_s}));
    EXPECT_EQ(list.events[1], (TimeEvent{40, 70, u"30:01"_s}));
    EXPECT_EQ(list.events[30], (TimeEvent{1000, 1040, u"30:30"_s}));
    EXPECT_EQ(list.events.back(), (TimeEvent{2000, 2000, u"31:00"_s}));
}

TEST(TimeEventsRate, SlowMotionRunsItsClockSlower) {
    const Instant half{2024, 5, 13, 8, 30, 0, 500'000, std::nullopt};
    const TimeEventList list =
        build_time_events(half, 10.0, TimeKind::Running, clock_of, ClockStep::Second, 0.25);
    // The text changes at (k - 0.5) / 0.25 s: 2 s, 6 s, 10 s.
    EXPECT_EQ(list.events, (std::vector<TimeEvent>{{0, 2000, u"30:00"_s},
                                                   {2000, 6000, u"30:01"_s},
                                                   {6000, 10000, u"30:02"_s},
                                                   {10000, 10000, u"30:03"_s}}));
}

TEST(TimeEventsRate, AFastClockShowsOneTextACentisecond) {
    // ×1000: ten clock seconds a centisecond; each event still shows for one.
    const TimeEventList list =
        build_time_events(start, 0.1, TimeKind::Running, clock_of, ClockStep::Second, 1000.0);
    // 0.1 s holds ten centiseconds, and the change on the very end adds one more event: 100 clock
    // seconds after 30:00 is 31:40. The loop leaves out that closing event.
    ASSERT_EQ(list.events.size(), 11U);
    for (std::size_t i = 0; i + 1 < list.events.size(); ++i)
        EXPECT_EQ(list.events[i].end - list.events[i].start, 10) << i;
    EXPECT_EQ(list.events.back().text, u"31:40"_s);
}

} // namespace
