/*
 * Builds the group boxes in which the user sets how each video's clock starts, how the time is
 * written, how the stamp looks and how it is put into the output. Small helpers create a control,
 * bind it to its setting and make it its label's buddy, and the frames place the results in grids.
 * Qt calls slots in the order they were connected, so a helper binds first and connects the
 * caller's command second: the command then finds the new value in the setting. Fields that matter
 * only in some modes are switched by enable_while, while buttons that need a chooser just emit a
 * signal for the owner.
 */
#include "gui/stamp_frames.h"

#include "base/setting_values.h"
#include "base/settings.h"
#include "gui/enabled_state.h"
#include "gui/file_time_fields.h"
#include "gui/form_layout.h"
#include "gui/format_examples.h"
#include "gui/place_spins.h"
#include "gui/setting_binding.h"
#include "gui/text_spin_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// What each choice does, as its radio button's tooltip.
QString choice_tip(ChainMode mode) {
    // There is no default label, so a compiler that checks switches over enums can point here when
    // ChainMode gains a value. A value outside the cases gets an empty tooltip.
    switch (mode) {
    case ChainMode::Chain:
        return u"第一个视频从“起始时间”开始计时，之后每个视频接着前一个视频的结束时间，"
               u"再加上“间隔”。"_s;
    case ChainMode::FixedStart:
        return u"所有视频都从同一个“起始时间”开始计时。"_s;
    case ChainMode::TxtList:
        return u"按列表顺序，第 n 个视频从 TXT 文件里的第 n 个时间开始计时。"_s;
    case ChainMode::FileTime:
        return u"每个视频从自己的拍摄时间开始计时：依次查找 GoPro 的 GPS 时间、相机写在旁边的"
               u"伴随文件（大疆的 SRT、索尼的 XML）、QuickTime 创建时间、文件名里的时间、"
               u"creation_time 标签和文件的修改时间。"_s;
    }
    return {};
}

// The radio helpers below call choice_tip with the choice's own type and let overloading pick the
// function, so a further choice used with them needs an overload of its own.
QString choice_tip(TimeKind kind) {
    return kind == TimeKind::Running ? u"时间随视频播放一秒一秒地走动。"_s
                                     : u"整个视频只显示开始时间，不走动。"_s;
}

// A number setting's range as its tooltip names it ("8–512").
QString range_text(const SettingVar& var) {
    // The setting must have a row in the settings table, because the result of the lookup is
    // dereferenced.
    return range_text(*setting_row(var));
}

// A spin box over the setting's range, labelled by `label`.
TextSpinBox* make_unbound_spin(QLabel* label, const SettingVar& var, int width_chars) {
    // The setting must have a row, and the row a number range, since both are dereferenced. The
    // setting serves only for its range here: its value is neither shown nor written until the
    // caller binds the box.
    auto* spin = new TextSpinBox(*number_range(*setting_row(var)));
    set_width_chars(spin, width_chars);
    label->setBuddy(spin);
    return spin;
}

// A spin box bound to its setting, over the setting's range, labelled by `label`; `command` runs
// after each step.
TextSpinBox* make_spin(QLabel* label, SettingVar& var, int width_chars, const ChangeFn& command) {
    TextSpinBox* spin = make_unbound_spin(label, var, width_chars);
    bind_spin(spin, var);
    // An empty ChangeFn means no command. It must not be connected, because calling an empty
    // std::function throws. Typed text reaches the setting through bind_spin, but the command runs
    // on steps alone.
    if (command)
        QObject::connect(spin, &TextSpinBox::stepped, spin, command);
    return spin;
}

QLineEdit* make_entry(QLabel* label, SettingVar& var, int width_chars, bool stretched) {
    auto* edit = new QLineEdit;
    // A stretched entry gets a minimum width, so that it can grow with its grid cell; the others
    // keep a fixed one.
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
    // "#RRGGBB" takes 7 characters. The other 3 leave room for letters wider than the "0" that
    // widths are counted in.
    set_width_chars(edit, 10);
    bind_colour_edit(edit, var);
    label->setBuddy(edit);
    return edit;
}

