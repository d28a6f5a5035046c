#include "app_fixture.h"

#include "gui/file_table_model.h"
#include "gui/file_table_view.h"
#include "gui/input_list_block.h"
#include "gui/main_view.h"
#include "timetext/dtparse.h"

#include "support/media_clips.h"
#include "support/test_support.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <map>
#include <mutex>

using namespace Qt::StringLiterals;
using namespace korvel;
using namespace korvel::test;

namespace {

// The window with a stand-in probe: every file is a video of the length its name is given, and
// each probe is counted.
class FileTable : public WindowTest {
protected:
    std::map<QString, double> lengths; // by file name
    std::mutex probed_lock;
    QHash<QString, int> probed; // by path

    void start_table(ChainMode mode = ChainMode::Chain) {
        write_file(state_path(), ACCEPTED_STATE);
        AppStartup startup = quiet_startup(state_dir.path(), font_dir.path());
        startup.probe = [this](const QString&, const QString& video) {
            const std::lock_guard lock(probed_lock);
            ++probed[video];
            ProbeInfo info;
            info.duration = lengths.at(QFileInfo(video).fileName());
            info.codec = u"h264"_s;
            info.width = 320;
            info.height = 240;
            return info;
        };
        app = std::make_unique<App>(&window, dialogs, startup);
        window.show();
        app->settings().var_mode.set(choice_label(mode));
        app->settings().var_start.set(u"2024-05-13 08:00:00"_s);
        app->settings().var_gap.set(u"00:00:00"_s);
    }
    // Adds files of these names and lengths and waits until the table has their starts.
    QStringList add(const std::vector<std::pair<QString, double>>& files) {
        QStringList paths;
        for (const auto& [name, seconds] : files) {
            {
                const std::lock_guard lock(probed_lock);
                lengths[name] = seconds;
            }
            paths << touch(u"clips/"_s + name);
        }
        EXPECT_TRUE(app->inputs().add(paths));
        settle();
        return paths;
    }
    void settle() {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return app->inputs().probes_pending() == 0 && !app->table().replan_pending(); },
            10000));
    }

    FileTableView* view() const { return window.findChild<FileTableView*>(); }
    InputListBlock* block() const { return window.findChild<InputListBlock*>(); }
    QModelIndex at(int row, FileColumn column) const {
        return view()->model()->index(row, static_cast<int>(column));
    }
    QString cell(int row, FileColumn column) const { return at(row, column).data().toString(); }
    QStringList column(FileColumn which) const {
        QStringList texts;
        for (int row = 0; row < view()->model()->rowCount(); ++row)
            texts << cell(row, which);
        return texts;
    }
    QStringList names() const {
        QStringList found;
        for (const QString& path : view()->entries())
            found << QFileInfo(path).fileName();
        return found;
    }
    void select(const QList<int>& rows) {
        view()->clearSelection();
        for (const int row : rows)
            view()->selectionModel()->select(
                at(row, FileColumn::File), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Opens the start cell's editor with a double click, types over its text and presses Enter.
    void type_start(int row, const QString& text) {
        const QModelIndex cell_at = at(row, FileColumn::Start);
        view()->scrollTo(cell_at);
        const QPoint centre = view()->visualRect(cell_at).center();
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        // The editor of an earlier edit may still wait for its deletion, hidden.
        QLineEdit* editor = nullptr;
        for (QLineEdit* open : view()->viewport()->findChildren<QLineEdit*>())
            if (open->isVisible())
                editor = open;
        ASSERT_NE(editor, nullptr) << "no editor on the start cell";
        editor->selectAll();
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Backspace);
        else
            QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
};

// Three clips chained from 08:00:00 without a gap: the table shows every clock before a run.
TEST_F(FileTable, FillsInFromTheReadingAndChainsTheStarts) {
    start_table();
    add({{u"a.mp4"_s, 10}, {u"b.mp4"_s, 20.5}, {u"c.mp4"_s, 30}});
    EXPECT_EQ(column(FileColumn::Duration),
              QStringList({u"00:00:10"_s, u"00:00:20.5"_s, u"00:00:30"_s}));
    EXPECT_EQ(column(FileColumn::Start),
              QStringList({u"2024-05-13 08:00:00"_s, u"2024-05-13 08:00:10"_s,
                           u"2024-05-13 08:00:30.500"_s}));
    EXPECT_EQ(column(FileColumn::End),
              QStringList({u"2024-05-13 08:00:10"_s, u"2024-05-13 08:00:30.500"_s,
                           u"2024-05-13 08:01:00.500"_s}));
    EXPECT_EQ(column(FileColumn::Source), QStringList(3, u"链式顺延"_s));
    EXPECT_EQ(column(FileColumn::Gap), QStringList({u""_s, u"00:00:00"_s, u"00:00:00"_s}));

    // A gap typed in the settings moves the starts a moment later.
    app->settings().var_gap.set(u"00:05:00"_s);
    EXPECT_TRUE(app->table().replan_pending());
    settle();
    EXPECT_EQ(column(FileColumn::Start),
              QStringList({u"2024-05-13 08:00:00"_s, u"2024-05-13 08:05:10"_s,
                           u"2024-05-13 08:10:30.500"_s}));
    EXPECT_EQ(column(FileColumn::Gap), QStringList({u""_s, u"00:05:00"_s, u"00:05:00"_s}));

    // A setting that does not read is said once, and no start is shown.
    app->settings().var_gap.set(u"5 min"_s);
    settle();
    EXPECT_EQ(block()->lbl_plan_problem->text(), u"间隔格式应为 HH:MM:SS"_s);
    EXPECT_EQ(column(FileColumn::Start), QStringList(3, QString()));
    app->settings().var_gap.set(u"00:00:00"_s);
    settle();
    EXPECT_EQ(block()->lbl_plan_problem->text(), QString());
    EXPECT_EQ(cell(2, FileColumn::Start), u"2024-05-13 08:00:30.500"_s);
}

// Real clips read as they are added: a phone's UTC creation_time becomes the wall time of the
// footage's zone (not the machine's), a camera's name gives its start, a text file named .mp4 is
// marked and has neither length nor a clock of its own but its modification time.
TEST_F(FileTable, RealClipsFillInTheirLengthsAndClocks) {
    start_accepted(startup_with_tools());
    app->settings().var_mode.set(choice_label(ChainMode::FileTime));
    app->settings().var_time_zone.set(u"Asia/Shanghai"_s);
    ASSERT_TRUE(QDir(data_dir.path()).mkpath(u"day"_s));
    const QString camera = data(u"day/VID_20240513_083000.mp4"_s);
    ASSERT_EQ(make_clip(camera, 2, true, false), u""_s);
    const QString phone = data(u"day/phone.mp4"_s);
    ASSERT_EQ(
        make_clip(phone, 1, true, true, {u"-metadata"_s, u"creation_time=2024-05-13T01:20:00Z"_s}),
        u""_s);
    const QString notes = data(u"day/notes.mp4"_s);
    write_file(notes, "shopping list\n");
    ASSERT_TRUE(app->inputs().add({camera, phone, notes}));
    settle();
    EXPECT_EQ(column(FileColumn::Duration), QStringList({u"00:00:02"_s, u"00:00:01"_s, u""_s}));
    EXPECT_EQ(column(FileColumn::Source),
              QStringList({u"文件名"_s, u"creation_time"_s, u"修改时间"_s}));
    EXPECT_EQ(cell(0, FileColumn::Start), u"2024-05-13 08:30:00"_s);
    EXPECT_EQ(cell(0, FileColumn::End), u"2024-05-13 08:30:02"_s);
    EXPECT_EQ(cell(1, FileColumn::Start), u"2024-05-13 09:20:00 +08:00"_s);
    EXPECT_EQ(cell(1, FileColumn::Gap), u"00:49:58"_s);
    EXPECT_EQ(at(2, FileColumn::File).data(Qt::ToolTipRole).toString(),
              u"不是可读的视频：notes.mp4"_s);
}

// A drone's clip whose creation_time is its local time and a Sony clip copied without its
// creation date, each with its camera's sidecar beside it (the Sony one named as a card read in
// lower case gives it): the table shows the sidecar's start and names it; a sidecar that does not
// read is named in the note of the start the file gives instead.
TEST_F(FileTable, ASidecarGivesTheStartOfItsClip) {
    start_accepted(startup_with_tools());
    app->settings().var_mode.set(choice_label(ChainMode::FileTime));
    app->settings().var_time_zone.set(u"Asia/Shanghai"_s);
    ASSERT_TRUE(QDir(data_dir.path()).mkpath(u"card"_s));
    const QString drone = data(u"card/DJI_0001.MP4"_s);
    ASSERT_EQ(
        make_clip(drone, 2, true, false, {u"-metadata"_s, u"creation_time=2024-05-13T08:30:00Z"_s}),
        u""_s);
    write_file(data(u"card/DJI_0001.SRT"_s),
               "1\r\n00:00:00,000 --> 00:00:00,100\r\n<font size=\"28\">FrameCnt: 1, "
               "DiffTime: 100ms\r\n2024-05-13 08:30:00.500\r\n</font>\r\n\r\n");
    const QString sony = data(u"card/c0002.mp4"_s);
    ASSERT_EQ(make_clip(sony, 1, true, false), u""_s);
    write_file(data(u"card/c0002m01.xml"_s),
               "<NonRealTimeMeta><CreationDate value=\"2024-05-13T08:40:00+08:00\"/>"
               "</NonRealTimeMeta>");
    const QString broken = data(u"card/DJI_0003.MP4"_s);
    ASSERT_EQ(make_clip(broken, 1, true, false,
                        {u"-metadata"_s, u"creation_time=2024-05-13T01:00:00Z"_s}),
              u""_s);
    write_file(data(u"card/DJI_0003.SRT"_s), "1\n00:00:00,000 --> 00:00:00,100\nF/2.8\n");
    ASSERT_TRUE(app->inputs().add({drone, sony, broken}));
    settle();
    EXPECT_EQ(column(FileColumn::Source),
              QStringList({u"伴随文件"_s, u"伴随文件"_s, u"creation_time"_s}));
    EXPECT_EQ(column(FileColumn::Start),
              QStringList({u"2024-05-13 08:30:00.500"_s, u"2024-05-13 08:40:00 +08:00"_s,
                           u"2024-05-13 09:00:00 +08:00"_s}));
    EXPECT_EQ(at(0, FileColumn::Source).data(Qt::ToolTipRole).toString(),
              u"取自伴随文件 DJI_0001.SRT"_s);
    EXPECT_EQ(at(2, FileColumn::Source).data(Qt::ToolTipRole).toString(),
              u"伴随文件 DJI_0003.SRT 未采用：第一条字幕里没有日期时间"_s);
}

// A clock that would run past 9999-12-31 is that row's problem: the others keep their clocks and
// nothing is said under the table.
TEST_F(FileTable, AClockPastTheCalendarMarksOnlyItsRow) {
    start_table(ChainMode::FixedStart);
    app->settings().var_start.set(u"9999-12-31 23:59:00"_s);
    add({{u"a.mp4"_s, 30}, {u"b.mp4"_s, 120}});
    EXPECT_EQ(block()->lbl_plan_problem->text(), QString());
    EXPECT_EQ(column(FileColumn::Start),
              QStringList({u"9999-12-31 23:59:00"_s, u"9999-12-31 23:59:00"_s}));
    EXPECT_EQ(column(FileColumn::End), QStringList({u"9999-12-31 23:59:30"_s, u"超出范围"_s}));
    EXPECT_EQ(at(1, FileColumn::End).data(Qt::ToolTipRole).toString(),
              u"结束时间超出可表示的范围（公元 1 年至 9999 年），无法加时间戳"_s);
    EXPECT_TRUE(at(1, FileColumn::End).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(at(0, FileColumn::End).data(Qt::ForegroundRole).isValid());
}

// One probe per file gives both its mark and its facts; files added again are not probed again.
TEST_F(FileTable, EachFileIsProbedOnceWhenAdded) {
    start_table();
    const QStringList paths = add({{u"a.mp4"_s, 1}, {u"b.mp4"_s, 2}});
    add({{u"c.mp4"_s, 3}});
    ASSERT_TRUE(app->inputs().add({paths[0], paths[1]})); // listed already: nothing new
    settle();
    app->inputs().sort_by_name();
    app->settings().var_mode.set(choice_label(ChainMode::FileTime));
    settle();
    const std::lock_guard lock(probed_lock);
    EXPECT_EQ(probed.size(), 3);
    for (auto count = probed.cbegin(); count != probed.cend(); ++count)
        EXPECT_EQ(count.value(), 1) << count.key().toStdString();
}

// A start typed for the middle file: its source is 手动 and the file after it chains on from it;
// a text that is no time is refused and the cell keeps its start; an emptied cell or the
// context menu takes the typed start away.
TEST_F(FileTable, ATypedStartIsTheFilesOwnAndTheChainFollowsIt) {
    start_table();
    add({{u"a.mp4"_s, 10}, {u"b.mp4"_s, 20}, {u"c.mp4"_s, 30}});
    type_start(1, u"2024-06-01 12:00:00"_s);
    EXPECT_EQ(column(FileColumn::Source), QStringList({u"链式顺延"_s, u"手动"_s, u"链式顺延"_s}));
    EXPECT_EQ(column(FileColumn::Start),
              QStringList(
                  {u"2024-05-13 08:00:00"_s, u"2024-06-01 12:00:00"_s, u"2024-06-01 12:00:20"_s}));
    ASSERT_EQ(app->inputs().manual_starts().size(), 3u);
    EXPECT_EQ(app->inputs().manual_starts()[1], dtparse(u"2024-06-01 12:00:00"_s));
    EXPECT_FALSE(app->inputs().manual_starts()[0].has_value());

    type_start(2, u"tomorrow at noon"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.shown.empty(); }, 2000));
    EXPECT_EQ(dialogs.take_shown(),
              QStringList({u"error|错误|开始时间格式不正确：tomorrow at noon"_s}));
    EXPECT_EQ(cell(2, FileColumn::Start), u"2024-06-01 12:00:20"_s);
    EXPECT_EQ(cell(2, FileColumn::Source), u"链式顺延"_s);

    // The typed start travels with its file.
    select({1});
    block()->btn_up->click();
    EXPECT_EQ(names(), QStringList({u"b.mp4"_s, u"a.mp4"_s, u"c.mp4"_s}));
    EXPECT_EQ(column(FileColumn::Source), QStringList({u"手动"_s, u"链式顺延"_s, u"链式顺延"_s}));
    EXPECT_EQ(cell(1, FileColumn::Start), u"2024-06-01 12:00:20"_s);

    type_start(0, QString());
    EXPECT_EQ(column(FileColumn::Source), QStringList(3, u"链式顺延"_s));
    EXPECT_EQ(cell(0, FileColumn::Start), u"2024-05-13 08:00:00"_s);

    type_start(2, u"2024-07-01 09:00:00"_s);
    EXPECT_EQ(cell(2, FileColumn::Source), u"手动"_s);
    QAction* clear = nullptr;
    for (QAction* action : view()->actions())
        if (action->text() == u"清除手动时间"_s)
            clear = action;
    ASSERT_NE(clear, nullptr);
    select({2});
    clear->trigger();
    EXPECT_EQ(cell(2, FileColumn::Source), u"链式顺延"_s);
    EXPECT_EQ(cell(2, FileColumn::Start), u"2024-05-13 08:00:30"_s);
    EXPECT_EQ(dialogs.take_shown(), QStringList());
}

