#include "batch/file_facts.h"
#include "batch/sidecar_file.h"

#include "input/file_names.h"

#include "support/raw_names.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// A day the clips were "copied": every file's modification time.
const QDateTime COPIED = QDateTime(QDate(2024, 5, 13), QTime(9, 15, 30), Qt::UTC);

class ReadFiles : public testing::Test {
protected:
    QTemporaryDir root;
    std::mutex lock;
    std::map<QString, int> probes; // how often each opened path was probed
    QStringList opened;            // the paths the probe was given

    QString at(const QString& relative) const { return QDir(root.path()).filePath(relative); }

    // A file whose bytes are its "duration", dated COPIED.
    QString clip(const QString& relative, const QByteArray& seconds) {
        QString path = at(relative);
        test::write_file(path, seconds);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(COPIED, QFileDevice::FileModificationTime));
        return path;
    }

    // Reads what a real probe would, from the file's bytes, and counts each call.
    ProbeInfo probe(const QString& ffprobe, const QString& video) {
        EXPECT_EQ(ffprobe, u"/bin/ffprobe-here"_s);
        ProbeInfo info;
        info.duration = test::read_file(video).toDouble();
        info.first_picture_s = 0.5;
        info.creation_time = u"2024-05-13T01:00:00.000000Z"_s;
        std::lock_guard guard(lock);
        ++probes[video];
        opened << video;
        return info;
    }
};

// Each file is read once, by a few threads at once, and the results keep the list's order; a name
// that is not UTF-8 is read through a path that opens; what is no regular file is not probed.
TEST_F(ReadFiles, ReadsEachFileOnceInListOrder) {
    QStringList files;
    for (int i = 0; i < 12; ++i)
        files << clip(u"clips/%1.mp4"_s.arg(i), QByteArray::number(i + 1));
    // "片段_20240513_083000.mp4" in GBK, from a Windows archive.
    const QByteArray gbk = QByteArray("\xc6\xac\xb6\xce_20240513_083000.mp4");
    const QString tmp = clip(u"tmp.mp4"_s, "42.5");
    const QByteArray raw_path = QFile::encodeName(at(u"clips"_s)) + "/" + gbk;
    ASSERT_EQ(::rename(QFile::encodeName(tmp).constData(), raw_path.constData()), 0);
    const QString raw = decode_file_name(raw_path);
    ASSERT_TRUE(has_raw_bytes(raw));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at(u"pipe.mp4"_s)).constData(), 0600), 0);
    files.insert(3, raw);
    files.insert(7, at(u"pipe.mp4"_s));
    files.insert(9, at(u"missing.mp4"_s));

    const std::vector<ReadFile> read = read_files(
        u"/bin/ffprobe-here"_s, files, 3,
        [this](const QString& ffprobe, const QString& video) { return probe(ffprobe, video); });
    ::unlink(raw_path.constData()); // Qt cannot remove what it cannot name

    EXPECT_EQ(opened.size(), 13);
    for (const auto& [video, count] : probes)
        EXPECT_EQ(count, 1) << video.toStdString();
    ASSERT_EQ(read.size(), static_cast<std::size_t>(files.size()));
    int clip_number = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(display_path(files[i]).toStdString());
        const ReadFile& file = read[static_cast<std::size_t>(i)];
        ASSERT_NE(file.probed, nullptr);
        EXPECT_EQ(file.facts.path, files[i]);
        EXPECT_EQ(file.facts.duration, file.probed->duration);
        EXPECT_EQ(file.facts.creation_time, file.probed->creation_time);
        if (i == 7 || i == 9) { // the pipe and the missing file
            EXPECT_EQ(*file.probed, ProbeInfo());
            EXPECT_FALSE(file.facts.modified.has_value());
            continue;
        }
        const double expected = i == 3 ? 42.5 : ++clip_number;
        if (i == 3) { // the time in its name is read as from the name as shown
            const FoundStart found = find_file_start(file.facts, ClockRules{});
            EXPECT_EQ(found.source, StartSource::FileName);
            EXPECT_EQ(found.start, (Instant{2024, 5, 13, 8, 30, 0, 0, std::nullopt}));
        }
        EXPECT_EQ(file.facts.duration, expected);
        EXPECT_EQ(file.facts.first_picture_s, 0.5);
        EXPECT_EQ(file.facts.modified, COPIED);
    }
}

