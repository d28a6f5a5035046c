/*
 * Builds the window's parts around one shared Settings object and joins them by Qt signals: a
 * block emits a request, and a model, a panel or a dialog answers it. Construction keeps a fixed
 * order: title, font and tools, then the models, the preview, the remembered settings, the view
 * with its connections, and last the listeners that refresh the preview. Changes that may alter
 * the picture meet in on_any_change, which updates the dependent controls and asks for a new
 * preview. The destructor takes the parts down in an order of its own, since they are handed
 * references to one another.
 */
#include "app/app.h"

#include "fonts/font_folders.h"
#include "gui/compliance_notice.h"
#include "gui/dialogs.h"
#include "gui/file_table_model.h"
#include "gui/font_panel.h"
#include "gui/input_list_block.h"
#include "gui/input_list_model.h"
#include "gui/lower_blocks.h"
#include "gui/main_view.h"
#include "gui/output_block.h"
#include "gui/preset_panel.h"
#include "gui/preview/preview_session.h"
#include "gui/run/window_run.h"
#include "gui/settings_memory.h"
#include "gui/settings_reset.h"
#include "gui/stamp_frames.h"
#include "gui/window_menus.h"
#include "gui/window_place.h"
#include "input/input_rules.h"
#include "media/tool_setup.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

constexpr int NOTICE_DELAY_MS = 300;

// Runs inside App's initialiser list, so the tools are known before the input list and the preview
// are given them. A missing tool does not stop the start: the pair is returned as it was found.
ToolPair locate_tools(QMainWindow* root, Dialogs& dialogs, const AppStartup& startup) {
    ToolPair tools = find_ffmpeg(startup.tool_search);
    put_tool_folders_on_path(tools);
    // Only a packaged program warns here; started any other way, it goes on without a message.
    if (startup.location.packaged) {
        // The lookup sees PATH as changed just above.
        const QString warning = missing_tools_warning(tools, startup.tool_search);
        if (!warning.isEmpty())
            dialogs.warning(root, u"提示"_s, warning);
    }
    return tools;
}

} // namespace

// The location comes first because the tool search and the font folders are worked out from it.
// Fields not set here keep the defaults of AppStartup, such as the 9 point font and the empty
// probe.
AppStartup system_app_startup() {
    AppStartup startup;
    startup.location = current_program_location();
    startup.tool_search = system_tool_search(startup.location);
    startup.state = system_state_location();
    startup.font_folders = system_font_folders(startup.location);
    return startup;
}

// The settings come after the tools, so that the start time is taken once the window is up;
// the fonts before the controls that list them; the listeners last, so that building the window
// notifies nobody.
App::App(QMainWindow* root_window, Dialogs& dialogs, const AppStartup& startup)
    : root_(root_window), dialogs_(dialogs),
      notice_(std::make_unique<ComplianceNotice>(root_window, startup.state)),
      tools_(start_window(startup)),
      fonts_(std::make_unique<FontPanel>(root_, settings_, scan_fonts_dir(startup.font_folders),
                                         dialogs)),
      presets_(std::make_unique<PresetPanel>(root_, settings_, startup.state, dialogs)),
      inputs_(std::make_unique<InputListModel>(
          settings_.var_outdir, video_reading(tools_.ffprobe, startup.probe, probes_))),
      table_(std::make_unique<FileTableModel>(*inputs_, [this] { return settings_.snapshot(); })) {
    // Must stand before build_ui, which connects signals to the preview and reads its shown place.
    // It takes the input list by reference, so it also has to come after the models.
    preview_ =
        std::make_unique<PreviewSession>(root_, settings_, *inputs_, preview_services(startup));
    const LastSettingsRead remembered = restore_last_settings(startup);
    build_ui();
    // The view's size hint leaves out the menu bar, which lies outside the central widget, so its
    // height is added: a bar 22 pixels high adds 22 to the height and 0 to the width. Both exist
    // only after build_ui.
    place_window(root_, view_->full_size_hint() + QSize(0, root_->menuBar()->sizeHint().height()),
                 startup.screen_area, remembered.extras.window);
    start_window_run(startup);
    if (const QString note = last_settings_note(remembered); !note.isEmpty())
        dialogs_.warning(root_, u"提示"_s, note);
    // The delay counts from here, after any warning above has returned. With notice_ as the
    // timer's context, the call is dropped if App is destroyed within those 300 ms.
    QTimer::singleShot(NOTICE_DELAY_MS, notice_.get(),
                       [this] { notice_->maybe_show_compliance_notice(); });
    wire_preview_traces();
    // Watching starts only now, so the values restored and the controls built above are not taken
    // for changes by the user.
    memory_->watch();
}

