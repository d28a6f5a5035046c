/*
 * Checks text-only path, name and line-break helpers, and on Linux the reported memory and cores
 * against what the system itself tells. The path helpers get the platform as an argument, so both
 * notations are tested on any system. No file needs to exist for them.
 */
#include "base/machine.h"
#include "base/platform.h"

#include "support/test_support.h"

#include <QFile>
#include <QRegularExpression>

#include <thread>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

TEST(Platform, JoinsAndSplitsPathsInEachNotation) {
    EXPECT_EQ(path_join(Platform::Windows, u"C:\\a"_s, u"b.exe"_s), u"C:\\a\\b.exe"_s);
    EXPECT_EQ(path_join(Platform::Windows, u"C:\\"_s, u"b.exe"_s), u"C:\\b.exe"_s);
    // A bare drive gets no separator: "C:b.exe" lies in the current folder of that drive, while
    // "C:\b.exe" would be a different file in its root.
    EXPECT_EQ(path_join(Platform::Windows, u"C:"_s, u"b.exe"_s), u"C:b.exe"_s);
    EXPECT_EQ(path_join(Platform::Windows, u"C:/a/"_s, u"b"_s), u"C:/a/b"_s);
    EXPECT_EQ(path_join(Platform::Other, u"/a"_s, u"b"_s), u"/a/b"_s);
    EXPECT_EQ(path_join(Platform::Other, u"/a/"_s, u"b"_s), u"/a/b"_s);
    // Outside Windows a backslash is an ordinary character of a name, so a slash is still needed
    // after it.
    EXPECT_EQ(path_join(Platform::Other, u"a\\"_s, u"b"_s), u"a\\/b"_s);

    EXPECT_EQ(path_dirname(Platform::Windows, u"C:\\tools\\ffmpeg.exe"_s), u"C:\\tools"_s);
    // A root keeps its separator, since "C:" alone would mean the current folder of the drive.
    EXPECT_EQ(path_dirname(Platform::Windows, u"C:\\ffmpeg.exe"_s), u"C:\\"_s);
    EXPECT_EQ(path_dirname(Platform::Windows, u"D:/x/y/ffmpeg.exe"_s), u"D:/x/y"_s);
    EXPECT_EQ(path_dirname(Platform::Other, u"/usr/bin/ffmpeg"_s), u"/usr/bin"_s);
    EXPECT_EQ(path_dirname(Platform::Other, u"/ffmpeg"_s), u"/"_s);
    EXPECT_EQ(path_dirname(Platform::Other, u"ffmpeg"_s), QString());

    EXPECT_EQ(path_list_separator(Platform::Windows), u';');
    EXPECT_EQ(path_list_separator(Platform::MacOS), u':');
    EXPECT_EQ(line_break(Platform::Windows), QByteArray("\r\n"));
    EXPECT_EQ(line_break(Platform::Other), QByteArray("\n"));
}

TEST(Platform, SplitsTheExtensionOfAName) {
    struct Case {
        QString name, stem, extension;
    };
    // Leading dots belong to the stem, so "..mp4" has no extension, while "..a.mp4" has one
    // because a letter stands before its last dot. A dot at the end is an extension of its own, so
    // stem and extension joined give the name back.
    const Case cases[] = {
        {u"clip.MP4"_s, u"clip"_s, u".MP4"_s},   {u"a.b.mkv"_s, u"a.b"_s, u".mkv"_s},
        {u".mp4"_s, u".mp4"_s, QString()},       {u"..mp4"_s, u"..mp4"_s, QString()},
        {u"..a.mp4"_s, u"..a"_s, u".mp4"_s},     {u"noext"_s, u"noext"_s, QString()},
        {u"trailing."_s, u"trailing"_s, u"."_s}, {u"视频 1.mov"_s, u"视频 1"_s, u".mov"_s}};
    for (const Case& c : cases) {
        const NameParts parts = split_extension(c.name);
        EXPECT_EQ(parts.stem, c.stem) << c.name.toStdString();
        EXPECT_EQ(parts.extension, c.extension) << c.name.toStdString();
    }
    // Windows paths are split at either separator, the others only at '/'.
    EXPECT_EQ(path_basename(Platform::Windows, u"D:\\clips/a.mp4"_s), u"a.mp4"_s);
    EXPECT_EQ(path_basename(Platform::Other, u"/x/a\\b.mp4"_s), u"a\\b.mp4"_s);
}

#ifdef Q_OS_LINUX
TEST(Machine, TellsTheMemoryAndTheCoresTheSystemHas) {
    const MachineResources machine = system_machine_resources();
    QFile meminfo(u"/proc/meminfo"_s);
    ASSERT_TRUE(meminfo.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch total = QRegularExpression(u"MemTotal:\\s+(\\d+) kB"_s)
                                              .match(QString::fromLatin1(meminfo.readAll()));
    ASSERT_TRUE(total.hasMatch());
    // The kernel's "kB" here are units of 1024 bytes. The two figures may differ by up to 1024 *
    // 1024 bytes.
    EXPECT_NEAR(static_cast<double>(machine.memory_bytes), total.captured(1).toDouble() * 1024,
                1024.0 * 1024);
    // hardware_concurrency counts hardware threads, so this is also what `cores` means.
    EXPECT_EQ(machine.cores, static_cast<int>(std::thread::hardware_concurrency()));
}
#endif

} // namespace
