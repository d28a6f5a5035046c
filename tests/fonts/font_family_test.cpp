/*
 * Checks that a font file's family name is read, that the answer follows the file when its
 * contents change, and that whatever cannot be read as a font ends in a FontFileError naming the
 * path. Each test starts with a fresh folder holding one good font, which it reads, overwrites or
 * removes as needed.
 */
#include "fonts/font_family.h"
#include "preview/builtin_font.h"

#include "base/file_system.h"
#include "support/font_bytes.h"
#include "support/test_support.h"

#include <QFile>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// The good font is written out from the built-in bytes, under a name with a space and non-ASCII
// characters, so each test also covers such paths.
class FontFamily : public ::testing::Test {
protected:
    void SetUp() override {
        known = dir.filePath(u"字体 known.ttf"_s);
        test::write_file(known, QByteArray(reinterpret_cast<const char*>(builtin_font_bytes),
                                           static_cast<qsizetype>(builtin_font_size)));
    }
    QTemporaryDir dir;
    QString known;
};

TEST_F(FontFamily, ReadsTheFamilyOfTheFirstFace) {
    EXPECT_EQ(font_family_name(known, 36), u"DejaVu Sans Mono"_s);
}

// The name is kept between calls, but a file replaced under the same name is read again: with
// another font, with something that is no font, and gone.
TEST_F(FontFamily, AFileReplacedUnderItsNameIsReadAgain) {
    ASSERT_EQ(font_family_name(known, 36), u"DejaVu Sans Mono"_s);
    test::write_file(known, test::read_file(QString::fromUtf8(test::DEJAVU_SANS)));
    EXPECT_EQ(font_family_name(known, 36), u"DejaVu Sans"_s);
    // The second call on an unchanged file must give the same name as the first.
    EXPECT_EQ(font_family_name(known, 36), u"DejaVu Sans"_s);
    test::write_file(known, "no longer a font");
    EXPECT_THROW(font_family_name(known, 36), FontFileError);
    ASSERT_TRUE(QFile::remove(known));
    EXPECT_THROW(font_family_name(known, 36), FontFileError);
}

TEST_F(FontFamily, FailsForFilesThatAreNoFontAndForBadSizes) {
    const QString text = dir.filePath(u"notes.ttf"_s);
    test::write_file(text, "not a font");
    struct Case {
        QString path;
        int size;
    };
    // The last two rows use the good font, so only the size, 0 or -3, can be what fails.
    for (const Case& c : {Case{text, 36}, Case{dir.filePath(u"missing.ttf"_s), 36}, Case{known, 0},
                          Case{known, -3}}) {
        try {
            font_family_name(c.path, c.size);
            ADD_FAILURE() << "no failure for " << c.path.toStdString() << " at " << c.size;
        } catch (const FontFileError& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.path.toStdString()));
        }
    }
}

#ifndef Q_OS_WIN
// A font path may name a FIFO, a device or a file far larger than any font: each is refused at
// once with the file and the reason, never read.
TEST_F(FontFamily, RefusesWhatIsNoRegularFileOrTooLarge) {
    const QString fifo = dir.filePath(u"pipe.ttf"_s);
    const QString zero = dir.filePath(u"zero.ttf"_s);
    const QString huge = dir.filePath(u"huge.ttf"_s);
    // Opening a FIFO for reading normally blocks until a writer comes, so a check made only after
    // opening would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A link to a device is judged by its target, not as a link.
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, zero));
    QFile sparse(huge);
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // One byte past the limit; resizing gives the file its length without the test writing that
    // much data.
    ASSERT_TRUE(sparse.resize(FONT_FILE_LIMIT.max_bytes + 1));
    sparse.close();
    const std::pair<QString, QString> cases[] = {{fifo, u"不是普通文件"_s},
                                                 {zero, u"不是普通文件"_s},
                                                 {huge, u"文件超过 256 MB 的大小上限"_s}};
    for (const auto& [path, reason] : cases) {
        try {
            font_family_name(path, 36);
            ADD_FAILURE() << path.toStdString();
        } catch (const FontFileError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), u"无法读取字体文件 %1：%2"_s.arg(path, reason));
        }
    }
}
#endif

} // namespace