// Title and default font, then the tools: their warning shows before the window is built.
ToolPair App::start_window(const AppStartup& startup) {
    root_->setWindowTitle(QString::fromUtf16(WINDOW_TITLE));
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    // Keeps the order of preference and drops what is not installed. With only Noto Sans CJK SC
    // and WenQuanYi Micro Hei present, the list holds these two, Noto first; with none present it
    // stays empty and Qt's own default font is left alone.
    for (const QString& family :
         QStringList{startup.default_font_family} + startup.fallback_font_families)
        if (installed.contains(family))
            families << family;
    if (!families.isEmpty()) {
        QFont font(families.first(), startup.default_font_points);
        font.setFamilies(families);
        // Set for the whole application before the view exists, so its controls are measured with
        // this font from the start.
        QApplication::setFont(font);
    }
    return locate_tools(root_, dialogs_, startup);
}

// The order is written out because the reverse order of the members would not give it: the
// preview, for one, would outlive the run. The members not named here go afterwards, the table
// before the input list and the settings it reads.
App::~App() {
    memory_.reset(); // saves the last settings while every part still stands
    menus_.reset();
    preview_.reset();
    close_guard_.reset();
    run_.reset(); // stops a run under way before the controls it drives go
    notice_.reset();
    // view_ is a QPointer and deletes nothing itself, and the main window that owns the view may
    // outlive App. The view uses the settings and the table, so it has to go while they still
    // stand; if the window has already deleted it, the pointer is null and nothing happens.
    delete view_.data();
}

// The menus give the blocks' own commands, so they come once the blocks are built.
void App::build_menubar() {
    // These are plain pointers into the view and to the notice, which is why the destructor drops
    // menus_ before either of them.
    MenuParts parts;
    parts.window = root_;
    parts.inputs = view_->inputs;
    parts.output = view_->output;
    parts.run = view_->run;
    parts.notice = notice_.get();
    menus_ = std::make_unique<WindowMenus>(parts, dialogs_);
    QObject::connect(menus_.get(), &WindowMenus::restore_defaults_requested, &guard_,
                     [this] { restore_default_settings(); });
}

void App::build_ui() {
    // view_ is still null while MainView's constructor runs, so a change reported by a control
    // during that time returns at once from on_any_change.
    view_ = new MainView(settings_, fonts_->offered_names(), [this] { on_any_change(); });
    root_->setCentralWidget(view_);
    connect_commands();
    build_menubar();
    // Comes after connect_commands, so that a names_changed sent by the refresh already has the
    // output block as its receiver.
    presets_->refresh_preset_list();
    view_->output->refresh_keep_ext_state();
    view_->stamp->style->refresh_spacing_state();
}