template <typename Choice>
QRadioButton* make_radio(const QString& text, Choice value, SettingVar& var,
                         const ChangeFn& on_change, const QString& tip) {
    auto* radio = new QRadioButton(text);
    radio->setToolTip(tip);
    bind_radio(radio, ChoiceVar<Choice>(var), value);
    // Connected after bind_radio, so the setting already holds this button's value when on_change
    // runs. Nothing checks for an empty function here, so on_change must hold one.
    QObject::connect(radio, &QRadioButton::clicked, radio, on_change);
    return radio;
}

QCheckBox* make_check(const QString& text, SettingVar& var, const ChangeFn& command,
                      const QString& tip) {
    auto* box = new QCheckBox(text);
    box->setToolTip(tip);
    bind_check_box(box, var);
    // The binding above was connected first, so the command reads the new state of the setting.
    if (command)
        QObject::connect(box, &QCheckBox::clicked, box, command);
    return box;
}

// What every combo box of the tab gets once bound: its width, the command a choice runs and its
// label as buddy.
QComboBox* finish_combo(QComboBox* combo, QLabel* label, int width_chars,
                        const ChangeFn& on_selection) {
    set_width_chars(combo, width_chars);
    // The caller must have bound the box already: its binding listens to the same signal and has
    // to write the setting before this command runs.
    if (on_selection)
        QObject::connect(combo, &QComboBox::activated, combo, on_selection);
    label->setBuddy(combo);
    return combo;
}

// An editable combo box offering `values`; any typed text is kept.
QComboBox* make_combo(QLabel* label, const QStringList& values, SettingVar& var, int width_chars,
                      const ChangeFn& on_selection) {
    auto* combo = new QComboBox;
    // This has to come before bind_combo, which listens to typed text only if the box is editable
    // when it is bound.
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
    // The ChoiceVar overload of bind_combo adds the labels itself, so no items are added here. The
    // box stays read-only, and a setting that matches no label shows as an empty box.
    bind_combo(combo, ChoiceVar<Choice>(var));
    return finish_combo(combo, label, width_chars, on_selection);
}

// A radio button for each of a choice's labels, in their order, from `column` on.
template <typename Choice>
void add_choice_radios(QGridLayout* grid, int row, int column, SettingVar& var,
                       const ChangeFn& on_change) {
    // The column moves on by one for each label: starting at column 1, the first label goes to
    // column 1 and the second to column 2. The caller must keep that many cells of the row free.
    for (const ChoiceLabel<Choice>& entry : choice_labels(Choice{}))
        grid->addWidget(make_radio(QString::fromUtf16(entry.label), entry.value, var, on_change,
                                   choice_tip(entry.value)),
                        row, column++, LEFT);
}

// A radio button for each of a choice's labels, in their order, side by side: a row that keeps
// its own spacing whatever the widths of the grid's columns below it.
template <typename Choice>
QHBoxLayout* choice_radio_row(SettingVar& var, const ChangeFn& on_change) {
    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    for (const ChoiceLabel<Choice>& entry : choice_labels(Choice{}))
        row->addWidget(make_radio(QString::fromUtf16(entry.label), entry.value, var, on_change,
                                  choice_tip(entry.value)));
    // The stretch at the end takes the spare width, so the buttons stay together instead of
    // spreading over the row.
    row->addStretch(1);
    return row;
}

// The same tooltip on a control and on the label that names it.
template <typename Control> Control* tipped(QLabel* label, Control* control, const QString& tip) {
    // Returns the control with its own type, so the call can wrap a make_ helper and still give a
    // QLineEdit* or QComboBox*.
    label->setToolTip(tip);
    control->setToolTip(tip);
    return control;
}

} // namespace

