/*
 * Checks the two ways a font gets into a folder of its own for the subtitle renderer.
 * prepare_libass_fontsdir() keeps a shared cache under a temporary folder, with one copy per
 * normalised font path, and falls back to the font's own folder when copying fails.
 * PreviewFontFolder instead owns a private folder that holds just the font chosen last. Both throw
 * FileReadError for a font over the size limit. The fixture supplies a font with a known time and
 * permissions, and works out the cached file's name the way the cache does.
 */
#include "subtitle/font_cache.h"

#include "base/file_system.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <thread>
#include <vector>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// One path and the cache name expected for it. PrintTo makes a failing test show the short label
// instead of the raw fields.
struct NameCase {
    const char* what;
    QString path;
    QString name;
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }
};

class FontCacheName : public testing::TestWithParam<NameCase> {};

TEST_P(FontCacheName, DigestOfThePathAndItsExtension) {
    EXPECT_EQ(font_cache_name(GetParam().path), GetParam().name);
}

// The name is "font_", ten hex digits and the extension in lower case. Without a usable extension
// it ends in .ttf, and neither a dot in a folder name nor a leading dot counts as one. In the last
// case the expected name is that of the same path without the surrogate, so the surrogate must add
// nothing to the digest.
INSTANTIATE_TEST_SUITE_P(
    Paths, FontCacheName,
    testing::Values(
        NameCase{"collection", u"C:\\Windows\\Fonts\\msyh.ttc"_s, u"font_1f8ee8c9e1.ttc"_s},
        NameCase{"upper_case_extension", u"D:\\字体\\MyPixel.TTF"_s, u"font_818ffcc36c.ttf"_s},
        NameCase{"no_extension", u"C:\\Users\\me\\fonts\\MyFont"_s, u"font_bc953ebfdf.ttf"_s},
        NameCase{"dot_in_folder_only", u"/a.b/MyFont"_s, u"font_6f68273a1c.ttf"_s},
        NameCase{"leading_dot_name", u"/f/.hidden"_s, u"font_02243efe51.ttf"_s},
        NameCase{"lone_surrogate_left_out", u"/f/x"_s + QChar(0xD800) + u".otf"_s,
                 font_cache_name(u"/f/x.otf"_s)}));

class FontCache : public testing::Test {
protected:
    // The permissions and the old, whole-second time are set on purpose: a copy that merely
    // received the current time would not match them. The time is set last, because writing the
    // contents would change it again.
    void SetUp() override {
        font = dir.filePath(u"fonts/My Font.TTF"_s);
        korvel::test::write_file(font, "font bytes");
        QFile::setPermissions(font, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QFile file(font);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    QString cache() const { return dir.filePath(u"temp/TS_fonts_cache"_s); }
    // Rebuilds the cached file's path from the absolute path in native separators, the form the
    // digest is taken from. Symbolic links are not followed here, so a link and its target have
    // different copies.
    QString copy_of(const QString& path) const {
        return QDir(cache()).filePath(
            font_cache_name(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    }

    QTemporaryDir dir;
    QString font;
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1600000000);
};

TEST_F(FontCache, CopiesContentsTimesAndPermissions) {
    EXPECT_EQ(prepare_libass_fontsdir(font, dir.filePath(u"temp"_s)), cache());
    const QFileInfo copy(copy_of(font));
    EXPECT_TRUE(copy.fileName().endsWith(u".ttf"_s));
    EXPECT_EQ(korvel::test::read_file(copy.filePath()), QByteArray("font bytes"));
    EXPECT_EQ(copy.lastModified(), stamp);
    EXPECT_EQ(copy.permissions(), QFileInfo(font).permissions());
    EXPECT_EQ(QDir(cache()).entryList(QDir::Files), QStringList{copy.fileName()});
}

// An existing copy is kept even though the font has changed since, so neither the new contents nor
// the newer date causes another copy. A copy of zero bytes counts as unfinished and is made again,
// and that is when "changed font" arrives.
TEST_F(FontCache, KeepsAnExistingCopyAndRedoesAnEmptyOne) {
    const QString temp = dir.filePath(u"temp"_s);
    prepare_libass_fontsdir(font, temp);
    korvel::test::write_file(font, "changed font");
    prepare_libass_fontsdir(font, temp);
    EXPECT_EQ(korvel::test::read_file(copy_of(font)), QByteArray("font bytes"));

    korvel::test::write_file(copy_of(font), QByteArray()); // left by an interrupted copy
    prepare_libass_fontsdir(font, temp);
    EXPECT_EQ(korvel::test::read_file(copy_of(font)), QByteArray("changed font"));
}

TEST_F(FontCache, EachPathHasItsOwnCopy) {
    // The folder "sub" is not created here; the ".." after it cancels it in the text of the path,
    // which leads back to fonts/My Font.TTF.
    const QString other_path = dir.filePath(u"fonts/../fonts/./sub/../My Font.TTF"_s);
    const QString link = dir.filePath(u"link.ttf"_s);
    ASSERT_TRUE(QFile::link(font, link));
    const QString temp = dir.filePath(u"temp"_s);
    prepare_libass_fontsdir(font, temp);
    prepare_libass_fontsdir(other_path, temp); // the same path once normalised
    prepare_libass_fontsdir(link, temp);
    // Three calls leave two files: the font and its roundabout spelling share one, and the link
    // has the other, filled with the bytes of its target.
    EXPECT_EQ(QDir(cache()).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(korvel::test::read_file(copy_of(link)), QByteArray("font bytes"));
}

// A temporary folder that cannot be made and a font that does not exist both give the folder of
// the font's path, so the caller still gets something to pass on. An empty path has no folder to
// fall back to and gives nullopt.
TEST_F(FontCache, FailuresFallBackToTheFontsOwnFolder) {
    const QString blocked = dir.filePath(u"blocked"_s);
    korvel::test::write_file(blocked, "a file where the temporary folder should be");
    EXPECT_EQ(prepare_libass_fontsdir(font, blocked), dir.filePath(u"fonts"_s));
    EXPECT_EQ(prepare_libass_fontsdir(dir.filePath(u"fonts/missing.ttf"_s), dir.filePath(u"t"_s)),
              dir.filePath(u"fonts"_s));
    EXPECT_EQ(prepare_libass_fontsdir(QString(), dir.filePath(u"t"_s)), std::nullopt);
}

TEST_F(FontCache, WorkersPreparingTheSameFontAllSeeAWholeCopy) {
    // 4 << 20 is 4,194,304 bytes, large enough that the copy takes time and the workers can
    // overlap.
    const QByteArray big(4 << 20, 'f');
    korvel::test::write_file(font, big);
    const QString temp = dir.filePath(u"temp"_s);
    constexpr int workers = 8;
    // Both vectors have their full size before the threads start, so each worker writes to its own
    // element without a lock and nothing is reallocated meanwhile.
    std::vector<std::optional<QString>> folders(workers);
    std::vector<QByteArray> seen(workers);
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&, i] {
            folders[i] = prepare_libass_fontsdir(font, temp);
            seen[i] = korvel::test::read_file(copy_of(font)); // what FFmpeg would read next
        });
    }
    // The results may be read only after all threads are joined.
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < workers; ++i) {
        // The comparison below uses EXPECT_TRUE so that a failure reports a byte count instead of
        // printing megabytes of contents.
        EXPECT_EQ(folders[i], cache());
        EXPECT_TRUE(seen[i] == big) << "worker " << i << " saw " << seen[i].size() << " bytes";
    }
    EXPECT_EQ(QDir(cache()).entryList(QDir::Files).size(), 1);
}

