#include "gui/stamp_frames.h"

#include "base/setting_values.h"
#include "base/settings.h"
#include "gui/file_time_fields.h"
#include "gui/form_layout.h"
#include "gui/setting_binding.h"
#include "gui/text_spin_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// A spin box bound to its setting, over the setting's range, labelled by `label`; `command` runs
// after each step.
TextSpinBox* make_spin(QLabel* label, SettingVar& var, int width_chars, const ChangeFn& command) {
    auto* spin = new TextSpinBox(*number_range(*setting_row(var)));
    set_width_chars(spin, width_chars);
    bind_spin(spin, var);
    if (command)
        QObject::connect(spin, &TextSpinBox::stepped, spin, command);
    label->setBuddy(spin);
    return spin;
}

QLineEdit* make_entry(QLabel* label, SettingVar& var, int width_chars, bool stretched) {
    auto* edit = new QLineEdit;
    if (stretched)
        set_min_width_chars(edit, width_chars);
    else
        set_width_chars(edit, width_chars);
    bind_line_edit(edit, var);
    label->setBuddy(edit);
    return edit;
}

// A colour field that takes "#RRGGBB" only.
QLineEdit* make_colour_entry(QLabel* label, SettingVar& var) {
    auto* edit = new QLineEdit;
    set_width_chars(edit, 10);
    bind_colour_edit(edit, var);
    label->setBuddy(edit);
    return edit;
}

template <typename Choice>
QRadioButton* make_radio(const QString& text, Choice value, SettingVar& var,
                         const ChangeFn& on_change) {
    auto* radio = new QRadioButton(text);
    bind_radio(radio, ChoiceVar<Choice>(var), value);
    QObject::connect(radio, &QRadioButton::clicked, radio, on_change);
    return radio;
}

QCheckBox* make_check(const QString& text, SettingVar& var, const ChangeFn& command) {
    auto* box = new QCheckBox(text);
    bind_check_box(box, var);
    if (command)
        QObject::connect(box, &QCheckBox::clicked, box, command);
    return box;
}

// What every combo box of the tab gets once bound: its width, the command a choice runs and its
// label as buddy.
QComboBox* finish_combo(QComboBox* combo, QLabel* label, int width_chars,
                        const ChangeFn& on_selection) {
    set_width_chars(combo, width_chars);
    if (on_selection)
        QObject::connect(combo, &QComboBox::activated, combo, on_selection);
    label->setBuddy(combo);
    return combo;
}

// An editable combo box offering `values`; any typed text is kept.
QComboBox* make_combo(QLabel* label, const QStringList& values, SettingVar& var, int width_chars,
                      const ChangeFn& on_selection) {
    auto* combo = new QComboBox;
    combo->setEditable(true);
    combo->addItems(values);
    bind_combo(combo, var);
    return finish_combo(combo, label, width_chars, on_selection);
}

// A read-only combo box of a choice's labels.
template <typename Choice>
QComboBox* make_choice_combo(QLabel* label, SettingVar& var, int width_chars,
                             const ChangeFn& on_selection) {
    auto* combo = new QComboBox;
    bind_combo(combo, ChoiceVar<Choice>(var));
    return finish_combo(combo, label, width_chars, on_selection);
}

// A radio button for each of a choice's labels, in their order, from `column` on.
template <typename Choice>
void add_choice_radios(QGridLayout* grid, int row, int column, SettingVar& var,
                       const ChangeFn& on_change) {
    for (const ChoiceLabel<Choice>& entry : choice_labels(Choice{}))
        grid->addWidget(make_radio(QString::fromUtf16(entry.label), entry.value, var, on_change),
                        row, column++, LEFT);
}

// A radio button for each of a choice's labels, in their order, side by side: a row that keeps
// its own spacing whatever the widths of the grid's columns below it.
template <typename Choice>
QHBoxLayout* choice_radio_row(SettingVar& var, const ChangeFn& on_change) {
    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    for (const ChoiceLabel<Choice>& entry : choice_labels(Choice{}))
        row->addWidget(make_radio(QString::fromUtf16(entry.label), entry.value, var, on_change));
    row->addStretch(1);
    return row;
}

} // namespace

