/*
 * Drives the program's main window as a person would, with keys, clicks and menu commands, and
 * checks the menus, the table's rows, the windows opened and the state of a run. The tests share a
 * fixture that starts the program, makes its window active and sends keys to whichever widget has
 * the focus, so a key test must activate the window before it presses anything. Questions,
 * choosers and messages are recorded in `dialogs` instead of needing an answer by hand: a test
 * sets the replies beforehand, and `take_shown()` hands over what has gathered and empties the
 * record for the next check.
 */
#include "app_fixture.h"

#include "batch/batch_fixture.h"
#include "gui/file_table_model.h"
#include "gui/file_table_view.h"
#include "gui/help_dialog.h"
#include "gui/lower_blocks.h"
#include "gui/window_menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTextBrowser>

using namespace Qt::StringLiterals;

namespace korvel::test {
namespace {

class Menus : public WindowTest {
protected:
    // Holds the long clip and the output folder of the run; the directory and its contents go when
    // the fixture is destroyed.
    QTemporaryDir work;

    void start_active() {
        start();
        activate();
    }
    // The program with the ffmpeg and ffprobe found on the search path.
    void start_with_tools() {
        start_accepted(startup_with_tools());
        activate();
    }
    // Needed again whenever another window, such as the help or the preview, may have come to the
    // front. A failed wait is recorded but leaves only this helper, so the calling test goes on.
    void activate() {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // A key pressed where the keyboard's focus is, as a person presses it.
    void press(QKeyCombination key) {
        // With no focused widget the key goes to the window itself, so the menu shortcuts can
        // still be tried.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
    }

    // The menu's commands as "text|key", separators as "-".
    static QStringList entries(const QMenu* menu) {
        // Only an action's first shortcut is listed, so a second key needs a check of its own. An
        // action without a key ends in a bare "|", as in "关于|".
        QStringList lines;
        for (const QAction* action : menu->actions())
            lines << (action->isSeparator()
                          ? u"-"_s
                          : action->text() + u'|' + action->shortcut().toString());
        return lines;
    }
    // Finds a command by its exact text, the file menu before the help menu. A missing text is
    // reported with ADD_FAILURE because the ASSERT macros can't be used in a function that returns
    // a value; the result is then null.
    QAction* command(const QString& text) const {
        for (QMenu* menu : {app->menus().file_menu(), app->menus().help_menu()})
            for (QAction* action : menu->actions())
                if (action->text() == text)
                    return action;
        ADD_FAILURE() << "no command " << text.toStdString();
        return nullptr;
    }
    FileTableView* table() const { return window.findChild<FileTableView*>(); }
    int rows() const { return table()->model()->rowCount(); }
    void click_row(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The click goes to the viewport because visualRect() gives the cell in the viewport's
        // coordinates, not the table's.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, modifiers,
                          table()->visualRect(table()->model()->index(row, 0)).center());
    }
};

TEST_F(Menus, TheMenuBarHoldsFileAndHelpWithTheKeysBesideTheCommands) {
    start();
    QStringList titles;
    for (const QAction* action : window.menuBar()->actions())
        titles << action->text();
    EXPECT_EQ(titles, QStringList({u"文件(&F)"_s, u"帮助(&H)"_s}));
    EXPECT_EQ(
        entries(app->menus().file_menu()),
        QStringList({u"添加文件…|Ctrl+O"_s, u"添加文件夹…|Ctrl+Shift+O"_s, u"移除所选|Del"_s,
                     u"-"_s, u"开始处理|Ctrl+Enter"_s, u"取消处理|Esc"_s, u"-"_s, u"预览|Ctrl+P"_s,
                     u"-"_s, u"恢复默认设置|"_s, u"-"_s, u"退出|Ctrl+Q"_s}));
    EXPECT_EQ(entries(app->menus().help_menu()),
              QStringList({u"使用说明|F1"_s, u"合规与使用声明|"_s, u"-"_s, u"关于|"_s}));
    // The main keyboard's Enter is Return: both start.
    EXPECT_EQ(command(u"开始处理"_s)->shortcuts().value(1),
              QKeySequence(Qt::CTRL | Qt::Key_Return));
}

// A command about the settings joins the group above 退出, after the reset that is there.
TEST_F(Menus, ASettingsCommandJoinsTheFileMenuInAGroupAboveQuit) {
    start();
    auto* other = new QAction(u"其他设置"_s, &window);
    app->menus().add_settings_action(other);
    // Entries 0 to 6 are the two add commands, the removal, a separator, start, cancel and another
    // separator, so the tail begins at 预览.
    QStringList tail = entries(app->menus().file_menu()).mid(7);
    EXPECT_EQ(tail, QStringList({u"预览|Ctrl+P"_s, u"-"_s, u"恢复默认设置|"_s, u"其他设置|"_s,
                                 u"-"_s, u"退出|Ctrl+Q"_s}));
    // Answering no leaves the question as the only thing recorded.
    dialogs.yes = false;
    command(u"恢复默认设置"_s)->trigger();
    EXPECT_EQ(
        dialogs.take_shown(),
        QStringList{u"ask|恢复默认设置|将所有设置恢复为默认值，已添加的文件保持不变。确定吗？"_s});
}

struct KeyCase {
    const char* what;
    QKeyCombination key;
    const char* shown; // the chooser or box the key opens, as "kind|title|text"
    // Lets GoogleTest name a failing case by its description instead of dumping the struct's
    // bytes.
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }
};

class MenuKeys : public Menus, public testing::WithParamInterface<KeyCase> {};

// Each key does what its button does: the same chooser or the same refusal.
TEST_P(MenuKeys, OpenWhatTheirButtonOpens) {
    start_active();
    press(GetParam().key);
    EXPECT_EQ(dialogs.take_shown(), QStringList{QString::fromUtf8(GetParam().shown)});
}

// Both start keys expect the refusal because the list is empty in this test. The folder chooser
// has no filter, hence the empty part after its last "|".
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKeys,
    testing::Values(
        KeyCase{"add files", Qt::CTRL | Qt::Key_O,
                "files|添加视频文件|Video (*.avi *.dv *.m2ts *.mkv *.mov *.mp4 *.mts);;All (*)"},
        KeyCase{"add folder", Qt::CTRL | Qt::SHIFT | Qt::Key_O, "folder|添加视频文件夹|"},
        KeyCase{"start by Return", Qt::CTRL | Qt::Key_Return,
                "error|错误|请先添加要处理的视频文件。"},
        KeyCase{"start by the keypad's Enter", Qt::CTRL | Qt::Key_Enter,
                "error|错误|请先添加要处理的视频文件。"}));