// The third argument of each connection is its receiver or context object: when that object is
// destroyed, Qt ends the connection and the lambda can no longer run.
void App::connect_commands() {
    OutputBlock* output = view_->output;
    InputListModel* inputs = inputs_.get();
    QObject::connect(output, &OutputBlock::pick_outdir_requested, inputs, [this] {
        inputs_->choose_outdir(dialogs_.pick_folder(root_, u"选择输出文件夹"_s));
    });
    QObject::connect(output, &OutputBlock::outdir_dropped, inputs, &InputListModel::drop_outdir);
    QObject::connect(output, &OutputBlock::outdir_typed, inputs, &InputListModel::type_outdir);
    QObject::connect(output, &OutputBlock::open_preview_requested, preview_.get(),
                     &PreviewSession::open_preview);

    // Preset requests go from the output block to the panel, and the panel answers with
    // names_changed for the list of names and applied for the settings it has changed.
    PresetPanel* presets = presets_.get();
    QObject::connect(presets, &PresetPanel::names_changed, output, &OutputBlock::show_preset_names);
    QObject::connect(presets, &PresetPanel::applied, &guard_, [this] { on_any_change(); });
    QObject::connect(output, &OutputBlock::preset_chosen, presets,
                     &PresetPanel::on_preset_apply_selected);
    QObject::connect(output, &OutputBlock::save_preset_as_requested, presets,
                     &PresetPanel::on_preset_save_as);
    QObject::connect(output, &OutputBlock::overwrite_preset_requested, presets,
                     &PresetPanel::on_preset_save_overwrite);
    QObject::connect(output, &OutputBlock::delete_preset_requested, presets,
                     &PresetPanel::on_preset_delete);

    InputListBlock* list = view_->inputs;
    list->follow(*table_);
    QObject::connect(list, &InputListBlock::add_files_requested, inputs, [this] {
        inputs_->add_files(dialogs_.pick_files(
            root_, u"添加视频文件"_s, {{u"Video"_s, video_name_patterns()}, {u"All"_s, {u"*"_s}}}));
    });
    QObject::connect(list, &InputListBlock::add_folder_requested, inputs, [this] {
        inputs_->add_folder(dialogs_.pick_folder(root_, u"添加视频文件夹"_s));
    });
    // The context is the main window, which may outlive App, but the sender is App's own input
    // list, so the lambda cannot run after App is gone. Two refused inputs give a heading with the
    // number 2 and then one line for each.
    QObject::connect(inputs, &InputListModel::skipped, root_, [this](const QStringList& lines) {
        dialogs_.warning(root_, u"警告"_s,
                         u"以下 %1 个输入未添加：\n"_s.arg(lines.size()) + lines.join(u'\n'));
    });
    QObject::connect(list, &InputListBlock::clear_requested, inputs, &InputListModel::clear);
    QObject::connect(list, &InputListBlock::paths_dropped, inputs, &InputListModel::add_dropped);
    QObject::connect(list, &InputListBlock::remove_rows_requested, inputs,
                     &InputListModel::remove_rows);
    connect_table();
    connect_preview();

    QObject::connect(view_->stamp->batch_mode, &BatchModeFrame::pick_txt_requested, &guard_,
                     [this] { pick_txt(); });
    StyleFrame* style = view_->stamp->style;
    QObject::connect(style, &StyleFrame::pick_colour_requested, &guard_,
                     [this] { pick_col(settings_.var_time_color); });
    QObject::connect(style, &StyleFrame::pick_outline_colour_requested, &guard_,
                     [this] { pick_col(settings_.var_time_outline); });
    QObject::connect(style, &StyleFrame::pick_font_requested, fonts_.get(),
                     &FontPanel::pick_font_file);
    QObject::connect(style, &StyleFrame::chinese_only_toggled, fonts_.get(),
                     &FontPanel::on_toggle_font_cn_only);
    QObject::connect(fonts_.get(), &FontPanel::offered_changed, style,
                     &StyleFrame::show_font_names);
    QObject::connect(fonts_.get(), &FontPanel::changed, &guard_, [this] { on_any_change(); });
    QObject::connect(style, &StyleFrame::position_preset_chosen, preview_.get(),
                     &PreviewSession::on_pos_preset_change);
    QObject::connect(style, &StyleFrame::position_typed, preview_.get(),
                     &PreviewSession::on_pos_spin_time);
    QObject::connect(preview_.get(), &PreviewSession::shown_place_changed, style,
                     &StyleFrame::show_derived_place);
    // The signal above reports only later changes, so the place as it is now is handed over once
    // by hand.
    style->show_derived_place(preview_->shown_place());
    QObject::connect(view_->run, &RunBlock::notice_requested, notice_.get(),
                     [this] { notice_->show_compliance_dialog(); });
}

// Requests about order and manual starts go to the input list, which holds the entries; sorting by
// start goes to the table, which holds the planned starts.
void App::connect_table() {
    InputListBlock* list = view_->inputs;
    InputListModel* inputs = inputs_.get();
    QObject::connect(list, &InputListBlock::step_rows_requested, inputs,
                     &InputListModel::step_rows);
    QObject::connect(list, &InputListBlock::move_rows_requested, inputs,
                     &InputListModel::move_rows);
    QObject::connect(list, &InputListBlock::sort_by_name_requested, inputs,
                     &InputListModel::sort_by_name);
    QObject::connect(list, &InputListBlock::sort_by_start_requested, table_.get(),
                     &FileTableModel::sort_by_start);
    // Passing std::nullopt for a row takes its manual start away, where a value would set one.
    QObject::connect(list, &InputListBlock::clear_manual_requested, inputs,
                     [inputs](const QList<int>& rows) {
                         for (const int row : rows)
                             inputs->set_manual_start(row, std::nullopt);
                     });
    QObject::connect(table_.get(), &FileTableModel::start_refused, root_,
                     [this](const QString& text) {
                         dialogs_.error(root_, u"错误"_s, u"开始时间格式不正确：%1"_s.arg(text));
                     });
    // The settings that set the starts plan them again, at most every PLAN_DELAY_MS.
    for (SettingVar* var :
         {&settings_.var_mode, &settings_.var_start, &settings_.var_gap, &settings_.var_txt,
          &settings_.var_time_zone, &settings_.var_clock_offset, &settings_.var_name_pattern,
          &settings_.var_creation_time_as})
        var->add_listener([table = QPointer<FileTableModel>(table_.get())] {
            // The listener is stored in settings_, which is destroyed after the table; the
            // QPointer is null by then, so a late change does nothing.
            if (table)
                table->schedule_replan();
        });
}

