#include "base/file_system.h"
#include "input/file_kind.h"
#include "input/file_names.h"
#include "input/input_rules.h"

#include "support/raw_names.h"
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
    // Extensions count in either case, d.mp4 lies one level too deep, and .mp4 is a bare extension
    // with no name before it.
    for (const QString& name : {u"clips/a.MP4"_s, u"clips/b.mov"_s, u"clips/c.txt"_s,
                                u"clips/sub/d.mp4"_s, u"clips/.mp4"_s, u"clips/e.Mkv"_s})
        touch(name);
    QDir().mkpath(at(u"clips/folder.avi"_s)); // a folder with a video's name is no video
    QStringList found = normalize_files({at(u"clips"_s)});
    // Sorted here because this test is about which files are found; their order has a test of its
    // own.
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
    // The repeated z.mp4 keeps its first place, and m.mkv, found through its folder and then named
    // itself, appears once.
    EXPECT_EQ(found, (QStringList{at(u"z.mp4"_s), at(u"a.avi"_s), at(u"dir/m.mkv"_s)}));
}

TEST(NaturalOrder, DigitRunsByValueAndLettersWithoutCase) {
    // Equal values are told apart by their zeros, t01 before t1. Digit runs compare as numbers, so
    // t9 comes before t10, and B sorts between a and t despite its capital.
    const QStringList expected{u"a.mp4"_s,    u"B.mp4"_s,     u"t01.mp4"_s,   u"t1.mp4"_s,
                               u"t1b.mp4"_s,  u"T2.mp4"_s,    u"t9.mp4"_s,    u"t10.mp4"_s,
                               u"t100.mp4"_s, u"片段2.mp4"_s, u"片段11.mp4"_s};
    QStringList names = expected;
    std::reverse(names.begin(), names.end());
    // The swap keeps the input from being a plain reversal of the expected order.
    std::swap(names[2], names[7]);
    std::sort(names.begin(), names.end(), natural_less);
    EXPECT_EQ(names, expected);
    // A name is not less than itself; std::sort needs this of its comparison.
    EXPECT_FALSE(natural_less(u"t1.mp4"_s, u"t1.mp4"_s));
    // Both numbers are beyond 64 bits (the largest is about 1.8e19), so a comparison that parsed
    // them into an integer would overflow.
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
    // All three inputs name the same folder or a file in it; the results carry the first, plain
    // spelling.
    EXPECT_EQ(normalize_files({at(u"d"_s), at(u"./d/"_s), at(u"d/../d/a.mp4"_s)}),
              (QStringList{at(u"d/a.mp4"_s), at(u"d/b.mp4"_s)}));
}

TEST_F(InputRules, UnreadableFolderDropsTheAddition) {
    // Root passes permission checks, so the folder would list and nothing would be thrown.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    touch(u"locked/a.mp4"_s);
    // Listing a folder needs the read permission, which is taken away here.
    QFile::setPermissions(at(u"locked"_s), QFileDevice::WriteOwner);
    EXPECT_THROW(normalize_files({at(u"locked"_s)}), FolderListError);
    // Given back so that the temporary folder can be emptied and removed.
    QFile::setPermissions(at(u"locked"_s),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(InputRules, OutputFolderFollowsTheFirstSource) {
    touch(u"clips/a.mp4"_s);
    touch(u"notes.txt"_s);
    // A file's output goes into its own folder, under that folder's name plus _TS; a folder's
    // output goes beside it. Trailing slashes make no difference.
    EXPECT_EQ(auto_outdir_for_source(at(u"clips/a.mp4"_s)), at(u"clips/clips_TS"_s));
    EXPECT_EQ(auto_outdir_for_source(at(u"clips"_s)), at(u"clips_TS"_s));
    EXPECT_EQ(auto_outdir_for_source(at(u"clips//"_s)), at(u"clips_TS"_s));
    // Any existing file counts, not only videos.
    EXPECT_EQ(auto_outdir_for_source(at(u"notes.txt"_s)),
              at(QDir(root.path()).dirName() + u"_TS"_s));
    EXPECT_EQ(auto_outdir_for_source(at(u"missing.mp4"_s)), std::nullopt);
    EXPECT_EQ(auto_outdir_for_source(QString()), std::nullopt);
    // The root has no name to build on, so the fixed name output_TS takes its place.
    EXPECT_EQ(auto_outdir_for_source(u"/"_s), u"/output_TS"_s);
}

// Every byte string comes back as it was, UTF-8 or not. Characters beyond U+FFFF (emoji, rare
// CJK) are text, also beside a raw byte. A name that is not UTF-8 shows as GB 18030 where its
// bytes are that, else with escapes for its raw bytes; its literal backslashes show doubled.
TEST(FileNames, KeepTheirBytesAndShowReadably) {
    const struct {
        QByteArray bytes;
        QString shown;
        bool raw;
    } cases[] = {
        {"plain.mp4", u"plain.mp4"_s, false},
        {"\xe7\x89\x87\xe6\xae\xb5.mp4", u"片段.mp4"_s, false},                  // UTF-8
        {"\xe8\xa1\x8c\xe8\xbd\xa6\xf0\x9f\x93\xb7.mp4", u"行车📷.mp4"_s, false}, // an emoji
        {"\xf0\xa0\x82\x87.mp4", u"\U00020087.mp4"_s, false}, // CJK beyond U+FFFF
        {"back\\slash.mp4", u"back\\slash.mp4"_s, false},
        {"\xc6\xac\xb6\xce.mp4", u"片段.mp4"_s, true},       // GBK
        {"\xc7\xb0\xc3\xc5.mp4", u"前门.mp4"_s, true},       // GBK that starts as UTF-8 would
        {"\\\xc7\xb0\xc3\xc5.mp4", u"\\\\前门.mp4"_s, true}, // and a backslash
        {"lat\xe9.mp4", u"lat\\xE9.mp4"_s, true},            // Latin-1
        {"a\\\xe9", u"a\\\\\\xE9"_s, true},
        {"\xf0\x9f\x93\xb7\xff.mp4", u"📷\\xFF.mp4"_s, true}, // an emoji, then a raw byte
        {"\xf0\x9f\x8e\xac\xf0\x9f", u"馃幀馃"_s, true}, // a cut-off sequence: GB 18030 reads all
        {"\xed\xb2\x80", u"\\xED\\xB2\\x80"_s, true},    // an encoded surrogate
        {"\xf4\x90\x80\x80", u"\\xF4\\x90\\x80\\x80"_s, true}, // past U+10FFFF
        {"\xc0\xaf", u"蜡"_s, true}, // an overlong slash: no slash, and valid GB 18030
    };
    for (const auto& c : cases) {
        const QString name = decode_file_name(c.bytes);
        EXPECT_EQ(encode_file_name(name), c.bytes) << c.bytes.toHex().toStdString();
        EXPECT_EQ(display_path(name), c.shown) << c.bytes.toHex().toStdString();
        EXPECT_EQ(has_raw_bytes(name), c.raw) << c.bytes.toHex().toStdString();
    }
    // Folders show name by name: a UTF-8 folder stays as it is beside a GBK file.
    EXPECT_EQ(display_path(decode_file_name("/\xe7\x89\x87/a\\b/\xb6\xce.mp4")),
              u"/片/a\\b/段.mp4"_s);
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
                           u"不是支持的视频文件（.avi .dv .m2ts .mkv .mov .mp4 .mts）："_s +
                               at(u"notes.txt"_s),
                           u"文件夹中没有视频文件："_s + at(u"empty"_s)}));
    ::unlink(raw.constData());
}

