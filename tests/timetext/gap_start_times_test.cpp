/*
 * Checks how a typed gap becomes a number of seconds, and how align_times pairs videos with start
 * instants. Pairing takes a mode, the files, a base, a gap, a list of instants and a probe that
 * answers with durations. FakeProbe plays that probe and logs each question, so a test can also
 * tell whether a mode asks for durations. Results are flattened to text lines and compared as a
 * whole.
 */
#include "timetext/dtparse.h"
#include "timetext/gap.h"
#include "timetext/start_times.h"

#include "support/test_support.h"

#include <map>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

struct GapCase {
    QString text;
    std::optional<long long> seconds; // nullopt: refused
    friend void PrintTo(const GapCase& c, std::ostream* os) { *os << c.text.toStdString(); }
};

class ParseGap : public testing::TestWithParam<GapCase> {};

TEST_P(ParseGap, ReadsHoursMinutesSeconds) {
    const GapCase& c = GetParam();
    // Tests whether a value is present, not whether it is nonzero, so a row expecting 0 seconds
    // would still count as accepted.
    if (c.seconds) {
        EXPECT_EQ(parse_gap(c.text), *c.seconds);
        return;
    }
    try {
        parse_gap(c.text);
        // Records a failure without throwing, so it cannot land in the catch below.
        ADD_FAILURE() << "accepted";
    } catch (const GapFormatError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), u"间隔格式应为 HH:MM:SS"_s);
    }
}

// Each field carries its own sign and may exceed 59: 0:-5:+10 is -300 + 10 = -290, and 00:90:00 is
// 5400. The minus in -00:05:00 belongs to the zero hours alone, so the result stays +300.
INSTANTIATE_TEST_SUITE_P(Accepted, ParseGap,
                         testing::Values(GapCase{u"00:05:00"_s, 300}, GapCase{u"1:2:3"_s, 3723},
                                         GapCase{u"00:90:00"_s, 5400},
                                         GapCase{u" 00 : 05 :\t00 "_s, 300},
                                         GapCase{u"-1:00:00"_s, -3600},
                                         GapCase{u"-00:05:00"_s, 300}, GapCase{u"0:-5:+10"_s, -290},
                                         GapCase{u"１:０２:０３"_s, 3723}, GapCase{u"٠:١:٥"_s, 65},
                                         GapCase{u"1_0:0:0"_s, 36000},
                                         GapCase{u"\u3000 0:0:1_000 \u3000"_s, 1000},
                                         GapCase{u"999999999:0:0"_s, 999999999LL * 3600}));

// An underscore must stand between two digits, and a sign must touch its digits. Thirty billion
// hours are 1.08e14 seconds, which 64 bits could hold, yet they are refused: the accepted range is
// narrower than the type.
INSTANTIATE_TEST_SUITE_P(
    Refused, ParseGap,
    testing::Values(GapCase{u"00:05"_s, {}}, GapCase{u"00:05:00:00"_s, {}}, GapCase{u""_s, {}},
                    GapCase{u"::"_s, {}}, GapCase{u"a:b:c"_s, {}}, GapCase{u"0:5.5:0"_s, {}},
                    GapCase{u"0:_5:0"_s, {}}, GapCase{u"0:5_:0"_s, {}}, GapCase{u"0:1__0:0"_s, {}},
                    GapCase{u"0:+-1:0"_s, {}}, GapCase{u"0:- 1:0"_s, {}}, GapCase{u"0:²:0"_s, {}},
                    GapCase{u"0：5：0"_s, {}}, GapCase{u"30000000000:0:0"_s, {}},
                    GapCase{u"99999999999999999999:0:0"_s, {}}));

Instant at(const char* text) {
    return dtparse(QString::fromUtf8(text));
}

const QStringList FILES = {u"a.mp4"_s, u"b.mkv"_s, u"c.mov"_s, u"d.avi"_s, u"e.mp4"_s};

// A probe that knows some durations and records the order it was asked in.
struct FakeProbe {
    std::map<QString, double> durations;
    QStringList asked;
    DurationProbe function() {
        // Captures this, so the FakeProbe must stay in place and outlive the function it hands
        // out. A video absent from durations counts as one of unknown length.
        return [this](const QString& video) -> std::optional<double> {
            asked << video;
            const auto it = durations.find(video);
            return it == durations.end() ? std::nullopt : std::optional<double>(it->second);
        };
    }
};

QStringList starts(const std::vector<TimedFile>& pairs) {
    QStringList texts;
    for (const TimedFile& pair : pairs)
        texts << pair.video + u' ' + instant_text(pair.start);
    return texts;
}

