#include "app_fixture.h"

#include "gui/drop_targets.h"
#include "gui/input_list_block.h"
#include "gui/main_view.h"
#include "gui/output_block.h"
#include "input/file_names.h"

#include "support/test_support.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace korvel;
using namespace korvel::test;

namespace {

class InputList : public WindowTest {
protected:
    FileListWidget* list() const { return window.findChild<FileListWidget*>(); }
    QWidget* outdir_entry() const { return labelled(u"输出路径："_s); }
    QString outdir() const { return app->settings().var_outdir.text(); }

    // Drags the paths over the widget and drops them there; gives whether the drop was taken.
    bool drop(QWidget* target, const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    }
    void click(const QString& text) {
        QTest::mouseClick(button<QPushButton>(text), Qt::LeftButton);
    }
};

TEST_F(InputList, AddFilesTakesVideosOnlySetsTheOutputFolderInsideTheirFolder) {
    start();
    const QString a = touch(u"clips/a.MP4"_s);
    const QString notes = touch(u"clips/notes.txt"_s);
    const QString b = touch(u"clips/b.mov"_s);
    dialogs.files_answers = {{a, notes, b, a}, {}};
    click(u"添加文件"_s);
    EXPECT_EQ(list()->entries(), QStringList({a, b}));
    EXPECT_EQ(app->inputs().entries(), list()->entries());
    EXPECT_EQ(outdir(), data(u"clips/clips_TS"_s));
    EXPECT_EQ(shown_text(labelled(u"输出路径："_s)), outdir());
    EXPECT_TRUE(QFileInfo(outdir()).isDir());
    // The text file given is named, not dropped in silence.
    EXPECT_EQ(dialogs.take_shown(),
              QStringList({u"files|添加视频文件|Video (*.mp4 *.mov *.mkv *.avi);;All (*)"_s,
                           u"warning|警告|以下 1 个输入未添加：\n"
                           u"不是支持的视频文件（.avi .mkv .mov .mp4）："_s +
                               notes}));
    click(u"添加文件"_s); // cancelled
    EXPECT_EQ(list()->count(), 2);
}

TEST_F(InputList, AFolderAddsItsVideosOneLevelInNameOrderAndItsOutputFolderGoesBesideIt) {
    start();
    const QString clip10 = touch(u"more/clip10.mkv"_s);
    const QString clip2 = touch(u"more/clip2.avi"_s);
    touch(u"more/sub/deep.mp4"_s);
    touch(u"more/readme.txt"_s);
    dialogs.folder_answers = {data(u"more"_s)};
    click(u"添加文件夹"_s);
    EXPECT_EQ(list()->entries(), QStringList({clip2, clip10}));
    EXPECT_EQ(outdir(), data(u"more_TS"_s));
    EXPECT_TRUE(QFileInfo(outdir()).isDir());
    EXPECT_EQ(dialogs.take_shown(), QStringList({u"folder|添加视频文件夹|"_s}));
}

TEST_F(InputList, DropsOnTheListAddFilesAndFoldersAndAFileListedAlreadyIsNotAddedTwice) {
    start();
    const QString a = touch(u"d/a.mp4"_s);
    const QString c = touch(u"e/c.mkv"_s);
    ASSERT_TRUE(drop(list()->viewport(), {a, data(u"e"_s), a}));
    EXPECT_EQ(list()->entries(), QStringList({a, c}));
    EXPECT_EQ(outdir(), data(u"d/d_TS"_s));
    ASSERT_TRUE(drop(list()->viewport(), {data(u"d/../d/a.mp4"_s)}));
    EXPECT_EQ(list()->entries(), QStringList({a, c})) << "one file, two jobs writing one output";
    EXPECT_EQ(app->inputs().entries(), list()->entries());
}

TEST_F(InputList, ATextFileDroppedAloneAddsNothingYetSetsTheOutputFolder) {
    start();
    const QString notes = touch(u"docs/notes.txt"_s);
    ASSERT_TRUE(drop(list()->viewport(), {notes}));
    EXPECT_EQ(list()->count(), 0);
    EXPECT_EQ(outdir(), data(u"docs/docs_TS"_s));
    EXPECT_TRUE(app->preview().redraw_debouncer().pending())
        << "an addition ends with on_any_change";
}

TEST_F(InputList, AChosenOrDroppedOutputFolderStopsTheAutomaticOne) {
    start();
    touch(u"x/a.mp4"_s);
    touch(u"y/b.mp4"_s);
    QTest::keyClicks(outdir_entry(), u"typed"_s);
    ASSERT_TRUE(drop(list()->viewport(), {data(u"x"_s)}));
    EXPECT_EQ(outdir(), data(u"x_TS"_s)) << "typing keeps the automatic folder";
    EXPECT_TRUE(app->inputs().outdir_auto());

    const QString file = data(u"x/a.mp4"_s);
    drop(outdir_entry(), {file, data(u"y"_s)});
    EXPECT_EQ(outdir(), data(u"x_TS"_s)) << "a file as the first item is no output folder";
    ASSERT_TRUE(drop(outdir_entry(), {data(u"y"_s), data(u"x"_s)}));
    EXPECT_EQ(outdir(), data(u"y"_s));
    EXPECT_FALSE(app->inputs().outdir_auto());
    ASSERT_TRUE(drop(list()->viewport(), {data(u"y/b.mp4"_s)}));
    EXPECT_EQ(outdir(), data(u"y"_s));

    app.reset();
    start();
    dialogs.folder_answers = {data(u"x"_s)};
    click(u"选择输出文件夹"_s);
    EXPECT_EQ(outdir(), data(u"x"_s));
    EXPECT_FALSE(app->inputs().outdir_auto());
    EXPECT_EQ(dialogs.take_shown(), QStringList({u"folder|选择输出文件夹|"_s}));
}

TEST_F(InputList, DeleteKeyAndContextMenuRemoveTheSelectedEntriesClearRemovesAll) {
    start();
    QStringList paths;
    for (const QString& name : {u"a.mp4"_s, u"b.mp4"_s, u"c.mp4"_s, u"d.mp4"_s})
        paths << touch(u"v/"_s + name);
    ASSERT_TRUE(drop(list()->viewport(), paths));
    const QString folder = outdir();

    list()->setFocus();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list()->visualItemRect(list()->item(0)).center());
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list()->visualItemRect(list()->item(2)).center());
    QTest::keyClick(list(), Qt::Key_Delete);
    EXPECT_EQ(list()->entries(), QStringList({paths[1], paths[3]}));
    EXPECT_EQ(app->inputs().entries(), list()->entries());

    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list()->visualItemRect(list()->item(1)).center());
    ASSERT_EQ(list()->actions().size(), 1);
    QAction* remove = list()->actions()[0];
    EXPECT_EQ(remove->text(), u"移除所选"_s);
    EXPECT_EQ(list()->contextMenuPolicy(), Qt::ActionsContextMenu);
    remove->trigger();
    EXPECT_EQ(list()->entries(), QStringList({paths[1]}));

    click(u"清空"_s);
    EXPECT_EQ(list()->count(), 0);
    EXPECT_TRUE(app->inputs().entries().isEmpty());
    EXPECT_EQ(outdir(), folder) << "clearing keeps the output folder";
}

