/*
 * Tests how videos get into the input list and out of it again, and how the output folder follows
 * them. Most tests drive the real window: scripted dialog answers, key presses, mouse clicks and
 * synthetic drops go in, and the results are read back from the table view, from the input model
 * behind `app->inputs()` and from the settings. Comparing view and model catches the two drifting
 * apart. One test does without the window and wires model, table and block together by hand. In
 * the window tests `start()`, or the variant with ffprobe, has to run before a helper looks up a
 * widget.
 */
#include "app_fixture.h"

#include "gui/file_table_model.h"
#include "gui/file_table_view.h"
#include "gui/input_list_block.h"
#include "gui/main_view.h"
#include "gui/output_block.h"
#include "input/file_names.h"

#include "support/media_clips.h"
#include "support/test_support.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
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
    // Looked up afresh on each call, so a test that builds the program a second time still gets
    // the list of the current window. The callers use the result unchecked, so the window must
    // have been built.
    FileTableView* list() const { return window.findChild<FileTableView*>(); }
    int rows() const { return list()->model()->rowCount(); }
    QModelIndex file_cell(int row) const { return list()->model()->index(row, 0); }
    QWidget* outdir_entry() const { return labelled(u"输出路径："_s); }
    // Reads the setting, not the entry. Tests that care about what is on screen compare this with
    // the shown text of `outdir_entry()`.
    QString outdir() const { return app->settings().var_outdir.text(); }

    // Drags the paths over the widget and drops them there; gives whether the drop was taken.
    bool drop(QWidget* target, const QStringList& paths) {
        // Both events below only point at this object. `sendEvent` returns after the target has
        // handled the event, so a local object lives long enough.
        QMimeData data;
        QList<QUrl> urls;
        // Each byte outside the unreserved ASCII set is percent-encoded except the slash, which
        // must stay a separator. A byte 0xB6 travels as %B6, so a name that is not valid UTF-8
        // survives the trip through the URL.
        for (const QString& path : paths) // as a file manager sends them: the names' bytes
            urls << QUrl::fromEncoded("file://" + encode_file_name(path).toPercentEncoding("/"));
        data.setUrls(urls);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // A widget that refuses the drag gets no drop event, as in a real drag. A false result can
        // therefore mean a refusal at either stage.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    }
    // The program with the ffmpeg and ffprobe found on the search path.
    void start_with_system_tools() {
        // Marking a file as unreadable depends on probing it, so the test stops early with a clear
        // cause if no ffprobe was found.
        start_accepted(startup_with_tools());
        ASSERT_FALSE(app->tools().ffprobe.isEmpty());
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
    // One inner list answers one opening of the dialog. The first names `a` twice and mixes in a
    // text file, the second is empty and stands for a cancelled dialog.
    dialogs.files_answers = {{a, notes, b, a}, {}};
    click(u"添加文件"_s);
    // The upper-case ending .MP4 counts as a video, the text file is left out and the second `a`
    // is dropped, while the order of the answer is kept.
    EXPECT_EQ(list()->entries(), QStringList({a, b}));
    EXPECT_EQ(app->inputs().entries(), list()->entries());
    EXPECT_EQ(outdir(), data(u"clips/clips_TS"_s));
    EXPECT_EQ(shown_text(labelled(u"输出路径："_s)), outdir());
    EXPECT_FALSE(QFileInfo::exists(outdir())) << "the folder is made when a run starts";
    // The text file given is named, not dropped in silence.
    EXPECT_EQ(
        dialogs.take_shown(),
        QStringList(
            {u"files|添加视频文件|Video (*.avi *.dv *.m2ts *.mkv *.mov *.mp4 *.mts);;All (*)"_s,
             u"warning|警告|以下 1 个输入未添加：\n"
             u"不是支持的视频文件（.avi .dv .m2ts .mkv .mov .mp4 .mts）："_s +
                 notes}));
    click(u"添加文件"_s); // cancelled
    EXPECT_EQ(rows(), 2);
}

TEST_F(InputList, AFolderAddsItsVideosOneLevelInNameOrderAndItsOutputFolderGoesBesideIt) {
    start();
    const QString clip10 = touch(u"more/clip10.mkv"_s);
    const QString clip2 = touch(u"more/clip2.avi"_s);
    touch(u"more/sub/deep.mp4"_s);
    touch(u"more/readme.txt"_s);
    // The expected order puts clip2 before clip10, so digits compare as numbers; plain character
    // order would put clip10 first. The file in `sub` lies one level too deep to be added.
    dialogs.folder_answers = {data(u"more"_s)};
    click(u"添加文件夹"_s);
    EXPECT_EQ(list()->entries(), QStringList({clip2, clip10}));
    // For a chosen folder the name is built on the folder itself, more to more_TS next to it. For
    // single files, as in the test above, it goes inside: clips/a.MP4 gives clips/clips_TS.
    EXPECT_EQ(outdir(), data(u"more_TS"_s));
    EXPECT_FALSE(QFileInfo::exists(outdir()));
    EXPECT_EQ(dialogs.take_shown(), QStringList({u"folder|添加视频文件夹|"_s}));
}

TEST_F(InputList, DropsOnTheListAddFilesAndFoldersAndAFileListedAlreadyIsNotAddedTwice) {
    start();
    const QString a = touch(u"d/a.mp4"_s);
    const QString c = touch(u"e/c.mkv"_s);
    // Files and folders are mixed in one drop. The first path decides the output folder, so
    // d/a.mp4 gives d/d_TS although a video from `e` is added too.
    ASSERT_TRUE(drop(list()->viewport(), {a, data(u"e"_s), a}));
    EXPECT_EQ(list()->entries(), QStringList({a, c}));
    EXPECT_EQ(outdir(), data(u"d/d_TS"_s));
    // The same file under another spelling. The drop is still accepted, but the path has to be
    // normalised before it is compared, or the list would hold the file twice.
    ASSERT_TRUE(drop(list()->viewport(), {data(u"d/../d/a.mp4"_s)}));
    EXPECT_EQ(list()->entries(), QStringList({a, c})) << "one file, two jobs writing one output";
    EXPECT_EQ(app->inputs().entries(), list()->entries());
}

TEST_F(InputList, ATextFileDroppedAloneAddsNothingYetSetsTheOutputFolder) {
    start();
    const QString notes = touch(u"docs/notes.txt"_s);
    // Acceptance says that the list took the drop, not that it gained a row. The folder of the
    // rejected file still yields docs/docs_TS.
    ASSERT_TRUE(drop(list()->viewport(), {notes}));
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(outdir(), data(u"docs/docs_TS"_s));
    EXPECT_TRUE(app->preview().redraw_debouncer().pending())
        << "an addition ends with on_any_change";
}

TEST_F(InputList, ATypedChosenOrDroppedOutputFolderStopsTheAutomaticOne) {
    start();
    touch(u"x/a.mp4"_s);
    touch(u"y/b.mp4"_s);
    const QString typed = data(u"exports"_s);
    QTest::keyClicks(outdir_entry(), typed);
    EXPECT_FALSE(app->inputs().outdir_auto());
    ASSERT_TRUE(drop(list()->viewport(), {data(u"x"_s)}));
    EXPECT_EQ(outdir(), typed) << "a typed folder is kept";
    EXPECT_EQ(shown_text(outdir_entry()), typed);
    EXPECT_FALSE(QFileInfo::exists(typed));
    // Emptied, the entry takes the automatic folder again.
    qobject_cast<QLineEdit*>(outdir_entry())->selectAll();
    QTest::keyClick(outdir_entry(), Qt::Key_Backspace);
    EXPECT_TRUE(app->inputs().outdir_auto());
    // The video in `x` is already listed from the first drop, so no row is gained here. The output
    // folder is worked out from the dropped path all the same.
    ASSERT_TRUE(drop(list()->viewport(), {data(u"x"_s)}));
    EXPECT_EQ(outdir(), data(u"x_TS"_s));

    const QString file = data(u"x/a.mp4"_s);
    // The result is not checked, since what matters is the setting. The folder in second place
    // must not be picked up in place of the file in first place.
    drop(outdir_entry(), {file, data(u"y"_s)});
    EXPECT_EQ(outdir(), data(u"x_TS"_s)) << "a file as the first item is no output folder";
    // With two folders the first one wins. A folder dropped on this entry is used as it is,
    // without the _TS ending that the automatic folder gets.
    ASSERT_TRUE(drop(outdir_entry(), {data(u"y"_s), data(u"x"_s)}));
    EXPECT_EQ(outdir(), data(u"y"_s));
    EXPECT_FALSE(app->inputs().outdir_auto());
    ASSERT_TRUE(drop(list()->viewport(), {data(u"y/b.mp4"_s)}));
    EXPECT_EQ(outdir(), data(u"y"_s));

    // The folder button is tried on a newly built program, so that the manual choice made by the
    // drop above cannot make the last checks pass.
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
    // A plain click selects row 0 and the Ctrl click adds row 2 to it. Deleting both leaves b and
    // d, which checks that a gap in the selection is handled.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list()->visualRect(file_cell(0)).center());
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list()->visualRect(file_cell(2)).center());
    QTest::keyClick(list(), Qt::Key_Delete);
    EXPECT_EQ(list()->entries(), QStringList({paths[1], paths[3]}));
    EXPECT_EQ(app->inputs().entries(), list()->entries());

    // Rows have moved up after the deletion: row 1 is now d, that is `paths[3]`, so removing it
    // leaves `paths[1]` alone.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list()->visualRect(file_cell(1)).center());
    ASSERT_EQ(list()->actions().size(), 2);
    QAction* remove = list()->actions()[0];
    EXPECT_EQ(remove->text(), u"移除所选"_s);
    // Under this policy Qt builds the context menu from the widget's own actions. Triggering the
    // action therefore does what the menu entry does, without opening a popup that would block the
    // test.
    EXPECT_EQ(list()->contextMenuPolicy(), Qt::ActionsContextMenu);
    remove->trigger();
    EXPECT_EQ(list()->entries(), QStringList({paths[1]}));

    click(u"清空"_s);
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(app->inputs().entries().isEmpty());
    EXPECT_EQ(outdir(), folder) << "clearing keeps the output folder";
}

