#include "app/app.h"

#include "gui/dialogs.h"
#include "media/tool_setup.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMainWindow>

using namespace Qt::StringLiterals;

namespace korvel {

AppStartup system_app_startup() {
    AppStartup startup;
    startup.location = current_program_location();
    startup.tool_search = system_tool_search(startup.location);
    return startup;
}

namespace {

// Title, size, default font, then the tools: their warning shows over a still empty window.
ToolPair prepare_window_and_tools(QMainWindow* root, Dialogs& dialogs, const AppStartup& startup) {
    root->setWindowTitle(QString::fromUtf16(WINDOW_TITLE));
    root->resize(1030, 850);
    root->setMinimumSize(980, 720);
    if (QFontDatabase::families().contains(startup.default_font_family))
        QApplication::setFont(QFont(startup.default_font_family, startup.default_font_points));

    ToolPair tools = find_ffmpeg(startup.tool_search);
    put_tool_folders_on_path(tools);
    if (startup.location.packaged) {
        // The lookup sees PATH as changed just above.
        const QString warning = missing_tools_warning(tools, startup.tool_search);
        if (!warning.isEmpty())
            dialogs.warning(root, u"提示"_s, warning);
    }
    return tools;
}

} // namespace

App::App(QMainWindow* root_window, Dialogs& dialogs, const AppStartup& startup)
    : App(root_window, dialogs, prepare_window_and_tools(root_window, dialogs, startup)) {}

// The settings come after the tools, so that the start time is taken once the window is up.
App::App(QMainWindow* root_window, Dialogs& dialogs, const ToolPair& tools)
    : root_(root_window), dialogs_(dialogs), tools_(tools),
      deb_preview_(350, [this] { update_preview(); }),
      deb_preview_fast_(33, [this] { update_preview(); }) {}

void App::update_preview() {}

} // namespace korvel
