/*
 * Builds the block's controls on one grid, with the output folder above a separator and the
 * presets below it, and ties the entry, the check boxes and the combo box to their settings. The
 * buttons do no work here: each click leaves as a signal for the owner to act on. After
 * construction the owner calls show_preset_names() when the stored names change and
 * refresh_keep_ext_state() when the output mode does.
 */
#include "gui/output_block.h"

#include "base/choice_var.h"
#include "base/settings.h"
#include "gui/drop_targets.h"
#include "gui/form_layout.h"
#include "gui/setting_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace korvel {

OutputBlock::OutputBlock(Settings& settings, const std::function<void()>& on_change,
                         QWidget* parent)
    : QGroupBox(u"输入 / 输出"_s, parent), settings_(settings) {
    QGridLayout* grid = frame_grid(this);

    QLabel* outdir_label = add_label(grid, u"输出路径："_s, 0, 0);
    ent_outdir = new FolderDropEdit;
    set_min_width_chars(ent_outdir, 56);
    bind_line_edit(ent_outdir, settings.var_outdir);
    on_key_release(ent_outdir, on_change);
    outdir_label->setBuddy(ent_outdir);
    const QString outdir_tip =
        u"处理好的视频存到这个文件夹，也可以把文件夹拖到这里。\n没有自己选择时，"
        u"添加视频后自动设为源文件夹旁边的“文件夹名_TS”。"_s;
    outdir_label->setToolTip(outdir_tip);
    ent_outdir->setToolTip(outdir_tip);
    grid->addWidget(ent_outdir, 0, 1, STRETCHED);
    btn_pick_outdir = new QPushButton(u"选择输出文件夹"_s);
    grid->addWidget(btn_pick_outdir, 0, 2, CENTRED);
    btn_open_preview = new QPushButton(u"打开预览窗口"_s);
    btn_open_preview->setToolTip(
        u"在单独的窗口里看时间戳画在视频上的样子，可拖动时间戳调整位置。"_s);
    grid->addWidget(btn_open_preview, 0, 3, CENTRED);
    chk_keep_ext = new QCheckBox(u"保持原格式"_s);
    chk_keep_ext->setToolTip(u"硬字幕输出沿用源文件的格式（.mov 仍为 .mov，.mkv 仍为 .mkv，"
                             u".avi 仍为 .avi）；不勾选或其他格式一律输出 .mp4。\n"
                             u"内封模式输出 .mkv。"_s);
    bind_check_box(chk_keep_ext, settings.var_keep_ext);
    // clicked comes from the user's action and not from setChecked(), so a program write to the
    // box does not run on_change through this connection.
    connect(chk_keep_ext, &QCheckBox::clicked, this, on_change);
    grid->addWidget(chk_keep_ext, 0, 4, LEFT);
    chk_keep_structure = new QCheckBox(u"保持原目录结构"_s);
    chk_keep_structure->setToolTip(
        u"输入来自多个子文件夹时，在输出文件夹里建立同样的子文件夹分别存放；"
        u"不勾选则全部存进输出文件夹。"_s);
    bind_check_box(chk_keep_structure, settings.var_keep_structure);
    grid->addWidget(chk_keep_structure, 0, 5, LEFT);

    auto* separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setContentsMargins(0, 6, 0, 3);
    grid->addWidget(separator, 1, 0, 1, 7);

    QLabel* preset_label = add_label(grid, u"参数方案："_s, 2, 0);
    cbo_preset = new QComboBox;
    set_width_chars(cbo_preset, 18);
    bind_combo(cbo_preset, settings.var_preset_sel);
    preset_label->setBuddy(cbo_preset);
    const QString preset_tip = u"已保存的参数方案：选择一个即套用其中的全部设置"
                               u"（文件列表、输出路径、TXT 文件和同时处理视频数不变）。"_s;
    preset_label->setToolTip(preset_tip);
    cbo_preset->setToolTip(preset_tip);
    grid->addWidget(cbo_preset, 2, 1, LEFT);
    btn_preset_save_as = new QPushButton(u"保存为方案"_s);
    btn_preset_save_as->setToolTip(u"把当前设置存为一个新的方案。"_s);
    grid->addWidget(btn_preset_save_as, 2, 2, CENTRED);
    btn_preset_overwrite = new QPushButton(u"覆盖保存"_s);
    btn_preset_overwrite->setToolTip(u"用当前设置替换所选方案里保存的设置。"_s);
    grid->addWidget(btn_preset_overwrite, 2, 3, CENTRED);
    btn_preset_delete = new QPushButton(u"删除方案"_s);
    btn_preset_delete->setToolTip(u"删除所选方案。"_s);
    grid->addWidget(btn_preset_delete, 2, 4, CENTRED);

    grid->setColumnStretch(1, 1);

    connect(btn_pick_outdir, &QPushButton::clicked, this, &OutputBlock::pick_outdir_requested);
    connect(ent_outdir, &FolderDropEdit::paths_dropped, this, &OutputBlock::outdir_dropped);
    // textEdited, unlike textChanged, stays silent on setText(), so a folder the program fills in
    // is not reported as typed by the user.
    connect(ent_outdir, &QLineEdit::textEdited, this, &OutputBlock::outdir_typed);
    connect(btn_open_preview, &QPushButton::clicked, this, &OutputBlock::open_preview_requested);
    // activated also fires when the user picks the entry that is already current, so a preset can
    // be applied again after settings were altered. The index is dropped by the signal;
    // PresetPanel takes the name from the setting.
    connect(cbo_preset, &QComboBox::activated, this, &OutputBlock::preset_chosen);
    connect(btn_preset_save_as, &QPushButton::clicked, this,
            &OutputBlock::save_preset_as_requested);
    connect(btn_preset_overwrite, &QPushButton::clicked, this,
            &OutputBlock::overwrite_preset_requested);
    connect(btn_preset_delete, &QPushButton::clicked, this, &OutputBlock::delete_preset_requested);
}

void OutputBlock::show_preset_names(const QStringList& names) {
    // Emptying and refilling the box moves its current index, and those signals must not pass for
    // a choice. The blocker lasts to the end of the function, so it covers restoring the index
    // too.
    const QSignalBlocker blocker(cbo_preset);
    cbo_preset->clear();
    // Filling an empty combo box makes its first entry current, hence the lookup that follows:
    // with names A and B and the setting at B, the index goes from -1 to 0 and then to 1. A name
    // no longer in the list gives -1, which shows no selection and leaves the setting untouched.
    cbo_preset->addItems(names);
    // The list changes, the selection does not.
    cbo_preset->setCurrentIndex(cbo_preset->findText(settings_.var_preset_sel.text()));
}

// Reads the mode only at the time of the call, so it has to be called again after each change of
// mode. Disabling the box keeps its tick, which is there again when another mode enables it.
void OutputBlock::refresh_keep_ext_state() {
    chk_keep_ext->setEnabled(ChoiceVar<OutputMode>(settings_.var_output_mode).get() !=
                             OutputMode::SoftSubtitle);
}

} // namespace korvel