TEST(AlignTimes, ChainAddsDurationAndGap) {
    // b.mkv has no duration and adds nothing, so only the gap follows it: 08:00:00 + 600.5 s + 300
    // s = 08:15:00.5, then + 300 s = 08:20:00.5. The last file is probed too, although its length
    // moves no start.
    FakeProbe probe{{{u"a.mp4"_s, 600.5}, {u"c.mov"_s, 30.0}}, {}};
    const auto pairs = align_times(ChainMode::Chain, FILES.mid(0, 3), at("2024-05-13 08:00:00"),
                                   300, {}, probe.function());
    EXPECT_EQ(starts(pairs), QStringList({u"a.mp4 2024-05-13 08:00:00.000000"_s,
                                          u"b.mkv 2024-05-13 08:15:00.500000"_s,
                                          u"c.mov 2024-05-13 08:20:00.500000"_s}));
    EXPECT_EQ(probe.asked, FILES.mid(0, 3));
}

TEST(AlignTimes, ChainWithNegativeGapAndRoundedDurations) {
    // A gap below zero may outweigh the length, so the chain runs backwards. The lengths count as
    // 10000001 and 2 microseconds: 08:00:00 + 10.000001 - 60 gives 07:59:10.000001, and + 0.000002
    // - 60 gives 07:58:10.000003.
    FakeProbe probe{{{u"a.mp4"_s, 10.0000005}, {u"b.mkv"_s, 0.0000015}}, {}};
    const auto pairs = align_times(ChainMode::Chain, FILES.mid(0, 3), at("2024-05-13 08:00:00"),
                                   -60, {}, probe.function());
    EXPECT_EQ(starts(pairs), QStringList({u"a.mp4 2024-05-13 08:00:00.000000"_s,
                                          u"b.mkv 2024-05-13 07:59:10.000001"_s,
                                          u"c.mov 2024-05-13 07:58:10.000003"_s}));
}

TEST(AlignTimes, DurationsRoundToEvenMicroseconds) {
    EXPECT_EQ(duration_microseconds(600.5), 600'500'000);
    EXPECT_EQ(duration_microseconds(0.0000025), 2);
    EXPECT_EQ(duration_microseconds(0.0000035), 4);
    EXPECT_EQ(duration_microseconds(0.0000005), 0);
    EXPECT_EQ(duration_microseconds(1.0000025), 1'000'002); // the product falls just below the tie
    EXPECT_EQ(duration_microseconds(-1.25), -1'250'000);
    EXPECT_EQ(duration_microseconds(86400.0 * 365), 86400LL * 365 * 1'000'000);
    // Neither value fits an integer, and converting it anyway would be undefined behaviour, so an
    // exception is required.
    EXPECT_THROW(duration_microseconds(std::nan("")), InstantRangeError);
    EXPECT_THROW(duration_microseconds(1e300), InstantRangeError);
}

TEST(AlignTimes, FixedStartPairsEveryFileWithTheBase) {
    FakeProbe probe;
    const auto pairs = align_times(ChainMode::FixedStart, FILES, at("2024-05-13 08:00"), 300, {},
                                   probe.function());
    ASSERT_EQ(pairs.size(), 5u);
    for (const TimedFile& pair : pairs)
        EXPECT_EQ(pair.start, at("2024-05-13 08:00"));
    EXPECT_TRUE(probe.asked.isEmpty());
}

TEST(AlignTimes, TxtListPairsAsManyAsBothHave) {
    FakeProbe probe;
    const std::vector<Instant> three = {at("2024-05-13 08:00"), at("2024-05-14 09:00"),
                                        at("2024-05-15 10:00")};
    EXPECT_EQ(
        starts(align_times(ChainMode::TxtList, FILES, {}, 0, three, probe.function())),
        QStringList({u"a.mp4 2024-05-13 08:00:00.000000"_s, u"b.mkv 2024-05-14 09:00:00.000000"_s,
                     u"c.mov 2024-05-15 10:00:00.000000"_s}));
    EXPECT_EQ(
        align_times(ChainMode::TxtList, FILES.mid(0, 2), {}, 0, three, probe.function()).size(),
        2u);
    EXPECT_TRUE(align_times(ChainMode::TxtList, FILES, {}, 0, {}, probe.function()).empty());
    EXPECT_TRUE(probe.asked.isEmpty());
}

TEST(AlignTimes, ChainLeavingTheCalendarFails) {
    // The probe knows no length, so the gap alone carries the second start from 23:00 past the end
    // of year 9999.
    FakeProbe probe;
    EXPECT_THROW(align_times(ChainMode::Chain, FILES.mid(0, 2), at("9999-12-31 23:00"), 7200, {},
                             probe.function()),
                 InstantRangeError);
}

} // namespace