// These are offers, not limits: the box that shows them is editable, so a setting may hold a
// format that is not in this list.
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
    : QGroupBox(literal_ampersands(u"批量模式 & 起始/间隔"_s), parent) {
    QGridLayout* grid = frame_grid(this);
    add_label(grid, u"模式："_s, 0, 0);
    // The row spans columns 1 to 4, so its buttons do not widen the single columns that the fields
    // below share.
    grid->addLayout(choice_radio_row<ChainMode>(settings.var_mode, on_change), 0, 1, 1, 4);

    QLabel* start_label = add_label(grid, u"起始时间："_s, 1, 0);
    QLineEdit* start = tipped(start_label, make_entry(start_label, settings.var_start, 20, false),
                              u"链式顺延时第一个视频、固定起点时每个视频开始计时的时刻，"
                              u"如 2026-12-16 08:30:00。\n仅用于“链式顺延”和“固定起点”模式。"_s);
    // A typed character is written to the setting on the key press, through textEdited, so
    // on_change finds the new start when the key comes up again.
    on_key_release(start, on_change);
    grid->addWidget(start, 1, 1, LEFT);
    QLabel* gap_label = add_label(grid, u"间隔（链式顺延）："_s, 1, 2, RIGHT);
    QLineEdit* gap = tipped(gap_label, make_entry(gap_label, settings.var_gap, 8, false),
                            u"前一个视频结束到下一个视频开始之间相隔的时长，格式 HH:MM:SS，"
                            u"如 00:05:00 即 5 分钟。\n仅用于“链式顺延”模式。"_s);
    grid->addWidget(gap, 1, 3, LEFT);

    QLabel* txt_label = add_label(grid, u"TXT 文件："_s, 2, 0);
    QLineEdit* txt = tipped(txt_label, make_entry(txt_label, settings.var_txt, 40, true),
                            u"每行一个开始时间的文本文件：第 n 行给列表中的第 n 个视频。\n"
                            u"仅用于“TXT 指定”模式。"_s);
    on_key_release(txt, on_change);
    grid->addWidget(txt, 2, 1, 1, 2, STRETCHED);
    btn_pick_txt = new QPushButton(u"选择 TXT"_s);
    btn_pick_txt->setToolTip(u"选择存有开始时间列表的 TXT 文件。"_s);
    grid->addWidget(btn_pick_txt, 2, 3, CENTRED);
    // Just the widgets returned as file_time_only are kept, for the enabling by mode at the end.
    const QList<QWidget*> file_time_only =
        add_file_time_fields(grid, 3, 1, settings).file_time_only;
    grid->setColumnStretch(4, 1);
    connect(btn_pick_txt, &QPushButton::clicked, this, &BatchModeFrame::pick_txt_requested);

    // Each field is enabled in the modes that read it.
    SettingVar& mode = settings.var_mode;
    // Makes the condition for enable_while from a list of modes. The modes are copied into a QList
    // because the array behind an initializer_list ends with the calling expression, while the
    // condition is called again later.
    const auto in_modes = [&mode](std::initializer_list<ChainMode> modes) {
        return [&mode, modes = QList<ChainMode>(modes)] {
            // The setting may hold a text that is no mode. The optional is then empty and the
            // condition false, so the fields of all the modes are disabled.
            const std::optional<ChainMode> now = ChoiceVar<ChainMode>(mode).get();
            return now && modes.contains(*now);
        };
    };
    // With Chain the start and the gap are enabled, and with FixedStart the start alone. TxtList
    // leaves only the TXT row of these, and FileTime only the widgets collected above.
    enable_while({start_label, start}, {&mode},
                 in_modes({ChainMode::Chain, ChainMode::FixedStart}));
    enable_while({gap_label, gap}, {&mode}, in_modes({ChainMode::Chain}));
    enable_while({txt_label, txt, btn_pick_txt}, {&mode}, in_modes({ChainMode::TxtList}));
    enable_while(file_time_only, {&mode}, in_modes({ChainMode::FileTime}));
}

