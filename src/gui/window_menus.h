#pragma once

#include "gui/help_dialog.h"

#include <QMenu>
#include <QObject>
#include <QPointer>

class QAction;
class QMainWindow;

namespace korvel {

class ComplianceNotice;
class Dialogs;
class InputListBlock;
class OutputBlock;
class RunBlock;

// The window's blocks whose commands the menus give.
struct MenuParts {
    QMainWindow* window = nullptr;
    InputListBlock* inputs = nullptr;
    OutputBlock* output = nullptr;
    RunBlock* run = nullptr;
    ComplianceNotice* notice = nullptr;
};

// The menu bar: 文件 with the list's and the run's commands, each doing what its button does and
// enabled while that button is, "恢复默认设置", and 帮助 with the help, the notice and the
// program's facts. The keys are shown beside the commands.
class WindowMenus : public QObject {
    Q_OBJECT
public:
    WindowMenus(const MenuParts& parts, Dialogs& dialogs);
    ~WindowMenus() override; // takes the menus off the window
    WindowMenus(const WindowMenus&) = delete;
    WindowMenus& operator=(const WindowMenus&) = delete;

    QMenu* file_menu() const { return file_; }
    QMenu* help_menu() const { return help_; }
    // Adds a command about the settings to 文件, in a group of its own above 退出.
    void add_settings_action(QAction* action);
    // The help while it is open.
    HelpDialog* help_dialog() const { return help_dialog_; }
    // Opens the help, or brings the open one to the front.
    void show_help();
    void show_about();

signals:
    void restore_defaults_requested();

private:
    void build_file_menu();
    void build_help_menu();
    // Asks before a run is cancelled from the keyboard, where Esc is pressed easily.
    void ask_cancel();

    MenuParts parts_;
    Dialogs& dialogs_;
    QPointer<QMenu> file_;
    QPointer<QMenu> help_;
    QAction* settings_end_ = nullptr; // the separator below the settings group
    QAction* settings_start_ = nullptr;
    QPointer<HelpDialog> help_dialog_;
};

} // namespace korvel
