#pragma once

#include "base/debouncer.h"
#include "base/settings.h"
#include "base/state_file.h"
#include "fonts/font_catalogue.h"
#include "fonts/font_family.h"
#include "gui/compliance_dialog.h"
#include "gui/main_view.h"
#include "gui/open_folder.h"
#include "gui/preview_window.h"
#include "gui/window_run.h"
#include "media/tools.h"
#include "presets/preset_store.h"
#include "preview/ass_stamp.h"
#include "preview/display_mapping.h"
#include "preview/first_frame.h"
#include "preview/font.h"
#include "preview/preview_render.h"

#include <QAction>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

class QMainWindow;

namespace korvel {

class Dialogs;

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
    // How the preview reads a video's first frame (on a thread of its own).
    FrameReadFn frame_reader = read_first_frame;
};

AppStartup system_app_startup();

// The one application object of the desktop program: it owns the main window's state, the
// tools, the settings, the input list, the fonts and, later, the preview and the run. The window's
// controls reach them through the operations below.
class App {
public:
    App(QMainWindow* root, Dialogs& dialogs, const AppStartup& startup);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    QMainWindow* root() const { return root_; }
    MainView* view() const { return view_; }
    const ToolPair& tools() const { return tools_; }
    Settings& settings() { return settings_; }
    const Settings& settings() const { return settings_; }
    // Whether adding inputs still sets the output folder.
    bool outdir_auto() const { return outdir_auto_; }
    const QStringList& files() const { return files_; }
    const Debouncer& deb_preview() const { return deb_preview_; }
    const Debouncer& deb_preview_fast() const { return deb_preview_fast_; }
    const FontCatalogue& font_catalogue() const { return fonts_; }
    const FontChoices& font_choices() const;
    const PresetStore& preset_store() const { return presets_; }

    // ---- The preview window ----
    // Opens the preview window, or brings it to the front; redraws.
    void open_preview();
    // Redraws the preview; nothing to do while no preview window is open.
    void update_preview();
    // How often update_preview ran.
    int preview_redraws() const { return preview_redraws_; }
    // Empties the first-frame cache.
    void invalidate_preview_cache();
    // The first file's first frame from the cache; otherwise its reading starts (once) and the
    // answer is none, as it is for an empty list. Throws PreviewError when the last reading of
    // that file failed (once: the next call reads again).
    std::optional<QImage> ensure_preview_base();
    // The first file's picture size, each absent when it cannot be told.
    std::pair<std::optional<int>, std::optional<int>> first_video_size() const;
    PreviewWindow* preview_window() const { return preview_win_.data(); }
    bool preview_open() const { return !preview_win_.isNull(); }
    const DisplayMapping& last_disp() const { return last_disp_; }
    // How many first-frame readings were started.
    int frame_reads() const { return frame_reads_; }
    // Whether a first-frame reading is under way.
    bool frame_reading() const { return frame_reading_.has_value(); }

    // ---- The stamp's position ----
    void on_pos_preset_change();
    void on_pos_spin_time();
    // Where a press grabs the stamp, in video pixels; none when it cannot be told.
    std::optional<QRect> current_text_bbox();
    void pv_down(QPoint canvas_point);
    void pv_drag(QPoint canvas_point);
    void pv_up(QPoint canvas_point);
    bool dragging_ts() const { return dragging_ts_; }

    // ---- Change propagation ----
    void on_any_change();
    void refresh_keep_ext_state();
    void refresh_spacing_state();

    // ---- Pickers of the layout ----
    void pick_col(SettingVar& target);
    void pick_txt();

    // ---- The input list and the output folder ----
    void add_files();
    void add_folder();
    // Gives false when a folder of the addition could not be listed (nothing was added then).
    bool add_to_list(const QStringList& paths);
    void clear_list();
    void remove_selected();
    void on_drop_files(const QStringList& paths);
    void pick_outdir();
    void on_drop_outdir(const QStringList& paths);
    void auto_set_outdir_from_source(const QString& source);

    // ---- Fonts ----
    void on_toggle_font_cn_only();
    void pick_font_file();

    // ---- Presets ----
    QStringList refresh_preset_list();
    void on_preset_apply_selected();
    void on_preset_save_as();
    void on_preset_save_overwrite();
    void on_preset_delete();

    // ---- State file and notice ----
    void maybe_show_compliance_notice();
    void show_compliance_dialog(bool first_run = false);
    ComplianceDialog* compliance_dialog() const { return compliance_win_; }

    // ---- Running a batch ----
    WindowRun* window_run() const { return run_.get(); }

private:
    ToolPair start_window(const AppStartup& startup);
    void build_menubar();
    void build_ui();
    void connect_commands();
    void wire_preview_traces();
    void show_font_choices();
    void show_preset_outcome(const PresetOutcome& outcome);
    void accept_notice();
    void decline_notice();
    void start_window_run();
    void take_first_frame(const FirstFrameReader::Result& result);
    // The stamp as the settings describe it, drawn for a video of the first frame's size.
    std::optional<PlacedStamp> placed_stamp();
    const Font& canvas_text_font();

    // Context of every connection App makes: they end with App.
    QObject guard_;
    QMainWindow* root_;
    Dialogs& dialogs_;
    QPointer<QAction> notice_action_; // set while the tools are looked for, so declared before them
    StateLocation state_;
    ToolPair tools_;
    Settings settings_;
    bool outdir_auto_ = true;
    Debouncer deb_preview_;
    Debouncer deb_preview_fast_;
    int preview_redraws_ = 0;
    FontCatalogue fonts_;
    PresetStore presets_;
    QPointer<MainView> view_;
    QPointer<ComplianceDialog> compliance_win_;
    QStringList files_;
    std::unique_ptr<WindowRun> run_;
    std::unique_ptr<QObject> close_guard_;
    QStringList folder_opener_;

    // The preview: its window, the first-frame cache and the reading that fills it, the drawing.
    QPointer<PreviewWindow> preview_win_;
    std::optional<QImage> preview_base_img_;
    std::optional<QString> preview_base_src_;
    DisplayMapping last_disp_;
    struct FrameWork {
        QString video;
        unsigned long long ticket = 0;
        QString error; // of a failed reading
    };
    unsigned long long preview_ticket_ = 0; // each emptying of the cache raises it
    std::optional<FrameWork> frame_reading_;
    std::optional<FrameWork> frame_failure_;
    int frame_reads_ = 0;
    FrameReadFn frame_read_;
    PreviewRenderer preview_renderer_;
    OutputStampPainter stamp_painter_{font_family_name};
    std::optional<Font> canvas_font_;
    bool dragging_ts_ = false;
    QPoint drag_offset_;
    // Last: its thread ends first.
    std::unique_ptr<FirstFrameReader> frame_reader_;
};

} // namespace korvel