TEST_F(Menus, TheChosenFilesAndFolderJoinTheList) {
    start_active();
    // The folder has to exist before a file can be made in it.
    QDir(data_dir.path()).mkpath(u"folder"_s);
    const QString in_folder = touch(u"folder/c.mp4"_s);
    // The answers are queued before the keys are pressed, since each chooser takes its reply as it
    // opens.
    dialogs.files_answers.push_back({touch(u"a.mp4"_s), touch(u"b.mp4"_s)});
    dialogs.folder_answers.push_back(data(u"folder"_s));
    press(Qt::CTRL | Qt::Key_O);
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_O);
    EXPECT_EQ(table()->entries(), QStringList({data(u"a.mp4"_s), data(u"b.mp4"_s), in_folder}));
}

TEST_F(Menus, CtrlPOpensThePreview) {
    start_active();
    // The preview window must not exist yet, or the check after the key would prove nothing.
    ASSERT_EQ(app->preview().preview_window(), nullptr);
    press(Qt::CTRL | Qt::Key_P);
    ASSERT_NE(app->preview().preview_window(), nullptr);
    EXPECT_TRUE(app->preview().preview_window()->isVisible());
}

TEST_F(Menus, F1OpensOneHelpWithTheStepsAndTheKeys) {
    start_active();
    ASSERT_EQ(app->menus().help_dialog(), nullptr);
    press(Qt::Key_F1);
    HelpDialog* help = app->menus().help_dialog();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), u"使用说明"_s);
    EXPECT_EQ(help->windowModality(), Qt::NonModal) << "the window stays usable";
    const QString text = help->text->toPlainText();
    // In the plain text a command and its key stand on successive lines, which ties each key to
    // its own command.
    for (const QString& part : {u"使用步骤"_s, u"添加文件夹"_s, u"出错后继续"_s, u"快捷键"_s,
                                u"添加文件…\nCtrl+O"_s, u"取消处理\nEsc"_s, u"使用说明\nF1"_s})
        EXPECT_TRUE(text.contains(part)) << part.toStdString();
    EXPECT_TRUE(dialogs.take_shown().isEmpty());

    activate();
    press(Qt::Key_F1);
    EXPECT_EQ(app->menus().help_dialog(), help) << "the open one comes to the front";
    QTest::mouseClick(help->btn_close, Qt::LeftButton);
    // The accessor may turn null only after the event loop has run, so the check waits up to a
    // second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->menus().help_dialog() == nullptr; }, 1000));
}

TEST_F(Menus, AboutNamesTheProgramAndItsVersion) {
    start();
    command(u"关于"_s)->trigger();
    const QStringList shown = dialogs.take_shown();
    ASSERT_EQ(shown.size(), 1);
    // Only the beginning is compared, so text may follow the version.
    EXPECT_TRUE(shown[0].startsWith(u"info|关于|Korvel视频时间戳添加工具-批量版\n版本 "_s +
                                    QStringLiteral(KORVEL_VERSION)))
        << shown[0].toStdString();
}

TEST_F(Menus, CtrlQClosesTheWindow) {
    start_active();
    press(Qt::CTRL | Qt::Key_Q);
    EXPECT_FALSE(window.isVisible());
}

