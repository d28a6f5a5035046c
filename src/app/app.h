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
// tools, the settings and, later, the input list, the preview and the run. Its parts are its
// own; the window reaches them through the operations below.
class App {
public:
    App(QMainWindow* root, Dialogs& dialogs, const AppStartup& startup);
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    QMainWindow* root() const { return root_; }
    const ToolPair& tools() const { return tools_; }
    Settings& settings() { return settings_; }
    const Settings& settings() const { return settings_; }
    // Whether adding inputs still sets the output folder.
    bool outdir_auto() const { return outdir_auto_; }
    const QStringList& files() const { return files_; }
    const Debouncer& deb_preview() const { return deb_preview_; }
    const Debouncer& deb_preview_fast() const { return deb_preview_fast_; }

    // Redraws the preview; nothing to do while no preview window is open.
    void update_preview();

private:
    App(QMainWindow* root, Dialogs& dialogs, const ToolPair& tools);

    QMainWindow* root_;
    Dialogs& dialogs_;
    ToolPair tools_;
    Settings settings_;
    bool outdir_auto_ = true;
    Debouncer deb_preview_;
    Debouncer deb_preview_fast_;
    QStringList files_;
};

} // namespace korvel
