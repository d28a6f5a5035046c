#pragma once

#include "base/settings.h"
#include "base/state_file.h"
#include "fonts/font_catalogue.h"
#include "gui/input_list_model.h"
#include "gui/open_folder.h"
#include "gui/probe_memo.h"
#include "media/tools.h"
#include "presets/last_settings.h"
#include "preview/first_frame.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <memory>
#include <optional>

class QMainWindow;

namespace korvel {

class ComplianceNotice;
class Dialogs;
class FileTableModel;
class FontPanel;
class InputListModel;
class MainView;
class PresetPanel;
class PreviewSession;
struct PreviewServices;
class SettingsMemory;
class WindowMenus;
class WindowRun;

// Where the program runs, how it looks for its tools, where it keeps its state and which folders
// hold its fonts; tests hand in their own.
struct AppStartup {
    ProgramLocation location;
    ToolSearch tool_search;
    StateLocation state;
    FontFolders font_folders;
    QString default_font_family = QStringLiteral(u"Microsoft YaHei UI");
    // Where that family is missing (Linux, macOS): Chinese families whose Latin and Chinese
    // letters share one set of metrics, so that labels are measured as they are drawn.
    QStringList fallback_font_families{
        QStringLiteral(u"Noto Sans CJK SC"), QStringLiteral(u"Source Han Sans SC"),
        QStringLiteral(u"WenQuanYi Micro Hei"), QStringLiteral(u"PingFang SC")};
    int default_font_points = 9;
    // What opens the output folder after a complete run (see open_folder).
    QStringList folder_opener = korvel::folder_opener();
    // How a file is probed as it is added (on a thread of its own); none: probe_media.
    ProbeFn probe;
    // How the preview reads a video's first frame (on a thread of its own).
    FrameReadFn frame_reader = read_first_frame;
    // The part of the screen the window may take (the taskbar left out); none: that of the
    // primary screen.
    std::optional<QRect> screen_area;
};

AppStartup system_app_startup();

// The composition root of the desktop program: it finds the tools, owns the settings and the
// window's parts (the input list, the preview, the fonts, the presets, the notice, the run) and
// wires the blocks' requests to them.
class App {
public:
    App(QMainWindow* root, Dialogs& dialogs, const AppStartup& startup);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const ToolPair& tools() const { return tools_; }
    Settings& settings() { return settings_; }
    InputListModel& inputs() { return *inputs_; }
    FileTableModel& table() { return *table_; }
    PreviewSession& preview() { return *preview_; }
    FontPanel& fonts() { return *fonts_; }
    PresetPanel& presets() { return *presets_; }
    ComplianceNotice& notice() { return *notice_; }
    WindowRun& run() { return *run_; }
    WindowMenus& menus() { return *menus_; }
    SettingsMemory& memory() { return *memory_; }

    // Asks, then puts every setting back to its default; the input list stays.
    void restore_default_settings();

private:
    ToolPair start_window(const AppStartup& startup);
    void build_menubar();
    void build_ui();
    LastSettingsRead restore_last_settings(const AppStartup& startup);
    void connect_commands();
    void connect_table();
    PreviewServices preview_services(const AppStartup& startup);
    void connect_preview();
    void wire_preview_traces();
    void on_any_change();
    void pick_col(SettingVar& target);
    void pick_txt();
    void start_window_run(const AppStartup& startup);

    // Context of every connection App makes: they end with App.
    QObject guard_;
    QMainWindow* root_;
    Dialogs& dialogs_;
    std::unique_ptr<ComplianceNotice> notice_;
    ToolPair tools_;
    // What the list and the preview probed of each file: each is probed once.
    std::shared_ptr<ProbeMemo> probes_ = std::make_shared<ProbeMemo>();
    Settings settings_;
    std::unique_ptr<FontPanel> fonts_;
    std::unique_ptr<PresetPanel> presets_;
    std::unique_ptr<InputListModel> inputs_;
    std::unique_ptr<FileTableModel> table_;
    std::unique_ptr<PreviewSession> preview_;
    QPointer<MainView> view_;
    std::unique_ptr<WindowRun> run_;
    std::unique_ptr<WindowMenus> menus_;
    std::unique_ptr<QObject> close_guard_;
    std::unique_ptr<SettingsMemory> memory_;
};

} // namespace korvel