// A single file's facts: the probe's values and its modification time, also for an odd name.
TEST_F(ReadFiles, FactsOfOneFile) {
    const QString tmp = clip(u"tmp.mp4"_s, "3");
    const QByteArray raw_path = QFile::encodeName(root.path()) + "/\xc6\xac.mp4";
    ASSERT_EQ(::rename(QFile::encodeName(tmp).constData(), raw_path.constData()), 0);
    ProbeInfo info;
    info.duration = 3;
    info.apple_creation_date = u"2024-05-13T08:30:00+0800"_s;
    const FileFacts facts = file_facts(decode_file_name(raw_path), info);
    ::unlink(raw_path.constData());
    EXPECT_EQ(facts.path, decode_file_name(raw_path));
    EXPECT_EQ(facts.duration, 3);
    EXPECT_EQ(facts.apple_creation_date, info.apple_creation_date);
    EXPECT_EQ(facts.modified, COPIED);
    EXPECT_FALSE(file_facts(at(u"gone.mp4"_s), info).modified.has_value());
}

// A clip's sidecar is found beside it by its name in the letter cases a card gives, read when it
// is a regular file and named with the reason when it is not (a FIFO never holds the reading).
TEST_F(ReadFiles, FindsTheCamerasSidecarBesideTheClip) {
    const QByteArray srt = "1\r\n00:00:00,000 --> 00:00:00,033\r\n2024-05-13 08:30:00.123\r\n";
    const QByteArray xml = "<NonRealTimeMeta><CreationDate value=\"2024-05-13T08:30:00+08:00\"/>"
                           "</NonRealTimeMeta>";
    struct Case {
        QString video;
        QString sidecar; // "" for none
        QByteArray bytes;
        SidecarFacts expected;
    };
    const SidecarFacts from_srt{u"DJI_0001.SRT"_s, u"2024-05-13 08:30:00.123000"_s, {}};
    const std::vector<Case> cases = {
        {u"a/DJI_0001.MP4"_s, u"a/DJI_0001.SRT"_s, srt, from_srt},
        {u"b/DJI_0001.MP4"_s, u"b/DJI_0001.srt"_s, srt, {u"DJI_0001.srt"_s, from_srt.time, {}}},
        {u"c/dji_0001.mp4"_s, u"c/DJI_0001.SRT"_s, srt, from_srt},
        {u"d/C0001.MP4"_s,
         u"d/C0001M01.XML"_s,
         xml,
         {u"C0001M01.XML"_s, u"2024-05-13T08:30:00+08:00"_s, {}}},
        {u"e/c0001.mp4"_s,
         u"e/c0001m01.xml"_s,
         xml,
         {u"c0001m01.xml"_s, u"2024-05-13T08:30:00+08:00"_s, {}}},
        {u"f/C0001.MP4"_s,
         u"f/C0001M01.XML"_s,
         "<NonRealTimeMeta>",
         {u"C0001M01.XML"_s, {}, u"XML 格式不正确（第 1 行）"_s}},
        {u"g/DJI_0001.MP4"_s, u"g/DJI_0002.SRT"_s, srt, {}},
        {u"h/DJI_0001.MP4"_s, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.video.toStdString());
        const QString video = clip(c.video, "1");
        if (!c.sidecar.isEmpty())
            test::write_file(at(c.sidecar), c.bytes);
        const SidecarFacts got = read_sidecar(video);
        EXPECT_EQ(got.shown, c.expected.shown);
        EXPECT_EQ(got.time, c.expected.time);
        EXPECT_EQ(got.problem, c.expected.problem);
    }

    const QString piped = clip(u"p/DJI_0001.MP4"_s, "1");
    ASSERT_EQ(::mkfifo(QFile::encodeName(at(u"p/DJI_0001.SRT"_s)).constData(), 0600), 0);
    const SidecarFacts fifo = read_sidecar(piped);
    EXPECT_EQ(fifo.shown, u"DJI_0001.SRT"_s);
    EXPECT_EQ(fifo.time, QString());
    EXPECT_EQ(fifo.problem, u"不是普通文件（管道或设备）"_s);
}

// The sidecar of a clip whose name is not UTF-8 has such a name too: it is found and read by its
// bytes, and shown as its name shows; what it gives becomes the clip's facts.
TEST_F(ReadFiles, ASidecarWithANameThatIsNotUtf8IsReadByItsBytes) {
    test::RawNamedFiles raw;
    const QString video =
        raw.rename(clip(u"tmp.mp4"_s, "3"), root.path(), QByteArray("\xc7\xb0\xc3\xc5.MP4"));
    test::write_file(at(u"tmp.srt"_s), "1\n00:00:00,000 --> 00:00:01,000\n2024.05.13 08:30:00\n");
    raw.rename(at(u"tmp.srt"_s), root.path(), QByteArray("\xc7\xb0\xc3\xc5.SRT"));
    const FileFacts facts = file_facts(video, ProbeInfo{});
    EXPECT_EQ(facts.sidecar, u"前门.SRT"_s);
    EXPECT_EQ(facts.sidecar_time, u"2024-05-13 08:30:00.000000"_s);
    EXPECT_EQ(facts.sidecar_problem, QString());
}

} // namespace
