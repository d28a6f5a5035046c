/*
 * Feeds sequences of progress messages to a RunTally and checks the state it derives from them:
 * each file's state and percentage, the total, whether the run goes on, and the time left. The
 * helper functions build one Step each, a message with its time, and the parameterised tests
 * replay the steps of a case in order before asking. Times are fixed offsets from t0, so no real
 * clock is involved. One table treats files without known lengths, the second weighs them by their
 * seconds of video, and two plain tests cover the announced lengths, names and start.
 */
#include "batch/run_tally.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

using Clock = RunTally::Clock;
using std::chrono::seconds;
// The clock's epoch. It serves only as a common origin, as the tests depend on differences between
// times.
const Clock::time_point t0{};

// A message and when it comes, in seconds after t0.
struct Step {
    int at_s = 0;
    ProgressMessage message;
};

// The announcement opens a run and starts its clock, so this is the helper that takes a time. The
// other steps carry 0.
Step announce(int count, int at_s = 0) {
    return {at_s, RunAnnouncement{count, {}, {}}};
}
Step announce_lengths(int count, std::map<int, double> durations_s) {
    return {0, RunAnnouncement{count, {}, std::move(durations_s)}};
}
Step length(int index, double seconds) {
    return {0, FileDuration{index, seconds}};
}
// Files count from 1. The index is optional because progress may come without one, and such a
// message must change nothing.
Step file(std::optional<int> index, int percent) {
    return {0, FileProgress{index, percent, QString()}};
}
Step total(int percent) {
    return {0, TotalProgress{percent}};
}
Step file_done(int index) {
    return {0, FileDone{index}};
}
Step file_failed(int index) {
    return {0, FileFailed{index, {}}};
}
Step done() {
    return {0, RunDone{}};
}
Step error() {
    return {0, RunError{u"x"_s}};
}
Step not_started() {
    return {0, FilesNotStarted{QStringList{u"/v/x.mp4"_s}}};
}
Step canceled() {
    return {0, RunCanceled{}};
}

constexpr FileState W = FileState::Waiting;
constexpr FileState R = FileState::Running;
constexpr FileState D = FileState::Done;
constexpr FileState F = FileState::Failed;
constexpr FileState C = FileState::Cancelled;
constexpr FileState N = FileState::NotStarted;

// One row of the table. The entries of states and percents belong to the files in order, element 0
// to file 1, and both lists need the same length because the test walks them together. PrintTo
// makes GoogleTest show the label of a failed case rather than the raw bytes of the struct.
struct TallyCase {
    const char* what;
    std::vector<Step> steps;
    std::vector<FileState> states;
    std::vector<int> percents;
    // Rounded down: a mean of 16.67 shows as 16.
    int total_percent;
    bool running;
    int asked_at_s; // when the time left is asked
    // Empty when no estimate can be given, which differs from an estimate of 0 seconds.
    std::optional<long long> seconds_left;
    friend void PrintTo(const TallyCase& c, std::ostream* os) { *os << c.what; }
};

class RunTallyCases : public testing::TestWithParam<TallyCase> {};

TEST_P(RunTallyCases, FollowTheMessages) {
    const TallyCase& c = GetParam();
    RunTally tally;
    for (const Step& step : c.steps)
        tally.add(step.message, t0 + seconds(step.at_s));
    // Stops the test on a wrong count, as the loop below would otherwise read beyond the expected
    // lists.
    ASSERT_EQ(tally.file_count(), static_cast<int>(c.states.size()));
    for (int index = 1; index <= tally.file_count(); ++index) {
        EXPECT_EQ(tally.file_state(index), c.states[index - 1]) << "file " << index;
        EXPECT_EQ(tally.file_percent(index), c.percents[index - 1]) << "file " << index;
    }
    EXPECT_EQ(tally.total_percent(), c.total_percent);
    EXPECT_EQ(tally.running(), c.running);
    EXPECT_EQ(tally.seconds_left(t0 + seconds(c.asked_at_s)), c.seconds_left);
}