QStringList offered_time_formats() {
    return {u"%Y-%m-%d %H:%M:%S"_s,
            u"%Y-%m-%d %H:%M:%S.%f"_s,
            u"%Y/%m/%d %H:%M:%S"_s,
            u"%Y/%m/%d %H:%M:%S.%f"_s,
            u"%Y.%m.%d %H:%M:%S"_s,
            u"%Y%m%d_%H%M%S"_s,
            u"%Y%m%d_%H%M%S%f"_s,
            u"%Y%m%d %H%M%S"_s,
            u"%Y-%m-%d"_s,
            u"%H:%M:%S"_s,
            u"%H:%M:%S.%f"_s,
            u"%Y年%m月%d日 %H:%M:%S"_s,
            u"%Y年%m月%d日 %H:%M:%S.%f"_s};
}

BatchModeFrame::BatchModeFrame(Settings& settings, const ChangeFn& on_change, QWidget* parent)
    : QGroupBox(literal_ampersands(u"批量模式 & 起始/间隔"_s), parent), mode_(settings.var_mode) {
    QGridLayout* grid = frame_grid(this);
    add_label(grid, u"模式："_s, 0, 0);
    grid->addLayout(choice_radio_row<ChainMode>(settings.var_mode, on_change), 0, 1, 1, 4);

    QLabel* start_label = add_label(grid, u"起始时间："_s, 1, 0);
    QLineEdit* start = make_entry(start_label, settings.var_start, 20, false);
    on_key_release(start, on_change);
    grid->addWidget(start, 1, 1, LEFT);
    QLabel* gap_label = add_label(grid, u"间隔（链式顺延）："_s, 1, 2, RIGHT);
    QLineEdit* gap = make_entry(gap_label, settings.var_gap, 8, false);
    grid->addWidget(gap, 1, 3, LEFT);
    start_and_gap_ = {start_label, start, gap_label, gap};

    QLabel* txt_label = add_label(grid, u"TXT 文件："_s, 2, 0);
    QLineEdit* txt = make_entry(txt_label, settings.var_txt, 40, true);
    on_key_release(txt, on_change);
    grid->addWidget(txt, 2, 1, 1, 2, STRETCHED);
    btn_pick_txt = new QPushButton(u"选择 TXT"_s);
    grid->addWidget(btn_pick_txt, 2, 3, CENTRED);
    file_time_only_ = add_file_time_fields(grid, 3, 1, settings).file_time_only;
    grid->setColumnStretch(4, 1);
    connect(btn_pick_txt, &QPushButton::clicked, this, &BatchModeFrame::pick_txt_requested);

    // A preset or a chooser may change the mode, not only the buttons.
    QPointer<BatchModeFrame> guarded(this);
    mode_.add_listener([guarded] {
        if (guarded)
            guarded->refresh_mode_state();
    });
    refresh_mode_state();
}

void BatchModeFrame::refresh_mode_state() {
    const bool file_time = ChoiceVar<ChainMode>(mode_).get() == ChainMode::FileTime;
    for (QWidget* control : start_and_gap_)
        control->setEnabled(!file_time);
    for (QWidget* control : file_time_only_)
        control->setEnabled(file_time);
}

TimeFormatFrame::TimeFormatFrame(Settings& settings, const ChangeFn& on_change, QWidget* parent)
    : QGroupBox(u"时间与格式"_s, parent) {
    QGridLayout* grid = frame_grid(this);
    add_label(grid, u"类型："_s, 0, 0, RIGHT);
    add_choice_radios<TimeKind>(grid, 0, 1, settings.var_time_kind, on_change);

    QLabel* fmt_label = add_label(grid, u"预设格式："_s, 1, 0, RIGHT);
    grid->addWidget(make_combo(fmt_label, offered_time_formats(), settings.var_fmt, 20, on_change),
                    1, 1, LEFT);
    grid->addWidget(make_check(u"显示星期"_s, settings.var_weekday, on_change), 1, 2, LEFT);
    QLabel* pos_label = add_label(grid, u"星期位置："_s, 1, 3, RIGHT);
    grid->addWidget(
        make_choice_combo<WeekdayPos>(pos_label, settings.var_weekday_pos, 6, on_change), 1, 4,
        LEFT);
    grid->setColumnStretch(5, 1);
}

