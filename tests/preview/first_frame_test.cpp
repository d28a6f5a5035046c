/*
 * Checks reading the first picture of a video, first as a direct call that runs ffmpeg, then
 * through FirstFrameReader, which does the work on a thread of its own. The direct tests build
 * real inputs and look at the picture, the exception or the polling of the stop callback. The
 * reader tests replace the ffmpeg call with lambdas, so they can hold a reading open or make it
 * fail at will. Those lambdas run on the reader's thread and share state with the test through
 * atomics or a mutex with a condition variable.
 */
#include "preview/first_frame.h"

#include "media/process.h"
#include "support/media_clips.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace korvel {
namespace {

using test::Gate;

TEST(ReadFirstFrame, DecodesTheFirstPictureAndLeavesNoFileBehind) {
    QTemporaryDir dir;
    const QString clip = dir.filePath(u"red then blue.mp4"_s);
    // Red lasts 0.1 s at 10 pictures a second, which is exactly one picture, and blue follows. A
    // reading that took any later picture would therefore come out blue.
    ASSERT_EQ(
        test::run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"color=c=red:size=96x54:rate=10:d=0.1"_s,
                          u"-f"_s, u"lavfi"_s, u"-i"_s, u"color=c=blue:size=96x54:rate=10:d=1"_s,
                          u"-filter_complex"_s, u"[0][1]concat=n=2:v=1[v]"_s, u"-map"_s, u"[v]"_s,
                          u"-t"_s, u"1"_s, u"-pix_fmt"_s, u"yuv420p"_s, clip}),
        u""_s);
    // The temporary file goes into a folder of this test's own, to be looked at afterwards.
    QTemporaryDir temp;
    const QByteArray old_tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    // The folder is listed and TMPDIR put back before the first ASSERT, because a failing ASSERT
    // leaves the test at once and the variable holds for the whole process.
    const QImage frame = read_first_frame(u"ffmpeg"_s, clip);
    const QStringList left = QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    qputenv("TMPDIR", old_tmpdir);
    ASSERT_EQ(frame.size(), QSize(96, 54));
    EXPECT_EQ(frame.format(), QImage::Format_RGBA8888);
    // The centre pixel is compared with loose bounds, since encoding to yuv420p shifts pure red a
    // little.
    const QColor c = frame.pixelColor(48, 27);
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.blue(), 60);
    EXPECT_EQ(left, QStringList());
}

TEST(ReadFirstFrame, FailsWithFfmpegsDescriptionForAFileThatIsNoVideo) {
    QTemporaryDir dir;
    const QString text = dir.filePath(u"notes.mp4"_s);
    test::write_file(text, "no video here");
    EXPECT_THROW(read_first_frame(u"ffmpeg"_s, text), ProcessError);
    // A program that cannot be started gives the same exception type as one that runs and fails,
    // so callers need a single catch.
    EXPECT_THROW(read_first_frame(dir.filePath(u"no-ffmpeg"_s), text), ProcessError);
}

TEST(ReadFirstFrame, AStopEndsTheReadingEarly) {
    QTemporaryDir dir;
    // A named pipe that nobody writes: ffmpeg waits on it until it is stopped.
    const QString fifo = dir.filePath(u"never.mp4"_s);
    ASSERT_EQ(test::run_program(u"mkfifo"_s, {fifo}).exit_code, 0);
    std::atomic<int> asked{0};
    // The callback answers false three times and true on the fourth call. The count checked below
    // shows that it was polled repeatedly while ffmpeg was waiting, not just asked once at the
    // start.
    EXPECT_THROW(read_first_frame(u"ffmpeg"_s, fifo, [&] { return ++asked > 3; }), ProcessError);
    EXPECT_GT(asked.load(), 3);
}