// A file is its bytes: names that are not UTF-8 stay apart however alike Qt would read them, and
// names with characters beyond U+FFFF (emoji, rare CJK) are names like any other. A folder gives
// them in the order they show in; a file that would show as another listed file is named instead.
TEST_F(InputRules, NamesThatAreNotUtf8AreEachTheirOwnFile) {
    test::RawNamedFiles raw;
    QDir().mkpath(at(u"d"_s));
    for (const test::ForeignName& name : test::FOREIGN_NAMES) {
        touch(u"made"_s);
        raw.rename(at(u"made"_s), at(u"d"_s), name.bytes + ".mp4");
    }
    touch(u"d/行车📷.mp4"_s);
    touch(u"d/\U00020087.mp4"_s);
    const QString home = QDir::currentPath();
    QDir::setCurrent(root.path()); // relative names are made absolute with their bytes
    const CollectedInputs collected = collect_inputs({u"d"_s, u"d/./行车📷.mp4"_s});
    QDir::setCurrent(home);
    QStringList shown;
    for (const QString& file : collected.files) {
        EXPECT_EQ(file_kind(root.path() + u'/' + file), FileKind::Regular)
            << display_path(file).toStdString();
        shown << display_path(file);
    }
    EXPECT_EQ(shown, (QStringList{u"d/lat\\xE8.mp4"_s, u"d/lat\\xE9.mp4"_s, u"d/侧门.mp4"_s,
                                  u"d/前门.mp4"_s, u"d/后门.mp4"_s, u"d/行车📷.mp4"_s,
                                  u"d/\U00020087.mp4"_s}));
    EXPECT_EQ(collected.skipped, QStringList());

    // A UTF-8 "前门.mp4" beside the GBK one: whichever comes second is named, and files listed
    // already are not taken again.
    touch(u"d/前门.mp4"_s);
    const QString twin_line =
        u"名称与另一个文件显示相同（其中一个的文件名不是 UTF-8 编码），请改名后再添加："_s +
        at(u"d/前门.mp4"_s);
    const CollectedInputs again = collect_inputs({at(u"d"_s)});
    EXPECT_EQ(again.files.size(), 7);
    EXPECT_EQ(again.skipped, QStringList{twin_line});
    const CollectedInputs more = collect_inputs({at(u"d/前门.mp4"_s), at(u"d"_s)}, again.files);
    EXPECT_EQ(more.files, QStringList());
    EXPECT_EQ(more.skipped, QStringList{twin_line});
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
                                   at(u"links/names"_s) + at(u"src/段.mp4"_s)}));
    EXPECT_EQ(test::read_file(opened[1]), QByteArray("video bytes"));
    // A UTF-8 name that shows as the GBK one would need the same link: the file is named.
    try {
        openable_paths({decode_file_name(raw), at(u"src/段.mp4"_s)}, at(u"links2"_s));
        ADD_FAILURE() << "two files linked at one name";
    } catch (const FileError& e) {
        EXPECT_EQ(
            QString::fromUtf8(e.what()),
            u"无法打开文件 %1：列表中的另一个文件显示为同一个名称"_s.arg(at(u"src/段.mp4"_s)));
    }
    ::unlink(raw.constData());
}

} // namespace
