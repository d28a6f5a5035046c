#pragma once

#include "base/debouncer.h"
#include "base/settings.h"
#include "media/tools.h"

#include <QStringList>

class QMainWindow;

namespace korvel {

class Dialogs;

// Where the program runs and how it looks for its tools; tests hand in their own.
struct AppStartup {
    ProgramLocation location;
    ToolSearch tool_search;
    QString default_font_family = QStringLiteral(u"Microsoft YaHei UI");
    int default_font_points = 9;
};

AppStartup system_app_startup();

// The one application object of the desktop program: it owns the main window's state, the
// tools, the settings and, later, the input list, the preview and the run.
class App {
public:
    App(QMainWindow* root, Dialogs& dialogs, const AppStartup& startup);
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    QMainWindow* root;
    QString ffmpeg;
    QString ffprobe;
    Settings settings;
    bool outdir_auto = true;
    Debouncer deb_preview;
    Debouncer deb_preview_fast;
    QStringList files;

    // Redraws the preview; nothing to do while no preview window is open.
    void update_preview();

private:
    App(QMainWindow* root, Dialogs& dialogs, const ToolPair& tools);

    Dialogs& dialogs_;
};

} // namespace korvel
