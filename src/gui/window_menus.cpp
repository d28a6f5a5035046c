/*
 * Fills the main window's menu bar with commands that mostly click buttons elsewhere in the
 * window, so menu and button share one path. The enabled state of such a command follows its
 * button through an event filter, while the remove command follows the table's selection. The
 * separator kept in settings_end_ is the anchor for settings commands added later. The help dialog
 * takes its list of keys from the menus each time it is built anew.
 */
#include "gui/window_menus.h"

#include "gui/compliance_notice.h"
#include "gui/dialogs.h"
#include "gui/file_table_view.h"
#include "gui/help_dialog.h"
#include "gui/input_list_block.h"
#include "gui/lower_blocks.h"
#include "gui/output_block.h"
#include "media/tool_setup.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// Keeps an action enabled exactly while a widget is.
class EnabledMirror : public QObject {
public:
    // The action owns the mirror, which therefore goes when the action does. The state is copied
    // once here because the filter hears only of later changes.
    EnabledMirror(QAction* action, QWidget* source) : QObject(action), action_(action) {
        action->setEnabled(source->isEnabled());
        source->installEventFilter(this);
    }

protected:
    // Qt also sends EnabledChange to a child when its parent is disabled or enabled, so the action
    // follows a whole block being switched off. The event is passed on and still reaches the
    // widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange)
            action_->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
        return QObject::eventFilter(watched, event);
    }

private:
    QAction* action_;
};

// A command that clicks its button: the same code runs, and only while the button may be
// clicked.
QAction* button_action(QMenu* menu, const QString& text, QAbstractButton* button,
                       const QList<QKeySequence>& keys) {
    QAction* action = menu->addAction(text);
    action->setShortcuts(keys);
    new EnabledMirror(action, button);
    // The button is the connection's context, so the connection ends when the button is destroyed.
    QObject::connect(action, &QAction::triggered, button, [button] { button->click(); });
    return action;
}

} // namespace

// 文件 is built first because add_settings_action needs that menu and its settings_end_ separator.
WindowMenus::WindowMenus(const MenuParts& parts, Dialogs& dialogs)
    : parts_(parts), dialogs_(dialogs) {
    build_file_menu();
    build_help_menu();
    auto* reset = new QAction(u"恢复默认设置"_s, this);
    connect(reset, &QAction::triggered, this, &WindowMenus::restore_defaults_requested);
    add_settings_action(reset);
}

// The guarded pointers turn null if the window has already destroyed these objects, and deleting
// null does nothing. Deleting 文件 leaves the table's remove action alive, since the menu only shows
// it.
WindowMenus::~WindowMenus() {
    delete help_dialog_.data();
    delete file_.data();
    delete help_.data();
}