StyleFrame::StyleFrame(Settings& settings, const QStringList& font_names, const ChangeFn& on_change,
                       QWidget* parent)
    : QGroupBox(u"位置与样式（时间戳）"_s, parent), settings_(settings) {
    QGridLayout* grid = frame_grid(this);
    QLabel* pos_label = add_label(grid, u"位置预设："_s, 0, 0, RIGHT);
    cbo_pos = make_choice_combo<PositionPreset>(pos_label, settings.pos_time, 8, {});
    grid->addWidget(cbo_pos, 0, 1, LEFT);
    QLabel* x_label = add_label(grid, u"X："_s, 0, 2, RIGHT);
    sb_x = make_spin(x_label, settings.var_time_x, 7, {});
    grid->addWidget(sb_x, 0, 3, LEFT);
    QLabel* y_label = add_label(grid, u"Y："_s, 0, 4, RIGHT);
    sb_y = make_spin(y_label, settings.var_time_y, 7, {});
    grid->addWidget(sb_y, 0, 5, LEFT);

    QLabel* font_label = add_label(grid, u"字体："_s, 1, 0, RIGHT);
    btn_pick_font = new QPushButton(u"选择字体文件"_s);
    grid->addWidget(btn_pick_font, 1, 1, LEFT);
    cbo_font = make_combo(font_label, font_names, settings.var_time_font, 18, on_change);
    grid->addWidget(cbo_font, 1, 2, LEFT);
    chk_font_cn_only = make_check(u"只显示中文字体"_s, settings.var_font_cn_only, {});
    grid->addWidget(chk_font_cn_only, 1, 8, 1, 2, LEFT);
    QLabel* size_label = add_label(grid, u"字号："_s, 1, 3, RIGHT);
    grid->addWidget(make_spin(size_label, settings.var_time_size, 6, on_change), 1, 4, LEFT);
    QLabel* colour_label = add_label(grid, u"颜色："_s, 1, 5, RIGHT);
    grid->addWidget(make_colour_entry(colour_label, settings.var_time_color), 1, 6, LEFT);
    btn_pick_color = new QPushButton(u"色板…"_s);
    grid->addWidget(btn_pick_color, 1, 7, CENTRED);

    QLabel* outline_label = add_label(grid, u"描边色："_s, 2, 0, RIGHT);
    grid->addWidget(make_colour_entry(outline_label, settings.var_time_outline), 2, 1, LEFT);
    btn_pick_outline = new QPushButton(u"色板…"_s);
    grid->addWidget(btn_pick_outline, 2, 2, CENTRED);
    QLabel* width_label = add_label(grid, u"描边粗细："_s, 2, 3, RIGHT);
    grid->addWidget(make_spin(width_label, settings.var_time_outline_w, 7, on_change), 2, 4, LEFT);
    QLabel* scale_label = add_label(grid, u"放大："_s, 2, 5, RIGHT);
    grid->addWidget(make_spin(scale_label, settings.var_time_scale, 7, on_change), 2, 6, LEFT);
    QLabel* opacity_label = add_label(grid, u"透明度："_s, 2, 7, RIGHT);
    grid->addWidget(make_spin(opacity_label, settings.var_time_opacity, 7, on_change), 2, 8, LEFT);

    grid->addWidget(make_check(u"启用锯齿感（像素化）"_s, settings.var_jagged, on_change), 3, 0,
                    LEFT);
    QLabel* strength_label = add_label(grid, u"强度："_s, 3, 1, RIGHT);
    grid->addWidget(make_spin(strength_label, settings.var_jagged_strength, 7, on_change), 3, 2,
                    LEFT);
    QCheckBox* spacing_on =
        make_check(u"启用时间戳字间距"_s, settings.var_time_spacing_en, on_change);
    grid->addWidget(spacing_on, 3, 3, LEFT);
    QLabel* spacing_label = add_label(grid, u"像素："_s, 3, 4, RIGHT);
    sb_spacing = make_spin(spacing_label, settings.var_time_spacing, 6, on_change);
    grid->addWidget(sb_spacing, 3, 5, LEFT);
    grid->setColumnStretch(10, 1);

    connect(cbo_pos, &QComboBox::activated, this, &StyleFrame::position_preset_chosen);
    for (TextSpinBox* spin : {sb_x, sb_y}) {
        // An edit makes the place custom at once: the preset would move it back otherwise.
        connect(spin, &TextSpinBox::text_typed, this, &StyleFrame::position_typed);
        connect(spin, &TextSpinBox::stepped, this, &StyleFrame::position_typed);
        // Focus leaving the box and the Return key.
        connect(spin, &QAbstractSpinBox::editingFinished, this, &StyleFrame::position_typed);
    }
    connect(btn_pick_font, &QPushButton::clicked, this, &StyleFrame::pick_font_requested);
    connect(chk_font_cn_only, &QCheckBox::clicked, this, &StyleFrame::chinese_only_toggled);
    connect(btn_pick_color, &QPushButton::clicked, this, &StyleFrame::pick_colour_requested);
    connect(btn_pick_outline, &QPushButton::clicked, this,
            &StyleFrame::pick_outline_colour_requested);
}