TEST(FirstFrameReader, ReadsOneAtATimeAndKeepsOnlyTheLatestWaitingRequest) {
    // The gate and the shared state stand before the reader, so they are destroyed after it and
    // its thread never uses a dead reference.
    Gate gate;
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<FirstFrameReader::Result> results;
    std::atomic<int> reads{0};
    FirstFrameReader reader(
        [&](const QString&, const QString& video, const std::function<bool()>&) {
            ++reads;
            if (video == u"a"_s)
                gate.wait();
            if (video == u"bad"_s)
                throw ProcessError("程序 ffmpeg 返回了非零退出码 1");
            QImage image(2, 2, QImage::Format_RGBA8888);
            image.fill(Qt::green);
            return image;
        },
        [&](FirstFrameReader::Result result) {
            const std::lock_guard lock(mutex);
            results.push_back(std::move(result));
            cv.notify_all();
        });
    reader.request(u"ffmpeg"_s, u"a"_s, 1);
    // Waits until a is really being read. Without this, b could replace a while a was still
    // waiting, and the results would differ from run to run.
    while (reads.load() == 0)
        std::this_thread::yield();
    reader.request(u"ffmpeg"_s, u"b"_s, 2);   // waits
    reader.request(u"ffmpeg"_s, u"bad"_s, 3); // replaces b
    gate.open();
    // Declared after the reader, so the lock is released before the reader is destroyed, even when
    // an ASSERT leaves early. The predicate also covers results that arrived before the wait
    // began.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return results.size() == 2; }));
    EXPECT_EQ(results[0].video, u"a"_s);
    EXPECT_EQ(results[0].ticket, 1u);
    EXPECT_EQ(results[0].frame.size(), QSize(2, 2));
    EXPECT_EQ(results[0].error, u""_s);
    EXPECT_EQ(results[1].video, u"bad"_s);
    EXPECT_EQ(results[1].ticket, 3u);
    EXPECT_TRUE(results[1].frame.isNull());
    // The exception's UTF-8 text arrives unchanged in the result, next to a null frame and the
    // ticket of the request it belongs to.
    EXPECT_EQ(results[1].error, u"程序 ffmpeg 返回了非零退出码 1"_s);
    // Two readings, a and bad: b was replaced while waiting and never reached the read function.
    EXPECT_EQ(reads.load(), 2);
}

TEST(FirstFrameReader, EndingStopsAReadingUnderWayWithoutHandingItOn) {
    std::atomic<bool> stopped{false};
    std::atomic<bool> started{false};
    std::atomic<int> handed{0};
    {
        FirstFrameReader reader(
            [&](const QString&, const QString&, const std::function<bool()>& stop) {
                started = true;
                // Only the stop callback ends this loop, so the reading cannot finish by itself
                // before the reader is destroyed.
                while (!stop())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                stopped = true;
                throw ProcessError("stopped");
                return QImage();
            },
            [&](FirstFrameReader::Result) { ++handed; });
        reader.request(u"ffmpeg"_s, u"slow"_s, 1);
        // The reader must not be destroyed before the reading begins, or the request could be
        // dropped unread and stopped would stay false.
        while (!started.load())
            std::this_thread::yield();
    }
    // Checked straight after the scope closes: the flag is set only if the destructor asked the
    // reading to stop and waited for it.
    EXPECT_TRUE(stopped.load());
    EXPECT_EQ(handed.load(), 0);
}

TEST(FirstFrameReader, AsksTheSizeOnItsThreadAndHandsItOnAlsoWhenTheFrameFails) {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<FirstFrameReader::Result> results;
    // Guarded by the same mutex as results, since the size callback fills it on the reader's
    // thread.
    std::vector<std::thread::id> probed_on;
    FirstFrameReader reader(
        [&](const QString&, const QString& video, const std::function<bool()>&) {
            if (video == u"bad"_s)
                throw ProcessError("no frame");
            return QImage(4, 2, QImage::Format_RGBA8888);
        },
        [&](FirstFrameReader::Result result) {
            const std::lock_guard lock(mutex);
            results.push_back(std::move(result));
            cv.notify_all();
        },
        [&](const QString& video) -> std::optional<QSize> {
            const std::lock_guard lock(mutex);
            probed_on.push_back(std::this_thread::get_id());
            if (video == u"unknown"_s)
                return std::nullopt;
            return QSize(4, 2);
        });
    // Each request waits for its result before the next is made, as a newer request would replace
    // one that is still waiting. The count is taken before the request, so a result that arrives
    // before the wait starts is still noticed.
    for (const QString& video : {u"bad"_s, u"good"_s, u"unknown"_s}) {
        std::unique_lock lock(mutex);
        const std::size_t before = results.size();
        lock.unlock();
        reader.request(u"ffmpeg"_s, video, 1);
        lock.lock();
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10),
                                [&] { return results.size() == before + 1; }));
    }
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].error, u"no frame"_s);
    // The frame of bad failed, yet its size is known: a failed reading does not suppress the size,
    // and for unknown a missing size does not suppress the result.
    EXPECT_EQ(results[0].video_size, QSize(4, 2));
    EXPECT_EQ(results[1].video_size, QSize(4, 2));
    EXPECT_EQ(results[2].video_size, std::nullopt);
    ASSERT_EQ(probed_on.size(), 3u);
    for (const std::thread::id id : probed_on)
        EXPECT_NE(id, std::this_thread::get_id());
}

} // namespace
} // namespace korvel