void WindowMenus::build_file_menu() {
    file_ = parts_.window->menuBar()->addMenu(u"文件(&F)"_s);
    InputListBlock* inputs = parts_.inputs;
    button_action(file_, u"添加文件…"_s, inputs->btn_add_files, {Qt::CTRL | Qt::Key_O});
    button_action(file_, u"添加文件夹…"_s, inputs->btn_add_folder,
                  {Qt::CTRL | Qt::SHIFT | Qt::Key_O});

    // The table's own command, so that the key acts only where the rows are: while a text
    // field has the focus, Delete stays that field's.
    FileTableView* table = inputs->table_files;
    QAction* remove = table->act_remove_selected;
    remove->setShortcut(Qt::Key_Delete);
    remove->setShortcutContext(Qt::WidgetShortcut);
    file_->addAction(remove);
    auto follow_selection = [table, remove] {
        remove->setEnabled(table->selectionModel() && table->selectionModel()->hasSelection());
    };
    follow_selection();
    // A model reset clears the selection without selectionChanged, so the model's own signals are
    // watched too. The connections go to the objects the table holds now, so it needs its model
    // before this runs.
    if (QItemSelectionModel* selection = table->selectionModel())
        connect(selection, &QItemSelectionModel::selectionChanged, remove, follow_selection);
    if (QAbstractItemModel* model = table->model()) {
        connect(model, &QAbstractItemModel::rowsRemoved, remove, follow_selection);
        connect(model, &QAbstractItemModel::modelReset, remove, follow_selection);
    }
    file_->addSeparator();

    // Ctrl+Enter is the keypad's Enter; the main keyboard's is Return.
    button_action(file_, u"开始处理"_s, parts_.run->btn_run,
                  {Qt::CTRL | Qt::Key_Enter, Qt::CTRL | Qt::Key_Return});
    QAction* cancel = file_->addAction(u"取消处理"_s);
    cancel->setShortcut(Qt::Key_Escape);
    // Not made with button_action, because the question has to come before the click.
    new EnabledMirror(cancel, parts_.run->btn_cancel);
    connect(cancel, &QAction::triggered, this, [this] { ask_cancel(); });
    file_->addSeparator();
    button_action(file_, u"预览"_s, parts_.output->btn_open_preview, {Qt::CTRL | Qt::Key_P});
    settings_end_ = file_->addSeparator();
    QAction* quit = file_->addAction(u"退出"_s);
    quit->setShortcut(Qt::CTRL | Qt::Key_Q);
    quit->setMenuRole(QAction::QuitRole);
    // Closing asks first during a run, as the close box does.
    connect(quit, &QAction::triggered, parts_.window, &QWidget::close);
}

void WindowMenus::build_help_menu() {
    help_ = parts_.window->menuBar()->addMenu(u"帮助(&H)"_s);
    QAction* help = help_->addAction(u"使用说明"_s);
    help->setShortcut(Qt::Key_F1);
    connect(help, &QAction::triggered, this, [this] { show_help(); });
    QAction* notice = help_->addAction(u"合规与使用声明"_s);
    connect(notice, &QAction::triggered, parts_.notice,
            [this] { parts_.notice->show_compliance_dialog(); });
    help_->addSeparator();
    QAction* about = help_->addAction(u"关于"_s);
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, [this] { show_about(); });
}

// Commands stand in the order they were added, between two separators: the first call makes the
// upper one, and settings_end_ is the lower. The menu does not take ownership of the action.
void WindowMenus::add_settings_action(QAction* action) {
    if (!settings_start_)
        settings_start_ = file_->insertSeparator(settings_end_);
    file_->insertAction(settings_end_, action);
}

void WindowMenus::ask_cancel() {
    if (!dialogs_.ask_yes_no(parts_.window, u"确认"_s, u"确定要取消处理吗？"_s))
        return;
    // The run may have ended while the question was open: the button knows.
    parts_.run->btn_cancel->click();
}

void WindowMenus::show_help() {
    if (help_dialog_ && help_dialog_->isVisible()) {
        help_dialog_->raise();
        help_dialog_->activateWindow();
        return;
    }
    // A closed dialog is deleted only once control is back in the event loop, so a hidden one may
    // still be here.
    delete help_dialog_.data();
    QList<CommandKey> keys;
    // Separators have no shortcut and drop out. shortcut() gives the first of several keys, so
    // 开始处理 is listed with Ctrl+Enter and not with Ctrl+Return.
    for (const QMenu* menu : {file_.data(), help_.data()})
        for (const QAction* action : menu->actions())
            if (!action->shortcut().isEmpty())
                keys.push_back({action->text(), action->shortcut()});
    auto* dialog = new HelpDialog(parts_.window, keys);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    help_dialog_ = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void WindowMenus::show_about() {
    dialogs_.info(parts_.window, u"关于"_s,
                  QString::fromUtf16(WINDOW_TITLE) + u"\n版本 "_s + QStringLiteral(KORVEL_VERSION) +
                      u"\n\n为一批视频加上走动的日期时间：写出 ASS 字幕，由 FFmpeg 封装为软字幕"
                      u"或烧录进画面。\n\n使用的开源组件：Qt、FFmpeg、libass、FreeType、"
                      u"HarfBuzz、fontconfig、ICU、nlohmann/json。"_s);
}

} // namespace korvel