// A typed start counts in the fixed mode too.
TEST_F(FileTable, EveryFileOfTheFixedModeStartsTogetherAndTheOverlapIsMarked) {
    start_table(ChainMode::FixedStart);
    add({{u"a.mp4"_s, 12}, {u"b.mp4"_s, 5}, {u"c.mp4"_s, 5}});
    EXPECT_EQ(column(FileColumn::Start), QStringList(3, u"2024-05-13 08:00:00"_s));
    EXPECT_EQ(column(FileColumn::Source), QStringList(3, u"固定起点"_s));
    EXPECT_EQ(column(FileColumn::Gap),
              QStringList({u""_s, u"重叠 00:00:12"_s, u"重叠 00:00:05"_s}));
    EXPECT_EQ(at(1, FileColumn::Gap).data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor(0xB00020));
    EXPECT_FALSE(at(0, FileColumn::Start).data(Qt::ForegroundRole).isValid());

    type_start(2, u"2024-05-13 08:00:30"_s);
    EXPECT_EQ(cell(2, FileColumn::Source), u"手动"_s);
    EXPECT_EQ(cell(2, FileColumn::Gap), u"00:00:25"_s);
    EXPECT_FALSE(at(2, FileColumn::Gap).data(Qt::ForegroundRole).isValid());
}

