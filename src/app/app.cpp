#include "app/app.h"

#include "base/choice_var.h"
#include "fonts/font_folders.h"
#include "gui/compliance_dialog.h"
#include "gui/dialogs.h"
#include "gui/drop_targets.h"
#include "gui/input_list_block.h"
#include "gui/lower_blocks.h"
#include "gui/main_view.h"
#include "gui/output_block.h"
#include "gui/stamp_frames.h"
#include "gui/text_spin_box.h"
#include "media/tool_setup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

constexpr int NOTICE_DELAY_MS = 300;

QStringList display_names(const FontChoices& choices) {
    QStringList names;
    for (const FontChoice& choice : choices)
        names << choice.display_name;
    return names;
}

ToolPair locate_tools(QMainWindow* root, Dialogs& dialogs, const AppStartup& startup) {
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
    : root_(root_window), dialogs_(dialogs), state_(startup.state), tools_(start_window(startup)),
      deb_preview_(350, [this] { update_preview(); }),
      deb_preview_fast_(33, [this] { update_preview(); }),
      fonts_(scan_fonts_dir(startup.font_folders)), presets_(startup.state),
      folder_opener_(startup.folder_opener), frame_read_(startup.frame_reader) {
    build_ui();
    start_window_run();
    QTimer::singleShot(NOTICE_DELAY_MS, &guard_, [this] { maybe_show_compliance_notice(); });
    wire_preview_traces();
}

// Title, size, default font and menu bar, then the tools: their warning shows over a still empty
// window.
ToolPair App::start_window(const AppStartup& startup) {
    root_->setWindowTitle(QString::fromUtf16(WINDOW_TITLE));
    root_->resize(1030, 850);
    root_->setMinimumSize(980, 720);
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    for (const QString& family :
         QStringList{startup.default_font_family} + startup.fallback_font_families)
        if (installed.contains(family))
            families << family;
    if (!families.isEmpty()) {
        QFont font(families.first(), startup.default_font_points);
        font.setFamilies(families);
        QApplication::setFont(font);
    }
    build_menubar();
    return locate_tools(root_, dialogs_, startup);
}

App::~App() {
    frame_reader_.reset();
    delete preview_win_.data();
    close_guard_.reset();
    run_.reset(); // stops a run under way before the controls it drives go
    delete notice_action_.data();
    delete compliance_win_.data();
    delete view_.data();
}

void App::build_menubar() {
    notice_action_ = root_->menuBar()->addAction(u"合规与使用声明"_s);
    QObject::connect(notice_action_, &QAction::triggered, &guard_,
                     [this] { show_compliance_dialog(); });
}

void App::build_ui() {
    view_ = new MainView(settings_, display_names(font_choices()), [this] { on_any_change(); });
    root_->setCentralWidget(view_);
    connect_commands();
    refresh_preset_list();
    refresh_keep_ext_state();
    refresh_spacing_state();
}

void App::connect_commands() {
    auto on_click = [this](QPushButton* button, auto command) {
        QObject::connect(button, &QPushButton::clicked, &guard_, command);
    };
    OutputBlock* output = view_->output;
    on_click(output->btn_pick_outdir, [this] { pick_outdir(); });
    QObject::connect(output->ent_outdir, &FolderDropEdit::paths_dropped, &guard_,
                     [this](const QStringList& paths) { on_drop_outdir(paths); });
    QObject::connect(output->cbo_preset, &QComboBox::activated, &guard_,
                     [this] { on_preset_apply_selected(); });
    on_click(output->btn_preset_save_as, [this] { on_preset_save_as(); });
    on_click(output->btn_preset_overwrite, [this] { on_preset_save_overwrite(); });
    on_click(output->btn_preset_delete, [this] { on_preset_delete(); });

    InputListBlock* inputs = view_->inputs;
    on_click(inputs->btn_add_files, [this] { add_files(); });
    on_click(inputs->btn_add_folder, [this] { add_folder(); });
    on_click(inputs->btn_clear, [this] { clear_list(); });
    QObject::connect(inputs->list_files, &FileListWidget::paths_dropped, &guard_,
                     [this](const QStringList& paths) { on_drop_files(paths); });
    QObject::connect(inputs->list_files, &FileListWidget::remove_selected_requested, &guard_,
                     [this] { remove_selected(); });

    on_click(output->btn_open_preview, [this] { open_preview(); });

    on_click(view_->stamp->batch_mode->btn_pick_txt, [this] { pick_txt(); });
    StyleFrame* style = view_->stamp->style;
    on_click(style->btn_pick_color, [this] { pick_col(settings_.var_time_color); });
    on_click(style->btn_pick_outline, [this] { pick_col(settings_.var_time_outline); });
    on_click(style->btn_pick_font, [this] { pick_font_file(); });
    QObject::connect(style->cbo_pos, &QComboBox::activated, &guard_,
                     [this] { on_pos_preset_change(); });
    for (TextSpinBox* spin : {style->sb_x, style->sb_y}) {
        QObject::connect(spin, &TextSpinBox::stepped, &guard_, [this] { on_pos_spin_time(); });
        // Focus leaving the box and the Return key.
        QObject::connect(spin, &QAbstractSpinBox::editingFinished, &guard_,
                         [this] { on_pos_spin_time(); });
    }
    QObject::connect(style->chk_font_cn_only, &QCheckBox::clicked, &guard_,
                     [this] { on_toggle_font_cn_only(); });
    on_click(view_->run->btn_notice, [this] { show_compliance_dialog(); });
}

void App::wire_preview_traces() {
    for (const SettingRow& row : setting_rows())
        if (row.preview)
            (settings_.*row.var).add_listener([this] { on_any_change(); });
}

void App::on_any_change() {
    refresh_keep_ext_state();
    refresh_spacing_state();
    deb_preview_.call();
}

void App::refresh_keep_ext_state() {
    if (view_)
        view_->output->chk_keep_ext->setEnabled(
            ChoiceVar<OutputMode>(settings_.var_output_mode).get() != OutputMode::SoftSubtitle);
}

void App::refresh_spacing_state() {
    if (!view_)
        return;
    bool on = false;
    try {
        on = settings_.var_time_spacing_en.get_bool();
    } catch (const SettingReadError&) {
        // A text that is no boolean leaves the spacing off.
    }
    view_->stamp->style->sb_spacing->setEnabled(on);
}

void App::pick_col(SettingVar& target) {
    const QString colour = dialogs_.pick_colour(root_, u"选择颜色"_s, target.text());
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
    settings_.var_txt.set(QDir::toNativeSeparators(path));
    on_any_change();
}

} // namespace korvel
