/*
 * Checks how a recording start is read from a file name, either through a pattern typed by the
 * user or through the common camera forms, and how an unusable pattern is reported. time_in_name
 * gets a path and a pattern and returns the wall time with a flag for UTC, or nothing. The pattern
 * goes first and the common forms are the fallback. name_pattern_problem judges the pattern alone
 * and returns the message to show, empty when there is no complaint.
 */
#include "timetext/file_clock.h"

#include "support/test_support.h"

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

struct NameCase {
    QString path;
    QString pattern;  // the user's pattern, "" for none
    QString expected; // instant_text of the time found; "" for none
    // Set where the digits in the name are UTC; the wall time is then expected unconverted, as it
    // stands in the name.
    bool utc = false;
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.path.toStdString(); }
};

class TimeInName : public testing::TestWithParam<NameCase> {};

TEST_P(TimeInName, FindsTheRecordingStart) {
    const NameCase& c = GetParam();
    const std::optional<NameTime> found = time_in_name(c.path, c.pattern);
    if (c.expected.isEmpty()) {
        // The streamed text is evaluated only when the expectation fails, which is when found
        // holds a value, so the dereference never meets an empty optional.
        EXPECT_FALSE(found) << instant_text(found->wall).toStdString();
        return;
    }
    // ASSERT leaves the test here when nothing was found, before the lines below dereference the
    // result.
    ASSERT_TRUE(found);
    EXPECT_EQ(instant_text(found->wall), c.expected);
    EXPECT_EQ(found->utc, c.utc);
}

const QString AT_0830 = u"2024-05-13 08:30:00.000000"_s;

// Two-digit years land in the 2000s, and a trailing _001 is a counter, not a fraction. The PXL
// digits after the seconds are milliseconds: 003000123 is 00:30:00.123. On the 12-hour clock
// 8.30.00 PM becomes 20:30 and 12.05.00 AM becomes 00:05, also with the narrow no-break space
// U+202F before AM.
INSTANTIATE_TEST_SUITE_P(
    CameraNames, TimeInName,
    testing::Values(
        NameCase{u"/card/DCIM/20240513_083000_F.MP4"_s, {}, AT_0830},
        NameCase{u"2024_0513_083000_001.MP4"_s, {}, AT_0830},
        NameCase{u"240513_083000_001.MP4"_s, {}, AT_0830},
        NameCase{u"FILE240513-083000F.MP4"_s, {}, AT_0830},
        NameCase{u"VID_20240513_083000.mp4"_s, {}, AT_0830},
        NameCase{u"IMG_20240513_083000.mp4"_s, {}, AT_0830},
        NameCase{u"20240513083000.mp4"_s, {}, AT_0830},
        NameCase{u"PXL_20240513_003000123.mp4"_s, {}, u"2024-05-13 00:30:00.123000"_s, true},
        NameCase{u"PXL_20240513_003000123.LS.mp4"_s, {}, u"2024-05-13 00:30:00.123000"_s, true},
        NameCase{u"2024-05-13 08-30-00.mkv"_s, {}, AT_0830},
        NameCase{u"2024-05-13_08-30-00.mkv"_s, {}, AT_0830},
        NameCase{u"2024.05.13 08.30.00.mp4"_s, {}, AT_0830},
        NameCase{u"Screen Recording 2024-05-13 at 08.30.00.mov"_s, {}, AT_0830},
        NameCase{u"Screen Recording 2024-05-13 at 8.30.00 PM.mov"_s,
                 {},
                 u"2024-05-13 20:30:00.000000"_s},
        NameCase{u"Screen Recording 2024-05-13 at 12.05.00\u202FAM.mov"_s,
                 {},
                 u"2024-05-13 00:05:00.000000"_s},
        // A name whose bytes were no UTF-8 still gives its time.
        NameCase{u"\uFFFD\uFFFD_20240513_083000.mp4"_s, {}, AT_0830},
        // A first number that is no real date does not hide a later one.
        NameCase{u"20241399_083000 then 20240513_083000.mp4"_s, {}, AT_0830}));

// A match must not be cut out of a longer run of digits, and it must form a real date and time: 30
// February, hour 24 and 13 PM are turned down. A date without a time is not enough either. Both
// kinds of slash end a folder name.
INSTANTIATE_TEST_SUITE_P(
    NoTime, TimeInName,
    testing::Values(NameCase{u"123202405130830001.mp4"_s, {}, {}},
                    NameCase{u"20240513_0830001.mp4"_s, {}, {}},
                    NameCase{u"20241345_083000.mp4"_s, {}, {}},
                    NameCase{u"240230_083000.mp4"_s, {}, {}},
                    NameCase{u"20240513_246000.mp4"_s, {}, {}}, NameCase{u"20240513.mp4"_s, {}, {}},
                    NameCase{u"2024-05-13.mkv"_s, {}, {}}, NameCase{u"GX010042.MP4"_s, {}, {}},
                    NameCase{u"IMG_0421.MOV"_s, {}, {}},
                    NameCase{u"Screen Recording 2024-05-13 at 13.05.00 PM.mov"_s, {}, {}},
                    // Only the file's own name counts, not its folders.
                    NameCase{u"/media/20240513_083000/clip.mp4"_s, {}, {}},
                    NameCase{u"C:\\DCIM\\20240513_083000\\clip.mp4"_s, {}, {}}));