// The model alone: the list widget follows it row for row.
TEST(InputListModel, RemovesTheRowsItHasFromTheLastToTheFirstAndTheListFollows) {
    QTemporaryDir dir;
    QStringList paths;
    for (const QString& name : {u"a.mp4"_s, u"b.mp4"_s, u"c.mp4"_s, u"d.mp4"_s}) {
        paths << QDir::toNativeSeparators(dir.filePath(name));
        write_file(paths.back(), "x");
    }
    Settings settings;
    InputListModel model(settings.var_outdir);
    InputListBlock block;
    block.follow(model);
    QList<QList<int>> removed;
    QObject::connect(&model, &InputListModel::rows_removed,
                     [&](const QList<int>& rows) { removed << rows; });
    ASSERT_TRUE(model.add(paths));
    EXPECT_EQ(block.list_files->entries(), paths);

    model.remove_rows({0, 7, 2, -1, 2});
    EXPECT_EQ(model.entries(), QStringList({paths[1], paths[3]}));
    EXPECT_EQ(block.list_files->entries(), model.entries());
    EXPECT_EQ(removed, QList<QList<int>>({{2, 0}}));
    model.remove_rows({5});
    EXPECT_EQ(removed.size(), 1) << "nothing to remove, nothing said";

    model.clear();
    EXPECT_TRUE(model.entries().isEmpty());
    EXPECT_EQ(block.list_files->count(), 0);
    EXPECT_TRUE(model.outdir_auto());
}

// Inputs that are not added are named in one warning; a name that is not UTF-8 is added and
// shown with replacement characters.
TEST_F(InputList, InputsLeftOutAreNamedAndRawNamesAreKept) {
    start();
    const QString a = touch(u"clips/a.mp4"_s);
    const QByteArray raw_name = QFile::encodeName(data(u"clips/"_s)) + "\xb6\xce.mp4";
    QFile made(data(u"clips/raw.mp4"_s));
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    ASSERT_EQ(::rename(QFile::encodeName(made.fileName()).constData(), raw_name.constData()), 0);
    const QString missing = data(u"clips/missing.mp4"_s);
    dialogs.files_answers = {{a, missing}};
    click(u"添加文件"_s);
    EXPECT_EQ(dialogs.take_shown(),
              (QStringList{u"files|添加视频文件|Video (*.mp4 *.mov *.mkv *.avi);;All (*)"_s,
                           u"warning|警告|以下 1 个输入未添加：\n文件不存在："_s + missing}));
    dialogs.folder_answers = {data(u"clips"_s)};
    click(u"添加文件夹"_s);
    ASSERT_EQ(app->inputs().entries().size(), 2);
    EXPECT_EQ(encode_file_name(app->inputs().entries()[1]), raw_name);
    EXPECT_EQ(list()->item(1)->text(), data(u"clips/\uFFFD\uFFFD.mp4"_s));
    ::unlink(raw_name.constData());
}

} // namespace
