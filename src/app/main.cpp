#include "app/app.h"
#include "base/memory_reuse.h"
#include "fonts/font_scan_guard.h"
#include "gui/dialogs.h"
#include "gui/input_list_model.h"
#include "gui/qt_chinese.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    korvel::reuse_freed_memory();
    // Before any thread, Qt's own font database among them: it sets the environment every
    // fontconfig reads.
    korvel::guard_font_scans();
    QApplication application(argc, argv);
    korvel::install_qt_chinese(application,
                               korvel::qt_translation_folders(QApplication::applicationDirPath()));
    QMainWindow window;
    korvel::MessageBoxDialogs dialogs;
    korvel::App app(&window, dialogs, korvel::system_app_startup());
    // Files handed over by the desktop ("open with", the menu entry's %F) are added as if
    // dropped on the list.
    const QStringList files = QApplication::arguments().mid(1);
    if (!files.isEmpty())
        app.inputs().add_dropped(files);
    window.show();
    return QApplication::exec();
}
