#include "batch/run_tally.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

using Clock = RunTally::Clock;
using std::chrono::seconds;
const Clock::time_point t0{};

// A message and when it comes, in seconds after t0.
struct Step {
    int at_s = 0;
    ProgressMessage message;
};

Step announce(int count, int at_s = 0) {
    return {at_s, {MessageKind::InitTotal, RunAnnouncement{count, {}}}};
}
Step file(std::optional<int> index, int percent) {
    return {0, {MessageKind::File, FileProgress{index, percent, QString()}}};
}
Step total(int percent) {
    return {0, {MessageKind::Total, TotalProgress{percent}}};
}
Step finished(MessageKind kind, int index) {
    return {0, {kind, FileFinished{index}}};
}
Step done() {
    return {0, {MessageKind::Done, {}}};
}
Step error() {
    return {0, {MessageKind::Error, u"x"_s}};
}
Step not_started() {
    return {0, {MessageKind::NotStarted, QStringList{u"/v/x.mp4"_s}}};
}
Step canceled() {
    return {0, {MessageKind::Canceled, {}}};
}

constexpr FileState W = FileState::Waiting;
constexpr FileState R = FileState::Running;
constexpr FileState D = FileState::Done;
constexpr FileState F = FileState::Failed;
constexpr FileState C = FileState::Cancelled;
constexpr FileState N = FileState::NotStarted;

struct TallyCase {
    const char* what;
    std::vector<Step> steps;
    std::vector<FileState> states;
    std::vector<int> percents;
    int total_percent;
    bool running;
    int asked_at_s; // when the time left is asked
    std::optional<long long> seconds_left;
    friend void PrintTo(const TallyCase& c, std::ostream* os) { *os << c.what; }
};

class RunTallyCases : public testing::TestWithParam<TallyCase> {};

TEST_P(RunTallyCases, FollowTheMessages) {
    const TallyCase& c = GetParam();
    RunTally tally;
    for (const Step& step : c.steps)
        tally.add(step.message, t0 + seconds(step.at_s));
    ASSERT_EQ(tally.file_count(), static_cast<int>(c.states.size()));
    for (int index = 1; index <= tally.file_count(); ++index) {
        EXPECT_EQ(tally.file_state(index), c.states[index - 1]) << "file " << index;
        EXPECT_EQ(tally.file_percent(index), c.percents[index - 1]) << "file " << index;
    }
    EXPECT_EQ(tally.total_percent(), c.total_percent);
    EXPECT_EQ(tally.running(), c.running);
    EXPECT_EQ(tally.seconds_left(t0 + seconds(c.asked_at_s)), c.seconds_left);
}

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
                  {announce(2), file(1, 40), finished(MessageKind::FileDone, 1)},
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
        TallyCase{
            "a complete run",
            {announce(1), file(1, 100), finished(MessageKind::FileDone, 1), total(100), done()},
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
                  {announce(4), file(1, 37), file(2, 100), finished(MessageKind::FileDone, 2),
                   finished(MessageKind::FileFailed, 3), error(), not_started()},
                  {R, D, F, N},
                  {37, 100, 0, 0},
                  34,
                  false,
                  10,
                  std::nullopt},
        TallyCase{"a cancelled run",
                  {announce(3), file(1, 20), file(2, 100), finished(MessageKind::FileDone, 2),
                   canceled()},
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
                  {announce(2), file(std::nullopt, 70), file(3, 20), file(0, 20),
                   finished(MessageKind::FileDone, 5)},
                  {W, W},
                  {0, 0},
                  0,
                  true,
                  10,
                  std::nullopt}));

TEST(RunTally, KeepsTheAnnouncedNamesAndStartTime) {
    RunTally tally;
    tally.add({MessageKind::InitTotal, RunAnnouncement{3, {{1, u"a.mp4"_s}, {3, u"c.mp4"_s}}}},
              t0 + seconds(7));
    EXPECT_EQ(tally.file_name(1), u"a.mp4"_s);
    EXPECT_EQ(tally.file_name(2), QString());
    EXPECT_EQ(tally.file_name(3), u"c.mp4"_s);
    EXPECT_EQ(tally.file_name(4), QString());
    EXPECT_EQ(tally.started(), t0 + seconds(7));
}

} // namespace
