/*
 * Checks path joining, parent folders, list separators and line breaks for a platform passed as an
 * argument, so the Windows rules are tested on whatever system runs the tests.
 */
#include "app/platform.h"

#include "support/test_support.h"

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

TEST(Platform, JoinsAndSplitsPathsInEachNotation) {
    EXPECT_EQ(path_join(Platform::Windows, u"C:\\a"_s, u"b.exe"_s), u"C:\\a\\b.exe"_s);
    EXPECT_EQ(path_join(Platform::Windows, u"C:\\"_s, u"b.exe"_s), u"C:\\b.exe"_s);
    // "C:b.exe" is relative to the drive's current folder; an added backslash would point at the
    // root instead.
    EXPECT_EQ(path_join(Platform::Windows, u"C:"_s, u"b.exe"_s), u"C:b.exe"_s);
    EXPECT_EQ(path_join(Platform::Windows, u"C:/a/"_s, u"b"_s), u"C:/a/b"_s);
    EXPECT_EQ(path_join(Platform::Other, u"/a"_s, u"b"_s), u"/a/b"_s);
    EXPECT_EQ(path_join(Platform::Other, u"/a/"_s, u"b"_s), u"/a/b"_s);
    // Outside Windows a backslash is an ordinary character of a name, so the slash is still added.
    EXPECT_EQ(path_join(Platform::Other, u"a\\"_s, u"b"_s), u"a\\/b"_s);

    EXPECT_EQ(path_dirname(Platform::Windows, u"C:\\tools\\ffmpeg.exe"_s), u"C:\\tools"_s);
    // A root keeps its separator, as a bare "C:" means something else.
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

} // namespace