TimeFormatFrame::TimeFormatFrame(Settings& settings, const ChangeFn& on_change, QWidget* parent)
    : QGroupBox(u"时间与格式"_s, parent) {
    QGridLayout* grid = frame_grid(this);
    add_label(grid, u"类型："_s, 0, 0, RIGHT);
    add_choice_radios<TimeKind>(grid, 0, 1, settings.var_time_kind, on_change);

    QLabel* fmt_label = add_label(grid, u"预设格式："_s, 1, 0, RIGHT);
    QComboBox* fmt = tipped(
        fmt_label, make_combo(fmt_label, offered_time_formats(), settings.var_fmt, 20, on_change),
        u"时间的写法：%Y 年，%m 月，%d 日，%H 时，%M 分，%S 秒，%f 微秒（6 位）；"
        u"其他文字照原样显示。\n列表中每项后面是它今天的样子；也可以直接输入自己的格式。"_s);
    show_format_examples(fmt);
    grid->addWidget(fmt, 1, 1, LEFT);
    SettingVar& weekday = settings.var_weekday;
    grid->addWidget(
        make_check(u"显示星期"_s, weekday, on_change, u"在日期旁加上“星期一”这样的星期。"_s), 1, 2,
        LEFT);
    QLabel* pos_label = add_label(grid, u"星期位置："_s, 1, 3, RIGHT);
    QComboBox* pos = tipped(
        pos_label, make_choice_combo<WeekdayPos>(pos_label, settings.var_weekday_pos, 6, on_change),
        u"星期写在日期之前（左侧）还是之后（右侧）。\n仅在勾选“显示星期”时有效。"_s);
    grid->addWidget(pos, 1, 4, LEFT);
    // The empty column after the last field takes the spare width and keeps the fields together on
    // the left.
    grid->setColumnStretch(5, 1);
    enable_while({pos_label, pos}, {&weekday}, [&weekday] { return setting_is_on(weekday); });
}