// The TXT list's times by position; the files past its end have none.
TEST_F(FileTable, AShortTxtListShowsWhichFilesHaveNoTime) {
    start_table(ChainMode::TxtList);
    add({{u"a.mp4"_s, 1}, {u"b.mp4"_s, 1}, {u"c.mp4"_s, 1}});
    EXPECT_EQ(block()->lbl_plan_problem->text(), u"已选择 TXT 模式，但未提供有效 TXT 文件。"_s);
    const QString txt = data(u"times.txt"_s);
    write_file(txt, "2024-01-02 03:04:05\n2024-01-02 05:00:00\n");
    app->settings().var_txt.set(txt);
    settle();
    EXPECT_EQ(block()->lbl_plan_problem->text(), QString());
    EXPECT_EQ(column(FileColumn::Start),
              QStringList({u"2024-01-02 03:04:05"_s, u"2024-01-02 05:00:00"_s, u"无"_s}));
    EXPECT_EQ(column(FileColumn::Source), QStringList({u"TXT"_s, u"TXT"_s, u"无"_s}));
    EXPECT_EQ(column(FileColumn::End),
              QStringList({u"2024-01-02 03:04:06"_s, u"2024-01-02 05:00:01"_s, u""_s}));
}

// Sorting reorders the list itself: by the files' own clocks, then by name again.
TEST_F(FileTable, SortsByStartAndByName) {
    start_table(ChainMode::FileTime);
    app->settings().var_time_zone.set(u"UTC"_s);
    add({{u"VID_20240513_093000.mp4"_s, 60},
         {u"clip10.mp4"_s, 5},
         {u"VID_20240513_083000.mp4"_s, 60},
         {u"clip9.mp4"_s, 5}});
    EXPECT_EQ(cell(0, FileColumn::Source), u"文件名"_s);
    EXPECT_EQ(cell(0, FileColumn::Start), u"2024-05-13 09:30:00"_s);
    type_start(1, u"2024-05-13 09:00:00"_s);
    type_start(3, u"2024-05-13 07:00:00"_s);
    block()->btn_sort_start->click();
    EXPECT_EQ(names(), QStringList({u"clip9.mp4"_s, u"VID_20240513_083000.mp4"_s, u"clip10.mp4"_s,
                                    u"VID_20240513_093000.mp4"_s}));
    EXPECT_EQ(app->inputs().entries(), view()->entries());
    EXPECT_EQ(column(FileColumn::Start),
              QStringList({u"2024-05-13 07:00:00"_s, u"2024-05-13 08:30:00"_s,
                           u"2024-05-13 09:00:00"_s, u"2024-05-13 09:30:00"_s}));
    EXPECT_EQ(column(FileColumn::Gap),
              QStringList({u""_s, u"01:29:55"_s, u"00:29:00"_s, u"00:29:55"_s}));
    block()->btn_sort_name->click();
    EXPECT_EQ(names(), QStringList({u"clip9.mp4"_s, u"clip10.mp4"_s, u"VID_20240513_083000.mp4"_s,
                                    u"VID_20240513_093000.mp4"_s}));
    EXPECT_EQ(app->inputs().entries(), view()->entries());
}