// With no lengths known, the time left is elapsed * (100 - mean) / mean. At a mean of 0.5 % after
// 1 s that is 99.5 / 0.5 = 199 s. In "a new run replaces the old" the progress carries time 0,
// before the announcement at 100 s; since the elapsed time counts from the announcement, asking at
// 110 s gives 10 s * 90 / 10 = 90 s. A closing total of 100 raises the displayed total but not the
// mean, so at 0 s elapsed the estimate is still 0 and not empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunTallyCases,
    testing::Values(
        TallyCase{"nothing announced", {}, {}, {}, 0, false, 10, std::nullopt},
        TallyCase{
            "progress before any announcement", {file(1, 50)}, {}, {}, 0, false, 10, std::nullopt},
        TallyCase{
            "announced, no progress yet", {announce(2)}, {W, W}, {0, 0}, 0, true, 10, std::nullopt},
        TallyCase{"a file at 0 % has no rate yet",
                  {announce(1), file(1, 0)},
                  {R},
                  {0},
                  0,
                  true,
                  10,
                  std::nullopt},
        // 25 % in 30 s: 75 % more take 90 s.
        TallyCase{"one of two files halfway",
                  {announce(2), file(1, 50)},
                  {R, W},
                  {50, 0},
                  25,
                  true,
                  30,
                  90},
        // The mean is 16.67 %, not the 16 % the total shows: 10 s * 83.33 / 16.67 = 50 s.
        TallyCase{"the estimate takes the unrounded mean",
                  {announce(3), file(1, 50)},
                  {R, W, W},
                  {50, 0, 0},
                  16,
                  true,
                  10,
                  50},
        // 11 s * 70 / 30 = 25.67 s.
        TallyCase{"the estimate is rounded to the nearest second",
                  {announce(1), file(1, 30)},
                  {R},
                  {30},
                  30,
                  true,
                  11,
                  26},
        // A mean of 0.5 %: the total shows 0, but the run has a rate.
        TallyCase{"below one percent", {announce(2), file(1, 1)}, {R, W}, {1, 0}, 0, true, 1, 199},
        TallyCase{"at 100 % there is nothing left to estimate",
                  {announce(1), file(1, 100)},
                  {R},
                  {100},
                  100,
                  true,
                  10,
                  std::nullopt},
        TallyCase{"a finished file counts 100",
                  {announce(2), file(1, 40), file_done(1)},
                  {D, W},
                  {100, 0},
                  50,
                  true,
                  10,
                  10},
        TallyCase{"the controller's totals while the files are known are not the mean",
                  {announce(2), file(1, 10), total(60)},
                  {R, W},
                  {10, 0},
                  5,
                  true,
                  0,
                  0},
        TallyCase{"the closing 100 counts",
                  {announce(2), file(1, 10), total(100)},
                  {R, W},
                  {10, 0},
                  100,
                  true,
                  0,
                  0},
        TallyCase{"a complete run",
                  {announce(1), file(1, 100), file_done(1), total(100), done()},
                  {D},
                  {100},
                  100,
                  false,
                  10,
                  std::nullopt},
        TallyCase{"a run without files",
                  {announce(0), total(100), done()},
                  {},
                  {},
                  100,
                  false,
                  10,
                  std::nullopt},
        // The first file goes on after the failure; the waiting ones never start.
        TallyCase{"a failure",
                  {announce(4), file(1, 37), file(2, 100), file_done(2), file_failed(3), error(),
                   not_started()},
                  {R, D, F, N},
                  {37, 100, 0, 0},
                  45, // the failed file left the run: (37 + 100 + 0) / 3
                  false,
                  10,
                  std::nullopt},
        TallyCase{"a cancelled run",
                  {announce(3), file(1, 20), file(2, 100), file_done(2), canceled()},
                  {C, D, N},
                  {20, 100, 0},
                  40,
                  false,
                  10,
                  std::nullopt},
        // The clock starts again with the new announcement: 10 % in 10 s.
        TallyCase{"a new run replaces the old",
                  {announce(2), file(1, 90), error(), announce(3, 100), file(2, 30)},
                  {W, R, W},
                  {0, 30, 0},
                  10,
                  true,
                  110,
                  90},
        TallyCase{"progress without an index or outside the run changes nothing",
                  {announce(2), file(std::nullopt, 70), file(3, 20), file(0, 20), file_done(5)},
                  {W, W},
                  {0, 0},
                  0,
                  true,
                  10,
                  std::nullopt}));

// One file of 60 s (the first) and ten of 2 s: 80 s of video in all.
std::map<int, double> one_long_ten_short() {
    std::map<int, double> lengths{{1, 60.0}};
    for (int index = 2; index <= 11; ++index)
        lengths[index] = 2.0;
    return lengths;
}

// Both ends are included. The files go straight to done without any progress, and must still count
// in full.
std::vector<Step> short_ones_done(int from, int to) {
    std::vector<Step> steps;
    for (int index = from; index <= to; ++index)
        steps.push_back(file_done(index));
    return steps;
}

