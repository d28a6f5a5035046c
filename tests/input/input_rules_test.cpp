#include "input/input_rules.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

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

} // namespace