// Delete removes the selected rows while the table has the focus, never a character typed
// elsewhere; the menu's command acts on the selection and is there only while rows are selected.
TEST_F(Menus, DeleteRemovesTheSelectedRowsOnlyFromTheTable) {
    start_active();
    const QStringList paths{touch(u"a.mp4"_s), touch(u"b.mkv"_s), touch(u"c.mov"_s)};
    ASSERT_TRUE(app->inputs().add(paths));
    QAction* remove = command(u"移除所选"_s);
    EXPECT_FALSE(remove->isEnabled()) << "nothing selected";
    click_row(0);
    // Ctrl adds row 2 to the selection and leaves row 1 out, so the removal is tried on rows that
    // aren't adjacent.
    click_row(2, Qt::ControlModifier);
    EXPECT_TRUE(remove->isEnabled());

    auto* field = labelled<QLineEdit>(u"自定义文字："_s);
    field->setFocus();
    field->setText(u"ab"_s);
    // setText() leaves the cursor at the end, where Delete would remove nothing; from position 0
    // it turns "ab" into "b".
    field->setCursorPosition(0);
    press(Qt::Key_Delete);
    EXPECT_EQ(field->text(), u"b"_s) << "the key stays the field's";
    EXPECT_EQ(rows(), 3);

    table()->setFocus();
    press(Qt::Key_Delete);
    EXPECT_EQ(table()->entries(), QStringList{paths[1]});
    EXPECT_FALSE(remove->isEnabled()) << "the selected rows are gone";

    click_row(0);
    // The focus is moved off the table on purpose: the triggered command must still remove the
    // selected row.
    field->setFocus();
    remove->trigger(); // from the menu
    EXPECT_EQ(rows(), 0);
}

// Start and cancel are there while their buttons are; Esc asks before it cancels a run.
TEST_F(Menus, EscDuringARunAsksAndCancelsOnlyOnYes) {
    start_with_tools();
    app->settings().var_output_mode.set(choice_label(OutputMode::BurnIn));
    const QString long_one = work.filePath(u"long.mp4"_s);
    // The clip must take long enough to process that the run is still going through all the checks
    // before the final yes.
    ASSERT_EQ(make_slow_clip(long_one, 60), QString());
    ASSERT_TRUE(app->inputs().add({long_one}));
    // Adding opens the preview in front; the keys are the main window's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->preview().preview_window() != nullptr; }));
    activate();
    app->settings().var_outdir.set(work.filePath(u"out"_s));
    app->settings().var_start.set(u"2024-05-13 08:00:00"_s);
    QAction* start_run = command(u"开始处理"_s);
    QAction* cancel = command(u"取消处理"_s);
    EXPECT_TRUE(start_run->isEnabled());
    EXPECT_FALSE(cancel->isEnabled());
    press(Qt::Key_Escape);
    EXPECT_TRUE(dialogs.take_shown().isEmpty()) << "no run, no question";

    // A run asked for while the file is read starts once it is read.
    ASSERT_TRUE(wait_for([&] { return app->inputs().probes_pending() == 0; }));
    press(Qt::CTRL | Qt::Key_Return);
    ASSERT_TRUE(app->run().busy());
    EXPECT_FALSE(start_run->isEnabled());
    EXPECT_TRUE(cancel->isEnabled());
    // The start command is disabled by now, so the key must bring up neither a message nor a
    // question.
    press(Qt::CTRL | Qt::Key_Return);
    EXPECT_TRUE(dialogs.take_shown().isEmpty()) << "no second run";
    // The file's row shows it under way past its start ("处理中 12%").
    ASSERT_TRUE(wait_for([&] {
        const FileTableView* table = window.findChild<FileTableView*>();
        const QString state =
            table->model()->index(0, static_cast<int>(FileColumn::State)).data().toString();
        return state.startsWith(u"处理中 "_s) && state != u"处理中 0%"_s;
    }));

    // This no answers both questions below, the one for Esc and the differently worded one for
    // quitting.
    dialogs.yes = false;
    press(Qt::Key_Escape);
    EXPECT_EQ(dialogs.take_shown(), QStringList{u"ask|确认|确定要取消处理吗？"_s});
    press(Qt::CTRL | Qt::Key_Q);
    EXPECT_EQ(dialogs.take_shown(), QStringList{u"ask|确认|正在处理视频，确定要停止并退出吗？"_s});
    EXPECT_TRUE(window.isVisible());
    // Gives a cancellation started by mistake time to take effect before the run is checked.
    QTest::qWait(300);
    EXPECT_TRUE(app->run().busy()) << "a no goes on";

    dialogs.yes = true;
    press(Qt::Key_Escape);
    // The question is recorded first and the notice follows once the run has stopped; taking the
    // record at one entry would miss the notice.
    ASSERT_TRUE(wait_for([&] { return dialogs.shown.size() > 1; }));
    EXPECT_EQ(dialogs.take_shown(),
              QStringList({u"ask|确认|确定要取消处理吗？"_s, u"info|已取消|处理已被用户取消。"_s}));
    EXPECT_FALSE(app->run().busy());
    EXPECT_TRUE(start_run->isEnabled());
    EXPECT_FALSE(cancel->isEnabled());
}

} // namespace
} // namespace korvel::test