void StyleFrame::show_font_names(const QStringList& names, const QString& chosen) {
    const QSignalBlocker blocker(cbo_font);
    cbo_font->clear();
    cbo_font->addItems(names);
    cbo_font->setEditText(chosen);
}

void StyleFrame::refresh_spacing_state() {
    bool on = false;
    try {
        on = settings_.var_time_spacing_en.get_bool();
    } catch (const SettingReadError&) {
        // A text that is no boolean leaves the spacing off.
    }
    sb_spacing->setEnabled(on);
}

OutputModeFrame::OutputModeFrame(Settings& settings, const ChangeFn& on_change, QWidget* parent)
    : QGroupBox(u"输出模式（极速选项）"_s, parent) {
    QGridLayout* grid = frame_grid(this);
    grid->addWidget(make_radio(u"内封 MKV（ASS）— 速度最快，效果最好（推荐）"_s,
                               OutputMode::SoftSubtitle, settings.var_output_mode, on_change),
                    0, 0, LEFT);
    grid->addWidget(make_radio(u"硬字幕（烧录）— 最慢，但观感最一致"_s, OutputMode::BurnIn,
                               settings.var_output_mode, on_change),
                    1, 0, LEFT);
    QLabel* parallel_label = add_label(grid, u"同时处理视频数："_s, 0, 1, RIGHT);
    grid->addWidget(make_spin(parallel_label, settings.var_parallel, 4, {}), 0, 2, LEFT);
    chk_embed_font = make_check(u"MKV 内嵌时间字体"_s, settings.var_embed_font, {});
    chk_embed_font->setToolTip(
        u"把绘制时间的字体（只含用到的字符，通常几 KB）放进内封 MKV，"
        "没有装这个字体的电视、手机和电脑也能按预览显示时间。字体授权不允许嵌入时不嵌入，并给出说明。"_s);
    grid->addWidget(chk_embed_font, 1, 1, 1, 2, LEFT);
    grid->setColumnStretch(3, 1);
}

StampTab::StampTab(Settings& settings, const QStringList& font_names, const ChangeFn& on_change,
                   QWidget* parent)
    : QTabWidget(parent) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(4, 4, 4, 4);
    batch_mode = new BatchModeFrame(settings, on_change);
    time_format = new TimeFormatFrame(settings, on_change);
    style = new StyleFrame(settings, font_names, on_change);
    output_mode = new OutputModeFrame(settings, on_change);
    for (QGroupBox* frame :
         std::initializer_list<QGroupBox*>{batch_mode, time_format, style, output_mode})
        column->addWidget(frame);
    column->addStretch(1);
    addTab(page, u"时间戳设置"_s);
}

} // namespace korvel
