#include "input/file_kind.h"
#include "input/file_names.h"
#include "input/input_rules.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

class InputRules : public testing::Test {
protected:
    QTemporaryDir root;
    QString at(const QString& relative) const { return QDir(root.path()).filePath(relative); }
    void touch(const QString& relative) { test::write_file(at(relative), "x"); }
};

TEST_F(InputRules, FolderGivesItsVideosOneLevelDeep) {
    for (const QString& name : {u"clips/a.MP4"_s, u"clips/b.mov"_s, u"clips/c.txt"_s,
                                u"clips/sub/d.mp4"_s, u"clips/.mp4"_s, u"clips/e.Mkv"_s})
        touch(name);
    QDir().mkpath(at(u"clips/folder.avi"_s)); // a folder with a video's name is no video
    QStringList found = normalize_files({at(u"clips"_s)});
    found.sort();
    EXPECT_EQ(found,
              (QStringList{at(u"clips/a.MP4"_s), at(u"clips/b.mov"_s), at(u"clips/e.Mkv"_s)}));
}

TEST_F(InputRules, KeepsTheGivenOrderAndDropsRepeatsAndNonVideos) {
    for (const QString& name : {u"z.mp4"_s, u"a.avi"_s, u"notes.txt"_s, u"dir/m.mkv"_s})
        touch(name);
    const QStringList found =
        normalize_files({at(u"z.mp4"_s), at(u"missing.mp4"_s), at(u"notes.txt"_s), at(u"a.avi"_s),
                         at(u"dir"_s), at(u"z.mp4"_s), at(u"dir/m.mkv"_s)});
    EXPECT_EQ(found, (QStringList{at(u"z.mp4"_s), at(u"a.avi"_s), at(u"dir/m.mkv"_s)}));
}

TEST(NaturalOrder, DigitRunsByValueAndLettersWithoutCase) {
    const QStringList expected{u"a.mp4"_s,    u"B.mp4"_s,     u"t01.mp4"_s,   u"t1.mp4"_s,
                               u"t1b.mp4"_s,  u"T2.mp4"_s,    u"t9.mp4"_s,    u"t10.mp4"_s,
                               u"t100.mp4"_s, u"片段2.mp4"_s, u"片段11.mp4"_s};
    QStringList names = expected;
    std::reverse(names.begin(), names.end());
    std::swap(names[2], names[7]);
    std::sort(names.begin(), names.end(), natural_less);
    EXPECT_EQ(names, expected);
    EXPECT_FALSE(natural_less(u"t1.mp4"_s, u"t1.mp4"_s));
    EXPECT_TRUE(
        natural_less(u"clip 99999999999999999999.mp4"_s, u"clip 100000000000000000000.mp4"_s));
}

TEST_F(InputRules, FolderVideosComeInNameOrderWhateverTheListingOrder) {
    // Made in an order unlike the names', so that the listing order differs from it.
    QStringList expected;
    for (int i : {7, 0, 11, 3, 9, 1, 10, 2, 8, 5, 4, 6})
        touch(u"dash/t%1.mp4"_s.arg(i));
    for (int i = 0; i <= 11; ++i)
        expected << at(u"dash/t%1.mp4"_s.arg(i));
    EXPECT_EQ(normalize_files({at(u"dash"_s)}), expected);
    // Files given one by one keep their order.
    EXPECT_EQ(normalize_files({expected[5], expected[1]}), (QStringList{expected[5], expected[1]}));
}

TEST_F(InputRules, OneFolderUnderTwoSpellingsCountsOnce) {
    touch(u"d/a.mp4"_s);
    touch(u"d/b.mp4"_s);
    EXPECT_EQ(normalize_files({at(u"d"_s), at(u"./d/"_s), at(u"d/../d/a.mp4"_s)}),
              (QStringList{at(u"d/a.mp4"_s), at(u"d/b.mp4"_s)}));
}