// Letters in the pattern match in either case, and seconds left out of it count as zero. The
// digits of {f} are a decimal fraction, so 250 means .250000. With a leading 9, 9202405130830 is
// one run of 13 digits, and the 12 that the pattern wants may not be taken from its end.
INSTANTIATE_TEST_SUITE_P(
    UserPatterns, TimeInName,
    testing::Values(
        NameCase{u"cam1-13.05.2024-08h30.mp4"_s, u"cam1-{d}.{m}.{Y}-{H}h{M}"_s, AT_0830},
        NameCase{u"CAM1-13.05.2024-08H30.mp4"_s, u"cam1-{d}.{m}.{Y}-{H}h{M}"_s, AT_0830},
        NameCase{u"REC240513083000250.avi"_s, u"{y}{m}{d}{H}{M}{S}{f}"_s,
                 u"2024-05-13 08:30:00.250000"_s},
        // The user's pattern is tried before the common names.
        NameCase{u"2024-05-13 08-30-00 (14.05.2024-09h00).mkv"_s, u"{d}.{m}.{Y}-{H}h{M}"_s,
                 u"2024-05-14 09:00:00.000000"_s},
        // A pattern that finds nothing, or no real date, leaves the common names.
        NameCase{u"20240513_083000.mp4"_s, u"{d}.{m}.{Y}-{H}h{M}"_s, AT_0830},
        NameCase{u"31.02.2024-09h00 20240513_083000.mp4"_s, u"{d}.{m}.{Y}-{H}h{M}"_s, AT_0830},
        // Characters that mean something to a regular expression are literal.
        NameCase{u"(2024.05.13) [08+30].mp4"_s, u"({Y}.{m}.{d}) [{H}+{M}]"_s, AT_0830},
        NameCase{u"(2024x05x13) [08+30].mp4"_s, u"({Y}.{m}.{d}) [{H}+{M}]"_s, {}},
        // Digits do not run on around a pattern that starts or ends with a field.
        NameCase{u"9202405130830.mp4"_s, u"{Y}{m}{d}{H}{M}"_s, {}},
        NameCase{u"2024051308301.mp4"_s, u"{Y}{m}{d}{H}{M}"_s, {}}));

struct PatternCase {
    QString pattern;
    // The full message expected, or empty for a pattern that is accepted.
    QString problem;
    friend void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.pattern.toStdString(); }
};

class NamePatternProblem : public testing::TestWithParam<PatternCase> {};

TEST_P(NamePatternProblem, SaysWhatIsWrong) {
    EXPECT_EQ(name_pattern_problem(GetParam().pattern), GetParam().problem);
}

// An empty pattern is fine, since it means that none was given. Either {Y} or {y} supplies the
// year, so using both counts as a repeat and the second is named. Seconds and fraction are
// optional. {YYYY} does not count as a year and is reported as a lacking {Y}, not as an unknown
// field.
INSTANTIATE_TEST_SUITE_P(
    Patterns, NamePatternProblem,
    testing::Values(
        PatternCase{{}, {}}, PatternCase{u"{Y}{m}{d}_{H}{M}{S}"_s, {}},
        PatternCase{u"{y}{m}{d}{H}{M}"_s, {}}, PatternCase{u"x{d}.{m}.{Y} {H}h{M}{S}.{f}"_s, {}},
        PatternCase{u"{Y}{m}{d}"_s, u"文件名时间模式缺少 {H}、{M}（至少要有年、月、日、时、分）"_s},
        PatternCase{u"{m}{d}{H}{M}{S}"_s,
                    u"文件名时间模式缺少 {Y}（至少要有年、月、日、时、分）"_s},
        PatternCase{u"{YYYY}{m}{d}{H}{M}"_s,
                    u"文件名时间模式缺少 {Y}（至少要有年、月、日、时、分）"_s},
        PatternCase{u"{Y}{m}{d}{H}{M}{x}"_s,
                    u"文件名时间模式里的 {x} 不认识，可用 {Y} {y} {m} {d} {H} {M} {S} {f}"_s},
        PatternCase{u"{Y}{m}{d}{H}{M}{m}"_s, u"文件名时间模式里的 {m} 出现了两次"_s},
        PatternCase{u"{Y}{y}{m}{d}{H}{M}"_s, u"文件名时间模式里的 {y} 出现了两次"_s}));

} // namespace
