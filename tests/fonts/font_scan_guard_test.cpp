/*
 * Builds small font trees in a temporary folder, with FIFOs and symbolic links among them, and
 * checks how they are kept away from a font scan. split_font_folders sorts the folders given into
 * those that can be scanned whole and the hazards found on the way. guarded_fontconfig then turns
 * the whole folders into a configuration that includes the user's own. The last test runs both in
 * that order and lets fc-list read the result.
 */
#include "fonts/font_scan_guard.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using korvel::test::write_file;

namespace korvel {
namespace {

class FontFolderSplitting : public ::testing::Test {
protected:
    QString at(const QString& relative) const { return QDir(dir.path()).filePath(relative); }
    void file(const QString& relative) { write_file(at(relative), "font"); }
    // Opening a FIFO for reading normally blocks until a writer appears, so a scanner that opens
    // this one would hang. A failed ASSERT returns from this helper only, not from the test that
    // called it.
    void fifo(const QString& relative) {
        QDir().mkpath(QFileInfo(at(relative)).path());
        ASSERT_EQ(::mkfifo(QFile::encodeName(at(relative)).constData(), 0644), 0);
    }
    // The target is stored as given and need not exist, which is how the dangling link is made.
    // Callers pass an absolute target, since a relative one would be resolved from the link's own
    // folder.
    void link(const QString& target, const QString& relative) {
        QDir().mkpath(QFileInfo(at(relative)).path());
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                            QFile::encodeName(at(relative)).constData()),
                  0);
    }
    // Sorting makes the comparison independent of the order in which the folders were walked.
    QStringList relative(QStringList paths) const {
        for (QString& path : paths)
            path = QDir(dir.path()).relativeFilePath(path);
        paths.sort();
        return paths;
    }
    QTemporaryDir dir;
};

TEST_F(FontFolderSplitting, AFolderWithoutHazardsIsScannedWhole) {
    file(u"a/one.ttf"_s);
    file(u"a/deep/two.otf"_s);
    link(at(u"a/one.ttf"_s), u"a/link.ttf"_s);
    link(at(u"a/missing.ttf"_s), u"a/dangling.ttf"_s); // opens with an error at once
    fifo(u"a/.hidden.ttf"_s);                          // fontconfig passes over it
    fifo(u"a/.cache/z.ttf"_s);
    // The missing folder is expected in neither list: it is not an error and not a hazard.
    const FontFolderSplit split = split_font_folders({at(u"a"_s), at(u"missing"_s)});
    EXPECT_EQ(relative(split.whole), QStringList{u"a"_s});
    EXPECT_EQ(split.hazards, QStringList());
}

TEST_F(FontFolderSplitting, AHazardLeavesOutOnlyTheFoldersAboveIt) {
    file(u"fonts/top.ttf"_s);
    file(u"fonts/clean/one.ttf"_s);
    file(u"fonts/clean/deeper/two.ttf"_s);
    file(u"fonts/mixed/three.ttf"_s);
    fifo(u"fonts/mixed/x.ttf"_s);
    file(u"fonts/mixed/below/four.ttf"_s);
    fifo(u"fonts/mixed/below/worse/y.ttc"_s);
    // A link to a FIFO blocks just as the FIFO does, so it is reported under its own path and
    // costs fonts/linked its place.
    link(at(u"fonts/mixed/x.ttf"_s), u"fonts/linked/z.ttf"_s);
    file(u"other/five.ttf"_s);
    const FontFolderSplit split = split_font_folders({at(u"fonts"_s), at(u"other"_s)});
    // fonts/clean stands for clean/deeper too, which is not listed again. top.ttf and three.ttf
    // are in no listed folder, because a FIFO lies beside or below them.
    EXPECT_EQ(relative(split.whole), (QStringList{u"fonts/clean"_s, u"other"_s}));
    EXPECT_EQ(relative(split.hazards),
              (QStringList{u"fonts/linked/z.ttf"_s, u"fonts/mixed/below/worse/y.ttc"_s,
                           u"fonts/mixed/x.ttf"_s}));
}