TEST_F(InputList, FilesThatAreNoReadableVideosAreMarkedAsTheyAreAdded) {
    start_with_system_tools();
    ASSERT_TRUE(QDir(data_dir.path()).mkpath(u"mixed"_s));
    const QString clip = data(u"mixed/clip.mp4"_s);
    ASSERT_EQ(make_clip(clip, 0.5, true, true), u""_s);
    const QString song = data(u"mixed/song.mp4"_s);
    // Differs from the readable clip in one flag alone. Together with a text under a video's name
    // and a file of zero bytes this makes three kinds of unreadable input.
    ASSERT_EQ(make_clip(song, 0.5, false, true), u""_s);
    const QString notes = data(u"mixed/notes.mp4"_s);
    write_file(notes, "shopping list\nmilk\n");
    const QString empty = data(u"mixed/empty.mkv"_s);
    write_file(empty, "");
    dialogs.files_answers = {{clip, notes, song, empty}};
    click(u"添加文件"_s);
    // The file ending alone decides whether a file is listed; its content is judged later and only
    // adds a mark. All four are therefore present at once.
    ASSERT_EQ(list()->entries(), QStringList({clip, notes, song, empty}));
    // Probing finishes after the click has returned. The wait keeps the event loop running so that
    // results can arrive, and gives up after 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->inputs().probes_pending() == 0; }, 20000));
    // The expected order is that of the list, whichever probe happens to finish first.
    EXPECT_EQ(app->inputs().unreadable_entries(), QStringList({notes, song, empty}));
    EXPECT_FALSE(app->inputs().unreadable(clip));
    const std::vector<std::pair<QString, QString>> marks{{clip, u""_s},
                                                         {notes, u"不是可读的视频：notes.mp4"_s},
                                                         {song, u"不是可读的视频：song.mp4"_s},
                                                         {empty, u"不是可读的视频：empty.mkv"_s}};
    for (int row = 0; row < 4; ++row) {
        const QModelIndex cell = file_cell(row);
        EXPECT_EQ(cell.data().toString(), marks[row].first) << "the entry's text stays its path";
        // A readable file's tip is its whole path, for a name too long for the column.
        EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(),
                  marks[row].second.isEmpty() ? marks[row].first : marks[row].second);
        EXPECT_EQ(cell.data(Qt::DecorationRole).isValid(), !marks[row].second.isEmpty()) << row;
    }
    // Only a readable video has a length.
    EXPECT_EQ(list()->model()->index(0, 1).data().toString(), u"00:00:00.5"_s);
    EXPECT_TRUE(dialogs.take_shown().filter(u"不是可读"_s).isEmpty()) << "a mark, no box";

    // A removed entry loses its mark; the list marks a file added again anew.
    app->inputs().remove_rows({1});
    EXPECT_EQ(app->inputs().unreadable_entries(), QStringList({song, empty}));
    app->inputs().clear();
    EXPECT_TRUE(app->inputs().unreadable_entries().isEmpty());
    ASSERT_TRUE(drop(list()->viewport(), {notes}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->inputs().probes_pending() == 0; }, 20000));
    EXPECT_EQ(app->inputs().unreadable_entries(), QStringList({notes}));
    EXPECT_EQ(file_cell(0).data(Qt::ToolTipRole).toString(), u"不是可读的视频：notes.mp4"_s);

    // A clip whose name is not UTF-8 (a GBK name) is read as the run reads it.
    const QByteArray raw_name = QFile::encodeName(data(u"mixed/"_s)) + "\xb6\xce.mp4";
    // The byte 0xB6 cannot begin a UTF-8 character, so the name is invalid as UTF-8. Renaming the
    // readable clip keeps its content, so a mark could only come from mishandling the name.
    ASSERT_EQ(::rename(QFile::encodeName(clip).constData(), raw_name.constData()), 0);
    app->inputs().clear();
    dialogs.files_answers = {{decode_file_name(raw_name)}};
    click(u"添加文件"_s);
    ASSERT_EQ(app->inputs().entries().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->inputs().probes_pending() == 0; }, 20000));
    EXPECT_TRUE(app->inputs().unreadable_entries().isEmpty());
    ::unlink(raw_name.constData());
}

