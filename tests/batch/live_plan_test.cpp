/*
 * Checks that a LivePlan gives each file the settings and start of the snapshot current when
 * file_start is called, and answers with a written refusal when it has no start to give. Snapshots
 * come from plan_of and tasks from task_at, whose position picks the entry in starts. They are
 * swapped through replace, first in sequence and then while a second thread reads. The last test
 * adds a real file with its stamp, so that a source edited or deleted after planning is refused.
 */
#include "batch/live_plan.h"

#include "timetext/dtparse.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// The start text serves as a label: a test reads var_start back to learn which snapshot answered.
// Sources and stamps stay empty unless the test fills them.
LivePlan::Snapshot plan_of(const QString& start_text, std::vector<std::optional<Instant>> starts,
                           QString problem = {}) {
    LivePlan::Snapshot snapshot;
    snapshot.settings.var_start = start_text;
    snapshot.starts = std::move(starts);
    snapshot.problem = std::move(problem);
    return snapshot;
}

FileTask task_at(int position) {
    FileTask task;
    // The index counts from 1 and the position from 0, so task_at(1) has index 2 and must get
    // starts[1].
    task.index = position + 1;
    task.source = u"/v/clip %1.mp4"_s.arg(position);
    task.position = position;
    return task;
}

// A file reads the plan as it is when it starts; one started before a change keeps what it read.
TEST(LivePlan, AFileReadsThePlanAsItIsWhenItStarts) {
    const Instant morning = dtparse(u"2024-05-13 08:00:00"_s);
    const Instant evening = dtparse(u"2024-05-13 20:00:00"_s);
    LivePlan plan(plan_of(u"morning"_s, {morning, morning}));
    const FileStart first = plan.file_start(task_at(0));
    // Only the second start differs between the two plans, so the task at position 1 gets evening
    // only from the new one.
    plan.replace(plan_of(u"evening"_s, {morning, evening}));
    const FileStart second = plan.file_start(task_at(1));
    EXPECT_EQ(first.settings.var_start, u"morning"_s);
    EXPECT_EQ(first.start, morning);
    EXPECT_EQ(second.settings.var_start, u"evening"_s);
    EXPECT_EQ(second.start, evening);
    EXPECT_EQ(plan.job_settings().var_start, u"evening"_s);
}

// A file the plan has no start for now is refused with the reason, never started on a guess.
TEST(LivePlan, AFileWithoutAStartNowIsRefusedWithTheReason) {
    LivePlan plan(plan_of(u"x"_s, {std::nullopt}, u"起始时间格式不正确。"_s));
    const FileStart begun = plan.file_start(task_at(0));
    EXPECT_FALSE(begun.start.has_value());
    EXPECT_EQ(begun.refusal,
              u"设置改变后无法确定起始时间（起始时间格式不正确。），未处理：/v/clip 0.mp4"_s);
    // Position 3 lies past the plan's single start and must end in a refusal too.
    const FileStart outside = plan.file_start(task_at(3));
    EXPECT_FALSE(outside.start.has_value());
    EXPECT_FALSE(outside.refusal.isEmpty());
}

// Plans put in while workers read them: every read sees one whole plan.
TEST(LivePlan, ReadsAndReplacementsMayCross) {
    const Instant a = dtparse(u"2024-05-13 08:00:00"_s);
    const Instant b = dtparse(u"2025-05-13 08:00:00"_s);
    LivePlan plan(plan_of(u"a"_s, {a}));
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            const FileStart begun = plan.file_start(task_at(0));
            // A whole plan pairs "a" with a, or "b" with b, so the two comparisons agree; a mix of
            // both plans makes them differ and is counted.
            if ((begun.settings.var_start == u"a"_s) != (begun.start == a))
                ++torn;
        }
    });
    for (int i = 0; i < 2000; ++i)
        plan.replace(i % 2 ? plan_of(u"a"_s, {a}) : plan_of(u"b"_s, {b}));
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

// A source changed or gone since it was planned is refused when its turn comes.
TEST(LivePlan, ASourceChangedSincePlanningIsRefused) {
    QTemporaryDir folder;
    const QString video = folder.filePath(u"clip.mp4"_s);
    const auto write = [&](const QByteArray& bytes) {
        QFile file(video);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("planned");
    const Instant start = dtparse(u"2024-05-13 08:00:00"_s);
    LivePlan::Snapshot snapshot = plan_of(u"x"_s, {start});
    snapshot.sources = {video};
    // Taken while the file holds "planned", and before the plan is built from the snapshot.
    snapshot.stamps = {*source_stamp(video)};
    LivePlan plan(std::move(snapshot));
    EXPECT_EQ(plan.file_start(task_at(0)).refusal, QString());
    // 13 bytes replace 7, so the size gives the change away even if both writes fall on the same
    // modification time.
    write("changed since");
    EXPECT_EQ(plan.file_start(task_at(0)).refusal,
              u"源文件在读取之后已改变（大小或修改时间不同），未处理：%1"_s.arg(
                  QDir::toNativeSeparators(video)));
    ASSERT_TRUE(QFile::remove(video));
    EXPECT_EQ(plan.file_start(task_at(0)).refusal,
              u"源文件已不存在或无法读取，未处理：%1"_s.arg(QDir::toNativeSeparators(video)));
}

} // namespace