// Joins steps written out singly with a generated list, which a braced list cannot do. The first
// list is taken by value, so the caller's own stays as it was.
std::vector<Step> operator+(std::vector<Step> first, const std::vector<Step>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// A case for files of unequal length. It leaves out the states of the files and checks only the
// two figures that depend on the weights.
struct EstimateCase {
    const char* what;
    std::vector<Step> steps;
    int asked_at_s;
    // Also weighted by length, not the plain mean: 17 s done of 80 s is 21.25 %, shown as 21.
    int total_percent;
    std::optional<long long> seconds_left;
    friend void PrintTo(const EstimateCase& c, std::ostream* os) { *os << c.what; }
};

class RunEstimate : public testing::TestWithParam<EstimateCase> {};

// The time left is the elapsed time scaled by the seconds of video still to do against those
// done, whatever the files' percentages average to.
TEST_P(RunEstimate, WeighsEachFileByItsLength) {
    const EstimateCase& c = GetParam();
    RunTally tally;
    for (const Step& step : c.steps)
        tally.add(step.message, t0 + seconds(step.at_s));
    EXPECT_EQ(tally.total_percent(), c.total_percent);
    EXPECT_EQ(tally.seconds_left(t0 + seconds(c.asked_at_s)), c.seconds_left);
}

// A file whose length is unknown or zero weighs the mean of the known ones. Failed files leave
// both the sum and that mean: in "a failed file's length leaves the mean" the third file weighs 2
// s, so 2 s of 4 s are done and 4 s remain. Had the failed 60 s stayed in the mean, the third file
// would weigh 31 s and the estimate would be 62 s. When all files have failed no weight is left to
// divide by, so the total is 0 and there is no estimate.
INSTANTIATE_TEST_SUITE_P(
    UnequalFiles, RunEstimate,
    testing::Values(
        // 15 s + 2 s of 80 s in 10 s: 63 s more take 37 s (the mean of 11 % said 78 s).
        EstimateCase{
            "the long file a quarter through, a short one done",
            {announce_lengths(11, one_long_ten_short()), file(1, 25), file(2, 100), file_done(2)},
            10,
            21,
            37},
        // 20 s of 80 s in 20 s (the mean of 91 % said 2 s).
        EstimateCase{"the short files done, the long one not begun",
                     std::vector{announce_lengths(11, one_long_ten_short())} +
                         short_ones_done(2, 11),
                     20, 25, 60},
        // 60 s of 80 s in 30 s (the mean of 9 % said 5 min).
        EstimateCase{"the long file done, the short ones waiting",
                     {announce_lengths(11, one_long_ten_short()), file(1, 100), file_done(1)},
                     30,
                     75,
                     10},
        // 54 s + 20 s of 80 s in 70 s: 6 s more take 5.7 s.
        EstimateCase{"near the end",
                     std::vector{announce_lengths(11, one_long_ten_short()), file(1, 90)} +
                         short_ones_done(2, 11),
                     70, 92, 6},
        // Known: 60 s and 2 s, so the nine unread files count 31 s each: 341 s in all, 32 s done.
        EstimateCase{
            "lengths read as the files start, the others weigh their mean",
            {announce(11), length(1, 60), file(1, 50), length(2, 2), file(2, 100), file_done(2)},
            32,
            9,
            309},
        EstimateCase{
            "no length known: every file weighs the same", {announce(11), file(1, 50)}, 30, 4, 630},
        EstimateCase{"a length of zero is no length",
                     {announce_lengths(2, {{1, 0.0}, {2, 10.0}}), file(1, 100), file_done(1)},
                     5,
                     50,
                     5},
        // The long file failed halfway: 10 s of the 20 s left in the run are done.
        EstimateCase{
            "a failed file leaves the run",
            std::vector{announce_lengths(11, one_long_ten_short()), file(1, 50), file_failed(1)} +
                short_ones_done(2, 6),
            10, 50, 10},
        // The unread third file weighs 2 s, the mean of the files still in the run.
        EstimateCase{"a failed file's length leaves the mean",
                     {announce_lengths(3, {{1, 60.0}}), length(2, 2), file(1, 30), file_failed(1),
                      file(2, 100), file_done(2)},
                     4,
                     50,
                     4},
        EstimateCase{"a run whose every file failed has no estimate",
                     {announce_lengths(2, {{1, 5.0}, {2, 5.0}}), file_failed(1), file_failed(2)},
                     4,
                     0,
                     std::nullopt}));

TEST(RunTally, KeepsTheAnnouncedLengths) {
    RunTally tally;
    // Length 7 lies outside a run of three files and must be dropped, like the one for file 9 that
    // arrives later. File 3 shows that a length may also come after the announcement.
    tally.add(announce_lengths(3, {{1, 4.5}, {7, 9.0}}).message, t0);
    tally.add(length(3, 12.0).message, t0);
    tally.add(length(9, 12.0).message, t0);
    EXPECT_EQ(tally.file_duration(1), 4.5);
    EXPECT_EQ(tally.file_duration(2), std::nullopt);
    EXPECT_EQ(tally.file_duration(3), 12.0);
    EXPECT_EQ(tally.file_duration(7), std::nullopt);
}

TEST(RunTally, KeepsTheAnnouncedNamesAndStartTime) {
    RunTally tally;
    // File 2 is in the run but has no name, and file 4 is not in the run; both give an empty name
    // instead of an error. The start is the time handed in with the announcement, here 7 s after
    // t0.
    tally.add(RunAnnouncement{3, {{1, u"a.mp4"_s}, {3, u"c.mp4"_s}}, {}}, t0 + seconds(7));
    EXPECT_EQ(tally.file_name(1), u"a.mp4"_s);
    EXPECT_EQ(tally.file_name(2), QString());
    EXPECT_EQ(tally.file_name(3), u"c.mp4"_s);
    EXPECT_EQ(tally.file_name(4), QString());
    EXPECT_EQ(tally.started(), t0 + seconds(7));
}

} // namespace