// The model alone: the table follows it row for row.
TEST(InputListModel, RemovesTheRowsItHasFromTheLastToTheFirstAndTheTableFollows) {
    // Checks the signal and the row bookkeeping without a window. The objects below are declared
    // in order of dependence, since locals are destroyed in reverse and the table's callback
    // refers to `settings`.
    QTemporaryDir dir;
    QStringList paths;
    for (const QString& name : {u"a.mp4"_s, u"b.mp4"_s, u"c.mp4"_s, u"d.mp4"_s}) {
        paths << QDir::toNativeSeparators(dir.filePath(name));
        write_file(paths.back(), "x");
    }
    Settings settings;
    InputListModel model(settings.var_outdir);
    FileTableModel table(model, [&settings] { return settings.snapshot(); });
    InputListBlock block;
    block.follow(table);
    QList<QList<int>> removed;
    QObject::connect(&model, &InputListModel::rows_removed,
                     [&](const QList<int>& rows) { removed << rows; });
    ASSERT_TRUE(model.add(paths));
    EXPECT_EQ(block.table_files->entries(), paths);

    // Rows 7 and -1 do not exist and the second 2 is a repeat, which leaves {2, 0}. Going from the
    // last row down matters: with row 0 taken first, d would slide into row 2 and be removed in
    // place of c.
    model.remove_rows({0, 7, 2, -1, 2});
    EXPECT_EQ(model.entries(), QStringList({paths[1], paths[3]}));
    EXPECT_EQ(block.table_files->entries(), model.entries());
    EXPECT_EQ(removed, QList<QList<int>>({{2, 0}}));
    // Two rows are left, so row 5 is out of range. The signal must stay silent, as listeners would
    // otherwise react to a change that did not happen.
    model.remove_rows({5});
    EXPECT_EQ(removed.size(), 1) << "nothing to remove, nothing said";

    model.clear();
    EXPECT_TRUE(model.entries().isEmpty());
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_TRUE(model.outdir_auto());
}