// Up and down move the selected rows as far as the ends allow; a drag puts rows between others;
// the selection follows its files.
TEST_F(FileTable, RowsMoveByButtonsAndByADrag) {
    start_table();
    add({{u"a.mp4"_s, 1}, {u"b.mp4"_s, 2}, {u"c.mp4"_s, 3}, {u"d.mp4"_s, 4}, {u"e.mp4"_s, 5}});
    select({0, 2});
    block()->btn_up->click();
    EXPECT_EQ(names(), QStringList({u"a.mp4"_s, u"c.mp4"_s, u"b.mp4"_s, u"d.mp4"_s, u"e.mp4"_s}));
    EXPECT_EQ(view()->selected_rows(), QList<int>({0, 1}));
    block()->btn_down->click();
    block()->btn_down->click();
    EXPECT_EQ(names(), QStringList({u"b.mp4"_s, u"d.mp4"_s, u"a.mp4"_s, u"c.mp4"_s, u"e.mp4"_s}));
    EXPECT_EQ(view()->selected_rows(), QList<int>({2, 3}));
    EXPECT_EQ(cell(2, FileColumn::Start), u"2024-05-13 08:00:06"_s)
        << "the chain follows the order";

    // e.mp4 dragged onto the upper half of the first row goes first.
    std::unique_ptr<QMimeData> dragged(view()->model()->mimeData({at(4, FileColumn::File)}));
    const QPoint target = view()->visualRect(at(0, FileColumn::File)).topLeft() + QPoint(4, 2);
    const Qt::DropActions actions = view()->model()->supportedDragActions();
    QDragEnterEvent enter(target, actions, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view()->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(target, actions, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view()->viewport(), &move);
    QDropEvent drop(target, actions, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view()->viewport(), &drop);
    ASSERT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "the drag's end removes nothing";
    EXPECT_EQ(names(), QStringList({u"e.mp4"_s, u"b.mp4"_s, u"d.mp4"_s, u"a.mp4"_s, u"c.mp4"_s}));
    EXPECT_EQ(app->inputs().entries(), view()->entries());
    EXPECT_EQ(cell(1, FileColumn::Start), u"2024-05-13 08:00:05"_s);
}

// The table fits the block: the file column takes the room the other columns leave.
TEST_F(FileTable, TheFileColumnStretchesAndALongNameHasItsTooltip) {
    start_table();
    window.resize(1366, 700);
    const QString long_name = QString(80, u'长') + u".mp4"_s;
    add({{long_name, 1}, {u"b.mp4"_s, 2}});
    QApplication::processEvents();
    int used = 0;
    for (int column = 0; column < FILE_COLUMN_COUNT; ++column)
        used += view()->columnWidth(column);
    EXPECT_LE(used, view()->viewport()->width() + 1);
    EXPECT_GT(view()->columnWidth(0), view()->columnWidth(static_cast<int>(FileColumn::Start)));
    EXPECT_EQ(at(0, FileColumn::File).data(Qt::ToolTipRole).toString(),
              data(u"clips/"_s + long_name));
}

} // namespace