// A scan of a/b would go up the link into the folder that holds the FIFO.
TEST_F(FontFolderSplitting, ALinkBackUpCountsAsUnsafeAndTheWalkEnds) {
    file(u"a/b/one.ttf"_s);
    link(at(u"a"_s), u"a/b/up"_s);
    file(u"a/c/two.ttf"_s);
    fifo(u"a/x.ttf"_s);
    // a/c is given by itself and also lies under a, yet is expected once, as is the FIFO.
    const FontFolderSplit split = split_font_folders({at(u"a"_s), at(u"a/b"_s), at(u"a/c"_s)});
    EXPECT_EQ(relative(split.whole), QStringList{u"a/c"_s});
    EXPECT_EQ(relative(split.hazards), QStringList{u"a/x.ttf"_s});
}

TEST(GuardedFontconfig, KeepsTheUsersSettingsAndScansOnlyTheFoldersGiven) {
    const QByteArray text = guarded_fontconfig(u"/etc/fonts/fonts.conf"_s,
                                               {u"/usr/share/fonts"_s, u"/srv/R&D <fonts>"_s,
                                                QFile::decodeName("/srv/lat\xe9"),
                                                u"/srv/line\nbreak"_s, u"/srv/lost\uFFFD"_s});
    // The reset must follow the include: it drops the folders the user's file named and keeps its
    // other settings. The closing tag right after the second folder shows that the paths with a
    // Latin-1 byte, a line break or U+FFFD are left out.
    EXPECT_TRUE(text.contains("<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                              "  <reset-dirs/>\n"
                              "  <dir>/usr/share/fonts</dir>\n"
                              "  <dir>/srv/R&amp;D &lt;fonts&gt;</dir>\n"
                              "</fontconfig>"))
        << text.toStdString();
    EXPECT_EQ(guarded_fontconfig(QFile::decodeName("/etc/lat\xe9.conf"), {}), QByteArray());
}

// fontconfig itself, reading the configuration, scans the fonts of the folders given and finishes
// though a FIFO lies beside them.
TEST(GuardedFontconfig, FontconfigReadingItNeverOpensTheFifo) {
    const QString dejavu = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"_s;
    if (!QFileInfo(dejavu).isFile())
        GTEST_SKIP() << "needs fonts-dejavu-core";
    QTemporaryDir dir;
    const QString fonts = QDir(dir.path()).filePath(u"fonts"_s);
    QDir().mkpath(fonts + u"/sub"_s);
    ASSERT_TRUE(QFile::copy(dejavu, fonts + u"/sub/DejaVuSans.ttf"_s));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fonts + u"/x.ttf"_s).constData(), 0644), 0);
    const QString user = QDir(dir.path()).filePath(u"user.conf"_s);
    // A cache folder inside the temporary one makes fontconfig scan afresh and leaves the user's
    // cache alone.
    write_file(user, "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + QFile::encodeName(fonts) +
                         "</dir><cachedir>" + QFile::encodeName(dir.path()) +
                         "/cache</cachedir></fontconfig>\n");
    const QString guard = QDir(dir.path()).filePath(u"guard.conf"_s);
    // The FIFO lies in fonts itself, so only fonts/sub is left to scan, although the included user
    // file names fonts.
    write_file(guard, guarded_fontconfig(user, split_font_folders({fonts}).whole));

    QProcess list;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"FONTCONFIG_FILE"_s, guard);
    list.setProcessEnvironment(env);
    list.start(u"fc-list"_s, {u":"_s, u"file"_s});
    const bool finished = list.waitForFinished(60000);
    if (!finished)
        list.kill();
    ASSERT_TRUE(finished) << "fc-list waits at the FIFO";
    // Exact equality also shows that no font from the system's folders slipped in.
    EXPECT_EQ(list.readAllStandardOutput(), QFile::encodeName(fonts) + "/sub/DejaVuSans.ttf: \n");
}

} // namespace
} // namespace korvel