// Inputs that are not added are named in one warning; a name that is not UTF-8 is added and
// shown readably (GBK here).
TEST_F(InputList, InputsLeftOutAreNamedAndRawNamesAreKept) {
    start();
    const QString a = touch(u"clips/a.mp4"_s);
    const QByteArray raw_name = QFile::encodeName(data(u"clips/"_s)) + "\xb6\xce.mp4";
    QFile made(data(u"clips/raw.mp4"_s));
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    // The file is made under a plain name and then renamed through the C call, which takes the raw
    // bytes without any conversion from a QString.
    ASSERT_EQ(::rename(QFile::encodeName(made.fileName()).constData(), raw_name.constData()), 0);
    const QString missing = data(u"clips/missing.mp4"_s);
    dialogs.files_answers = {{a, missing}};
    click(u"添加文件"_s);
    EXPECT_EQ(
        dialogs.take_shown(),
        (QStringList{
            u"files|添加视频文件|Video (*.avi *.dv *.m2ts *.mkv *.mov *.mp4 *.mts);;All (*)"_s,
            u"warning|警告|以下 1 个输入未添加：\n文件不存在："_s + missing}));
    dialogs.folder_answers = {data(u"clips"_s)};
    click(u"添加文件夹"_s);
    // `a` is in the list from the first click, so the folder adds just the file with the raw name,
    // at index 1.
    ASSERT_EQ(app->inputs().entries().size(), 2);
    EXPECT_EQ(encode_file_name(app->inputs().entries()[1]), raw_name);
    // The model's entry turns back into the exact bytes on disk, while the view gives the readable
    // form. Using the view's text to open the file would look for another name.
    EXPECT_EQ(list()->entries().value(1), data(u"clips/段.mp4"_s));
    // Dropped, it keeps its bytes too.
    app->inputs().clear();
    ASSERT_TRUE(drop(list()->viewport(), {decode_file_name(raw_name)}));
    ASSERT_EQ(app->inputs().entries().size(), 1);
    EXPECT_EQ(encode_file_name(app->inputs().entries()[0]), raw_name);
    ::unlink(raw_name.constData());
}

} // namespace