StyleFrame::StyleFrame(Settings& settings, const QStringList& font_names, const ChangeFn& on_change,
                       QWidget* parent)
    : QGroupBox(u"位置与样式（时间戳）"_s, parent), settings_(settings) {
    QGridLayout* grid = frame_grid(this);
    QLabel* pos_label = add_label(grid, u"位置预设："_s, 0, 0, RIGHT);
    // No command is passed, because a choice is reported by position_preset_chosen, connected at
    // the end of this constructor.
    cbo_pos =
        tipped(pos_label, make_choice_combo<PositionPreset>(pos_label, settings.pos_time, 8, {}),
               u"时间戳放在画面的哪个角或正中，每个视频按自己的画面大小放置。\n"
               u"在预览里拖动时间戳或修改 X、Y 后变为“自定义”。"_s);
    grid->addWidget(cbo_pos, 0, 1, LEFT);
    QLabel* x_label = add_label(grid, u"X："_s, 0, 2, RIGHT);
    // X and Y are made without a binding because PlaceSpins, created below, takes both boxes
    // together with their settings and can also show a derived place in them.
    sb_x = tipped(x_label, make_unbound_spin(x_label, settings.var_time_x, 7),
                  u"时间戳左上角到画面左边的距离（像素）；修改后位置预设变为“自定义”。"_s);
    grid->addWidget(sb_x, 0, 3, LEFT);
    QLabel* y_label = add_label(grid, u"Y："_s, 0, 4, RIGHT);
    sb_y = tipped(y_label, make_unbound_spin(y_label, settings.var_time_y, 7),
                  u"时间戳左上角到画面上边的距离（像素）；修改后位置预设变为“自定义”。"_s);
    grid->addWidget(sb_y, 0, 5, LEFT);
    place_ = new PlaceSpins(sb_x, sb_y, settings.var_time_x, settings.var_time_y, this);

    QLabel* font_label = add_label(grid, u"字体："_s, 1, 0, RIGHT);
    btn_pick_font = new QPushButton(u"选择字体文件"_s);
    btn_pick_font->setToolTip(u"从磁盘选一个字体文件（.ttf、.otf、.ttc）来绘制时间戳。"_s);
    grid->addWidget(btn_pick_font, 1, 1, LEFT);
    cbo_font = tipped(font_label,
                      make_combo(font_label, font_names, settings.var_time_font, 18, on_change),
                      u"绘制时间戳的字体：从列表中选择，或输入字体名称。"_s);
    // This must follow tipped(), as mark_unreadable keeps the tooltip it finds and puts it back
    // once the problem is gone. An empty optional from value_problem becomes the empty text that
    // means no problem.
    mark_unreadable(cbo_font, cbo_font->lineEdit(), settings.var_time_font,
                    [row = setting_row(settings.var_time_font)](const QString& text) {
                        return value_problem(*row, text).value_or(QString());
                    });
    grid->addWidget(cbo_font, 1, 2, LEFT);
    chk_font_cn_only = make_check(u"只显示中文字体"_s, settings.var_font_cn_only, {},
                                  u"字体列表只列出能显示中文的字体。"_s);
    grid->addWidget(chk_font_cn_only, 1, 8, 1, 2, LEFT);
    QLabel* size_label = add_label(grid, u"字号："_s, 1, 3, RIGHT);
    // The adjacent literals are joined before arg() runs, so "%1" may stand in any of them. The
    // "3%" in the text is left alone because no digit follows its percent sign; one that did would
    // be taken for a place marker. The share itself is 32 / 1080, or about 0.03.
    grid->addWidget(tipped(size_label, make_spin(size_label, settings.var_time_size, 6, on_change),
                           u"文字的高度（像素，%1），按视频画面的实际像素计算：1080p 的视频"
                           u"用 32 约为画面高度的 3%。"_s.arg(range_text(settings.var_time_size))),
                    1, 4, LEFT);
    QLabel* colour_label = add_label(grid, u"颜色："_s, 1, 5, RIGHT);
    // The colour fields have no command of their own: a complete colour reaches the setting
    // through bind_colour_edit, and whoever needs it has to listen to the setting.
    grid->addWidget(tipped(colour_label, make_colour_entry(colour_label, settings.var_time_color),
                           u"文字的颜色，写作 #RRGGBB，如 #FFFFFF 为白色。"_s),
                    1, 6, LEFT);
    btn_pick_color = new QPushButton(u"色板…"_s);
    btn_pick_color->setToolTip(u"从色板中挑选文字的颜色。"_s);
    grid->addWidget(btn_pick_color, 1, 7, CENTRED);

    QLabel* outline_label = add_label(grid, u"描边色："_s, 2, 0, RIGHT);
    grid->addWidget(tipped(outline_label,
                           make_colour_entry(outline_label, settings.var_time_outline),
                           u"文字外轮廓的颜色，写作 #RRGGBB，如 #000000 为黑色。"_s),
                    2, 1, LEFT);
    btn_pick_outline = new QPushButton(u"色板…"_s);
    btn_pick_outline->setToolTip(u"从色板中挑选描边的颜色。"_s);
    grid->addWidget(btn_pick_outline, 2, 2, CENTRED);
    QLabel* width_label = add_label(grid, u"描边粗细："_s, 2, 3, RIGHT);
    grid->addWidget(tipped(width_label,
                           make_spin(width_label, settings.var_time_outline_w, 7, on_change),
                           u"外轮廓的宽度（像素，%1）；0 为不描边。"_s.arg(
                               range_text(settings.var_time_outline_w))),
                    2, 4, LEFT);
    QLabel* scale_label = add_label(grid, u"放大："_s, 2, 5, RIGHT);
    grid->addWidget(tipped(scale_label,
                           make_spin(scale_label, settings.var_time_scale, 7, on_change),
                           u"在字号之上整体放大或缩小的倍数（%1）；1.0 为原大小。"_s.arg(
                               range_text(settings.var_time_scale))),
                    2, 6, LEFT);
    QLabel* opacity_label = add_label(grid, u"透明度："_s, 2, 7, RIGHT);
    grid->addWidget(tipped(opacity_label,
                           make_spin(opacity_label, settings.var_time_opacity, 7, on_change),
                           u"时间戳有多不透明（%1）：1.0 完全不透明，0.5 半透明，0 看不见。"_s.arg(
                               range_text(settings.var_time_opacity))),
                    2, 8, LEFT);

    SettingVar& jagged = settings.var_jagged;
    grid->addWidget(make_check(u"启用锯齿感（像素化）"_s, jagged, on_change,
                               u"让预览中的时间戳呈像素块状；只影响预览，不影响输出的视频。"_s),
                    3, 0, LEFT);
    QLabel* strength_label = add_label(grid, u"强度："_s, 3, 1, RIGHT);
    TextSpinBox* strength = tipped(
        strength_label, make_spin(strength_label, settings.var_jagged_strength, 7, on_change),
        u"像素块的大小（%1）；1 即不做像素化。\n仅在勾选“启用锯齿感”时有效。"_s.arg(
            range_text(settings.var_jagged_strength)));
    grid->addWidget(strength, 3, 2, LEFT);
    SettingVar& spacing = settings.var_time_spacing_en;
    QCheckBox* spacing_on = make_check(u"启用时间戳字间距"_s, spacing, on_change,
                                       u"在时间戳的字与字之间加入额外的间距。"_s);
    grid->addWidget(spacing_on, 3, 3, LEFT);
    QLabel* spacing_label = add_label(grid, u"像素："_s, 3, 4, RIGHT);
    sb_spacing =
        tipped(spacing_label, make_spin(spacing_label, settings.var_time_spacing, 6, on_change),
               u"字与字之间额外的间距（像素，%1）。\n仅在勾选“启用时间戳字间距”时有效。"_s.arg(
                   range_text(settings.var_time_spacing)));
    grid->addWidget(sb_spacing, 3, 5, LEFT);
    // These two are not passed to enable_while. They follow the spacing switch only when
    // refresh_spacing_state is called, and this constructor does not call it.
    spacing_controls_ = {spacing_label, sb_spacing};
    // Column 10 lies beyond the last used one, as the check box for Chinese fonts spans columns 8
    // and 9.
    grid->setColumnStretch(10, 1);
    enable_while({strength_label, strength}, {&jagged},
                 [&jagged] { return setting_is_on(jagged); });

    // make_choice_combo connected its binding earlier, so pos_time already holds the chosen preset
    // when this signal goes out.
    connect(cbo_pos, &QComboBox::activated, this, &StyleFrame::position_preset_chosen);
    // An edit makes the place custom at once: the preset would move it back otherwise.
    connect(place_, &PlaceSpins::edited, this, &StyleFrame::position_typed);
    connect(btn_pick_font, &QPushButton::clicked, this, &StyleFrame::pick_font_requested);
    // The check box's binding comes first here too, so a receiver can read var_font_cn_only and
    // find the new state.
    connect(chk_font_cn_only, &QCheckBox::clicked, this, &StyleFrame::chinese_only_toggled);
    connect(btn_pick_color, &QPushButton::clicked, this, &StyleFrame::pick_colour_requested);
    connect(btn_pick_outline, &QPushButton::clicked, this,
            &StyleFrame::pick_outline_colour_requested);
}

