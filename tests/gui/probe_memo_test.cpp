#include "gui/probe_memo.h"

#include "support/test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

class ProbeMemoTest : public testing::Test {
protected:
    QTemporaryDir folder;
    QString video = folder.filePath(u"clip.mp4"_s);
    ProbeMemo memo;
    std::atomic<int> probes{0};

    void SetUp() override { write(u"first"_s); }
    void write(const QString& text) {
        QFile file(video);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    ProbeInfo probe(const QString& codec) {
        ++probes;
        ProbeInfo info;
        info.codec = codec;
        return info;
    }
};

// The list and the preview ask for one file at once: it is probed once, and both get the answer.
TEST_F(ProbeMemoTest, TwoAskersAtOnceShareOneProbe) {
    test::Gate gate;
    std::shared_ptr<const ProbeInfo> first;
    std::thread lister([&] {
        first = memo.get(video, [&] {
            gate.wait(); // the probe takes a while
            return probe(u"h264"_s);
        });
    });
    ASSERT_TRUE(test::wait_for([&] { return memo.made() == 1; }, 5000));
    std::shared_ptr<const ProbeInfo> second;
    std::thread previewer([&] { second = memo.get(video, [&] { return probe(u"hevc"_s); }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate.open();
    lister.join();
    previewer.join();
    EXPECT_EQ(probes.load(), 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->codec, u"h264"_s);
}

// A file whose size or modification time changed is probed again; one that cannot be stated is
// probed each time.
TEST_F(ProbeMemoTest, AChangedFileIsProbedAgain) {
    EXPECT_EQ(memo.get(video, [&] { return probe(u"h264"_s); })->codec, u"h264"_s);
    EXPECT_EQ(memo.get(video, [&] { return probe(u"never"_s); })->codec, u"h264"_s);
    write(u"second, longer"_s);
    EXPECT_EQ(memo.get(video, [&] { return probe(u"hevc"_s); })->codec, u"hevc"_s);
    EXPECT_EQ(probes.load(), 2);
    const QString gone = folder.filePath(u"gone.mp4"_s);
    memo.get(gone, [&] { return probe(QString()); });
    memo.get(gone, [&] { return probe(QString()); });
    EXPECT_EQ(probes.load(), 4);
}

// A probe that throws tells its asker, and the next asker probes again.
TEST_F(ProbeMemoTest, AFailedProbeIsNotKept) {
    EXPECT_THROW(memo.get(video, []() -> ProbeInfo { throw std::runtime_error("busy"); }),
                 std::runtime_error);
    EXPECT_EQ(memo.get(video, [&] { return probe(u"h264"_s); })->codec, u"h264"_s);
    EXPECT_EQ(probes.load(), 1);
}

} // namespace
