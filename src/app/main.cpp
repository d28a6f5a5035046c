#include "app/app.h"
#include "gui/dialogs.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    korvel::MessageBoxDialogs dialogs;
    korvel::App app(&window, dialogs, korvel::system_app_startup());
    window.show();
    return QApplication::exec();
}
