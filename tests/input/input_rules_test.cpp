#include "input/input_rules.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