TEST_F(InputRules, UnreadableFolderDropsTheAddition) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    touch(u"locked/a.mp4"_s);
    QFile::setPermissions(at(u"locked"_s), QFileDevice::WriteOwner);
    EXPECT_THROW(normalize_files({at(u"locked"_s)}), FolderListError);
    QFile::setPermissions(at(u"locked"_s),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(InputRules, OutputFolderFollowsTheFirstSource) {
    touch(u"clips/a.mp4"_s);
    touch(u"notes.txt"_s);
    EXPECT_EQ(auto_outdir_for_source(at(u"clips/a.mp4"_s)), at(u"clips/clips_TS"_s));
    EXPECT_EQ(auto_outdir_for_source(at(u"clips"_s)), at(u"clips_TS"_s));
    EXPECT_EQ(auto_outdir_for_source(at(u"clips//"_s)), at(u"clips_TS"_s));
    // Any existing file counts, not only videos.
    EXPECT_EQ(auto_outdir_for_source(at(u"notes.txt"_s)),
              at(QDir(root.path()).dirName() + u"_TS"_s));
    EXPECT_EQ(auto_outdir_for_source(at(u"missing.mp4"_s)), std::nullopt);
    EXPECT_EQ(auto_outdir_for_source(QString()), std::nullopt);
    EXPECT_EQ(auto_outdir_for_source(u"/"_s), u"/output_TS"_s);
}

// Every byte string comes back as it was, UTF-8 or not, and shows with U+FFFD for each byte that
// is not UTF-8. Characters beyond U+FFFF (emoji, rare CJK) are text, also beside a raw byte.
TEST(FileNames, KeepTheirBytesAndShowReplacementCharacters) {
    const struct {
        QByteArray bytes;
        QString shown;
        bool raw;
    } cases[] = {
        {"plain.mp4", u"plain.mp4"_s, false},
        {"\xe7\x89\x87\xe6\xae\xb5.mp4", u"片段.mp4"_s, false},                  // UTF-8
        {"\xe8\xa1\x8c\xe8\xbd\xa6\xf0\x9f\x93\xb7.mp4", u"行车📷.mp4"_s, false}, // an emoji
        {"\xf0\xa0\x82\x87.mp4", u"\U00020087.mp4"_s, false},            // CJK beyond U+FFFF
        {"\xc6\xac\xb6\xce.mp4", u"\u01AC\uFFFD\uFFFD.mp4"_s, true},     // GBK
        {"\xed\xb2\x80", u"\uFFFD\uFFFD\uFFFD"_s, true},                 // an encoded surrogate
        {"\xc0\xaf", u"\uFFFD\uFFFD"_s, true},                           // an overlong slash
        {"\xf0\x9f\x8e\xac\xf0\x9f", u"\U0001F3AC\uFFFD\uFFFD"_s, true}, // a cut-off sequence
        {"\xf0\x9f\x93\xb7\xff.mp4", u"📷\uFFFD.mp4"_s, true},      // an emoji, then a raw byte
        {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"_s, true}, // past U+10FFFF
    };
    for (const auto& c : cases) {
        const QString name = decode_file_name(c.bytes);
        EXPECT_EQ(encode_file_name(name), c.bytes) << c.bytes.toHex().toStdString();
        EXPECT_EQ(display_path(name), c.shown) << c.bytes.toHex().toStdString();
        EXPECT_EQ(has_raw_bytes(name), c.raw) << c.bytes.toHex().toStdString();
    }
}

// Each input is a video taken or a line naming it and why, whatever it is.
TEST_F(InputRules, EveryInputIsTakenOrNamed) {
    touch(u"d/a.mp4"_s);
    touch(u"d/notes.txt"_s); // not a video's name: inside a folder, no input
    QDir().mkpath(at(u"d/folder.mp4"_s));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at(u"d/pipe.mkv"_s)).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(at(u"d/loop.mov"_s), at(u"d/loop.mov"_s)));
    ASSERT_TRUE(QFile::link(at(u"nowhere"_s), at(u"d/dangling.avi"_s)));
    const QByteArray raw = QFile::encodeName(at(u"d/"_s)) + "\xc6\xac\xb6\xce.mp4";
    test::write_file(at(u"raw"_s), "x");
    ASSERT_EQ(::rename(QFile::encodeName(at(u"raw"_s)).constData(), raw.constData()), 0);
    QDir().mkpath(at(u"empty"_s));
    touch(u"notes.txt"_s);

    const CollectedInputs collected =
        collect_inputs({at(u"d"_s), at(u"missing.mp4"_s), at(u"notes.txt"_s), at(u"empty"_s)});
    EXPECT_EQ(collected.files, (QStringList{at(u"d/a.mp4"_s), decode_file_name(raw)}));
    EXPECT_EQ(file_kind(collected.files[1]), FileKind::Regular);
    EXPECT_EQ(collected.skipped,
              (QStringList{u"文件不存在："_s + at(u"d/dangling.avi"_s),
                           u"是文件夹，不是视频文件："_s + at(u"d/folder.mp4"_s),
                           u"符号链接循环："_s + at(u"d/loop.mov"_s),
                           u"不是普通文件（管道或设备）："_s + at(u"d/pipe.mkv"_s),
                           u"文件不存在："_s + at(u"missing.mp4"_s),
                           u"不是支持的视频文件（.avi .mkv .mov .mp4）："_s + at(u"notes.txt"_s),
                           u"文件夹中没有视频文件："_s + at(u"empty"_s)}));
    ::unlink(raw.constData());
}

// A run opens a file whose name is not UTF-8 through a link in its own folder, placed at the
// name the user sees; lists of UTF-8 names stay as they are.
TEST_F(InputRules, OpenablePathsLinkNamesThatAreNotUtf8) {
    const QStringList plain{at(u"a.mp4"_s), at(u"b.mp4"_s)};
    EXPECT_EQ(openable_paths(plain, at(u"links"_s)), plain);
    const QByteArray raw = QFile::encodeName(at(u"src/"_s)) + "\xb6\xce.mp4";
    QDir().mkpath(at(u"src"_s));
    test::write_file(at(u"made"_s), "video bytes");
    ASSERT_EQ(::rename(QFile::encodeName(at(u"made"_s)).constData(), raw.constData()), 0);
    const QStringList files{at(u"a.mp4"_s), decode_file_name(raw)};
    const QStringList opened = openable_paths(files, at(u"links"_s));
    EXPECT_EQ(opened, (QStringList{at(u"links/names"_s) + at(u"a.mp4"_s),
                                   at(u"links/names"_s) + at(u"src/\uFFFD\uFFFD.mp4"_s)}));
    EXPECT_EQ(test::read_file(opened[1]), QByteArray("video bytes"));
    ::unlink(raw.constData());
}

} // namespace