void StyleFrame::show_font_names(const QStringList& names, const QString& chosen) {
    // Refilling the list changes the current item several times. The blocker keeps the box from
    // announcing that, so no listener takes it for a choice by the user.
    const QSignalBlocker blocker(cbo_font);
    cbo_font->clear();
    cbo_font->addItems(names);
    // This must come last: clear() empties the field, and adding items to an empty box selects the
    // first of them. With the names "A" and "B" and the chosen font "C", the field would otherwise
    // show "A". The setting is not written, so the caller should pass the font it holds.
    cbo_font->setEditText(chosen);
}

void StyleFrame::show_derived_place(std::optional<QPoint> place) {
    place_->show_derived(place);
}

void StyleFrame::refresh_spacing_state() {
    for (QWidget* control : spacing_controls_)
        control->setEnabled(setting_is_on(settings_.var_time_spacing_en));
}

OutputModeFrame::OutputModeFrame(Settings& settings, const ChangeFn& on_change, QWidget* parent)
    : QGroupBox(u"输出模式（极速选项）"_s, parent) {
    QGridLayout* grid = frame_grid(this);
    SettingVar& mode = settings.var_output_mode;
    // Both buttons write the same setting. Once in the grid they share this frame as parent, and
    // Qt's auto-exclusive rule then lets one of them be checked at a time, without touching the
    // radio buttons of the other frames.
    grid->addWidget(make_radio(u"内封 MKV（ASS）— 速度最快，效果最好（推荐）"_s,
                               OutputMode::SoftSubtitle, mode, on_change,
                               u"时间戳作为字幕轨放进 MKV，画面不重新编码：快，画质不变，"
                               u"播放器里可以开关字幕。输出一律为 .mkv。"_s),
                    0, 0, LEFT);
    grid->addWidget(make_radio(u"硬字幕（烧录）— 最慢，但观感最一致"_s, OutputMode::BurnIn, mode,
                               on_change,
                               u"时间戳画进视频画面，需要重新编码：慢，但在任何播放器上都一样，"
                               u"也关不掉。"_s),
                    1, 0, LEFT);
    QLabel* parallel_label = add_label(grid, u"同时处理视频数："_s, 0, 1, RIGHT);
    // The empty command means that a step only writes the setting. The same holds for the memory
    // limit below.
    grid->addWidget(tipped(parallel_label, make_spin(parallel_label, settings.var_parallel, 4, {}),
                           u"同时处理的视频个数（%1）；CPU 核数较少时建议 1–2，"
                           u"硬字幕尤其占用 CPU。"_s.arg(range_text(settings.var_parallel))),
                    0, 2, LEFT);
    chk_embed_font = make_check(u"MKV 内嵌时间字体"_s, settings.var_embed_font, {},
                                u"把绘制时间的字体（只含用到的字符，通常几 KB）放进内封 MKV，"
                                u"没有装这个字体的电视、手机和电脑也能按预览显示时间。字体授权不允"
                                u"许嵌入时不嵌入，并给出说明。"
                                u"\n仅用于内封 MKV。"_s);
    grid->addWidget(chk_embed_font, 1, 1, 1, 2, LEFT);
    QLabel* memory_label = add_label(grid, u"单个视频内存上限（百分比）："_s, 0, 3, RIGHT);
    grid->addWidget(
        tipped(memory_label, make_spin(memory_label, settings.var_memory_share_percent, 4, {}),
               u"单个视频最多可占用本机内存的百分比（%1）。开始每个视频前按画面大小估计它要用"
               u"的内存：单个视频超过这个比例时不处理并说明原因；同时处理的视频合计不超过本机内存"
               u"的四分之三（这个比例更高时按这个比例），放不下时少处理几个。"_s.arg(
                   range_text(settings.var_memory_share_percent))),
        0, 4, LEFT);
    grid->setColumnStretch(5, 1);
    // Comparing the optional directly also covers a setting that holds no known mode: an empty
    // optional equals no value, so the check box is disabled.
    enable_while({chk_embed_font}, {&mode},
                 [&mode] { return ChoiceVar<OutputMode>(mode).get() == OutputMode::SoftSubtitle; });
}

StampPanel::StampPanel(Settings& settings, const QStringList& font_names, const ChangeFn& on_change,
                       QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    // The group boxes bring their own borders, so the panel adds no margin around them.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The frames are created without a parent. Adding them to the panel's layout below makes the
    // panel their parent, and it deletes them with itself.
    batch_mode = new BatchModeFrame(settings, on_change);
    time_format = new TimeFormatFrame(settings, on_change);
    style = new StyleFrame(settings, font_names, on_change);
    output_mode = new OutputModeFrame(settings, on_change);
    // The element type is spelled out because the four pointers have different types, from which a
    // plain braced list could not deduce one. Their order here is their order from top to bottom.
    for (QGroupBox* frame :
         std::initializer_list<QGroupBox*>{batch_mode, time_format, style, output_mode})
        column->addWidget(frame);
}

} // namespace korvel