// A font over the limit: sparse, so that it takes no room on the disk.
QString oversized_font(const QTemporaryDir& dir) {
    const QString path = dir.filePath(u"huge.ttf"_s);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte past the limit is the smallest size that must be refused.
    EXPECT_TRUE(file.resize(FONT_FILE_LIMIT.max_bytes + 1));
    return path;
}

TEST_F(FontCache, AFontOverTheLimitIsRefusedWithoutACopy) {
    const QString huge = oversized_font(dir);
    const QString temp = dir.filePath(u"temp"_s);
    // The exception is caught by hand because its message, including the font's path, is part of
    // what is checked.
    try {
        prepare_libass_fontsdir(huge, temp);
        FAIL() << "copied";
    } catch (const FileReadError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  u"无法读取字体文件 %1：文件超过 256 MB 的大小上限"_s.arg(huge));
    }
    // Hidden files are listed too, so a partly written file under a dotted name would also show. A
    // cache folder that was never made gives the same empty list.
    EXPECT_EQ(QDir(cache()).entryList(QDir::Files | QDir::Hidden), QStringList());

    PreviewFontFolder preview;
    EXPECT_THROW(preview.prepare(huge), FileReadError);
}

TEST_F(FontCache, ThePreviewsFolderIsPrivateAndHoldsTheChosenFontOnly) {
    PreviewFontFolder preview;
    const QString first = preview.prepare(font);
    // Choosing the same font again must give the same folder.
    EXPECT_EQ(preview.prepare(font), first);
    const QDir folder(first);
    // Hidden entries and subfolders count here, so the font must be the single entry of any kind.
    ASSERT_EQ(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    EXPECT_EQ(korvel::test::read_file(folder.filePath(folder.entryList(QDir::Files).first())),
              QByteArray("font bytes"));
    const QFileInfo own(QFileInfo(first).path()); // the private folder around it
    EXPECT_EQ(QDir::cleanPath(own.path()), QDir::cleanPath(QDir::tempPath()));
#ifndef Q_OS_WIN
    EXPECT_EQ(own.ownerId(), ::geteuid());
    // Masking out the group and other bits must leave nothing, which means that the owner alone
    // has access.
    EXPECT_EQ(own.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                   QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
#endif

    const QString other = dir.filePath(u"fonts/Other.otf"_s);
    korvel::test::write_file(other, "other font");
    // A new choice gives a new folder and removes the old one, so a path returned earlier is no
    // longer valid after this call.
    const QString second = preview.prepare(other);
    EXPECT_NE(second, first);
    EXPECT_FALSE(QFileInfo::exists(first)) << "the copy of the font no longer chosen goes";
    EXPECT_EQ(QDir(second).entryList(QDir::Files).size(), 1);
}

} // namespace