// The lambdas look up fonts_, table_ and inputs_ when they are called, so the preview gets the
// present catalogue and plan, not those of the start. They capture App itself, and the destructor
// resets the preview before any of these parts goes.
PreviewServices App::preview_services(const AppStartup& startup) {
    PreviewServices preview;
    preview.tools = tools_;
    preview.read_frame = startup.frame_reader;
    preview.probe = startup.probe;
    preview.probes = probes_;
    preview.fonts = [this] { return fonts_->catalogue().all; };
    // The plan's rows are the list's entries, in its order.
    preview.start_of = [this](const QString& video) {
        const std::vector<StartRow>& plan = table_->plan();
        const qsizetype row = inputs_->entries().indexOf(video);
        // A video that is not listed gives row -1, and one the plan does not reach yet, such as
        // row 2 of a plan with two rows, has no entry to read; both give no start.
        return row >= 0 && static_cast<size_t>(row) < plan.size() ? plan[row].start
                                                                  : std::optional<Instant>();
    };
    return preview;
}

// The preview shows the file chosen in the table (the first while none is) at its start.
void App::connect_preview() {
    // value() returns an empty path for a row out of range, such as -1 when no row is chosen, so
    // no index check is needed here.
    QObject::connect(view_->inputs, &InputListBlock::row_chosen, preview_.get(),
                     [this](int row) { preview_->choose_file(inputs_->entries().value(row)); });
    QObject::connect(inputs_.get(), &InputListModel::reordered, preview_.get(),
                     &PreviewSession::request_update);
    QObject::connect(table_.get(), &FileTableModel::plan_changed, preview_.get(),
                     &PreviewSession::request_update);
}

// Only rows marked for the preview get a listener; the other settings change without asking for a
// new picture. The lambda may hold App directly, because settings_ is a member of App and ends
// with it.
void App::wire_preview_traces() {
    for (const SettingRow& row : setting_rows())
        if (row.preview)
            (settings_.*row.var).add_listener([this] { on_any_change(); });
}

// One change can arrive here twice, once from a setting's listener and once from the explicit call
// after the set, so each step has to bear being repeated.
void App::on_any_change() {
    if (!view_)
        return;
    view_->output->refresh_keep_ext_state();
    view_->stamp->style->refresh_spacing_state();
    preview_->request_update();
}

// Before the window is built, so that its controls start with the remembered values.
LastSettingsRead App::restore_last_settings(const AppStartup& startup) {
    memory_ = std::make_unique<SettingsMemory>(root_, settings_, *inputs_, startup.state);
    // The result goes back to the constructor because the window place and the note in it can be
    // used only once the window is built.
    LastSettingsRead read = memory_->restore();
    presets_->select_last_preset();
    return read;
}

void App::restore_default_settings() {
    // The refresh runs only when the reset reports that it was done; a refusal leaves the controls
    // and the preview untouched.
    if (reset_settings_to_defaults({root_, &settings_, inputs_.get(), presets_.get(), fonts_.get()},
                                   dialogs_))
        on_any_change();
}

// Serves both the text colour and the outline colour: the caller passes the setting, whose present
// text is given to the colour box.
void App::pick_col(SettingVar& target) {
    const QString colour = dialogs_.pick_colour(root_, u"选择颜色"_s, target.text());
    // An empty answer means no colour was chosen, and the setting keeps its value.
    if (colour.isEmpty())
        return;
    target.set(colour);
    on_any_change();
}

void App::pick_txt() {
    const QString path = dialogs_.pick_file(
        root_, u"选择 TXT 文件"_s, {{u"Text files"_s, {u"*.txt"_s}}, {u"All files"_s, {u"*"_s}}});
    if (path.isEmpty())
        return;
    // On Windows C:/clips/a.txt is stored as C:\clips\a.txt; on other systems the path stays as it
    // is. Setting it also calls the listener from connect_table, which plans the starts again.
    settings_.var_txt.set(QDir::toNativeSeparators(path));
    on_any_change();
}

} // namespace korvel
