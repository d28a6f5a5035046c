#include "gui/lower_blocks.h"

#include "base/setting_values.h"
#include "base/settings.h"
#include "gui/enabled_state.h"
#include "gui/form_layout.h"
#include "gui/setting_binding.h"
#include "gui/space_mark_edit.h"
#include "gui/text_spin_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

constexpr int PROGRESS_BAR_LENGTH_PX = 480;

QProgressBar* make_progress_bar() {
    auto* bar = new QProgressBar;
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedWidth(PROGRESS_BAR_LENGTH_PX);
    return bar;
}

// The same tooltip on a control and on the label that names it.
void tip(QLabel* label, QWidget* control, const QString& text) {
    label->setToolTip(text);
    control->setToolTip(text);
}

} // namespace

CustomTextBlock::CustomTextBlock(Settings& settings, const std::function<void()>& on_change,
                                 QWidget* parent)
    : QGroupBox(u"文字扩展"_s, parent) {
    QGridLayout* grid = frame_grid(this);
    auto* enable = new QCheckBox(u"自定义文字在日期右侧"_s);
    enable->setToolTip(u"勾选时自定义文字放在日期时间之后，不勾选时放在之前。"_s);
    bind_check_box(enable, settings.var_custom_enable);
    connect(enable, &QCheckBox::clicked, this, on_change);
    grid->addWidget(enable, 0, 0, 1, 6, LEFT);

    QLabel* text_label = add_label(grid, u"自定义文字："_s, 1, 0, RIGHT);
    auto* text = new QLineEdit;
    set_min_width_chars(text, 24);
    bind_line_edit(text, settings.var_custom_text);
    text_label->setBuddy(text);
    tip(text_label, text, u"加在日期时间旁边的文字，如地点或设备名；留空则只显示日期时间。"_s);
    grid->addWidget(text, 1, 1, STRETCHED);
    QLabel* sep_label = add_label(grid, u"分隔符："_s, 1, 2, RIGHT);
    auto* sep = new SpaceMarkEdit;
    set_width_chars(sep, 8);
    bind_line_edit(sep, settings.var_custom_sep);
    // An empty separator stands for one blank, as a blank does.
    sep->setPlaceholderText(u"空格"_s);
    sep_label->setBuddy(sep);
    tip(sep_label, sep,
        u"自定义文字与日期时间之间、以及各份自定义文字之间的分隔符。"
        u"默认是一个空格，框中以“␣”标出；留空也按一个空格处理。"_s);
    grid->addWidget(sep, 1, 3, LEFT);
    QLabel* density_label = add_label(grid, u"密结强度(0-10)："_s, 1, 4, RIGHT);
    const SettingRow& density_row = *setting_row(settings.var_custom_density);
    auto* density = new TextSpinBox(*number_range(density_row));
    set_width_chars(density, 5);
    bind_spin(density, settings.var_custom_density);
    connect(density, &TextSpinBox::stepped, this, on_change);
    density_label->setBuddy(density);
    tip(density_label, density,
        u"自定义文字重复的份数（%1）：0 和 1 都只显示一份，3 显示三份，"
        u"各份之间用分隔符隔开。"_s.arg(range_text(density_row)));
    grid->addWidget(density, 1, 5, LEFT);
    grid->setColumnStretch(1, 1);

    // Without a custom text, where it goes, how it is joined and how often it repeats do nothing.
    SettingVar& custom = settings.var_custom_text;
    enable_while({enable, sep_label, sep, density_label, density}, {&custom},
                 [&custom] { return !custom.text().isEmpty(); });
}

RunBlock::RunBlock(QWidget* parent) : QFrame(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    // Parented at once, so that the focus order is the order of creation, not of placing.
    btn_run = new QPushButton(u"开始处理"_s, this);
    btn_run->setToolTip(u"按当前设置处理列表中的全部视频。"_s);
    chk_continue = new QCheckBox(u"出错后继续"_s, this);
    chk_continue->setToolTip(
        u"某个视频处理失败时继续处理其余视频；不勾选则第一个失败后停止整批。"_s);
    btn_retry = new QPushButton(u"重试失败项"_s, this);
    btn_retry->setToolTip(u"重新处理上一次失败或没有开始的视频。"_s);
    btn_retry->setEnabled(false);
    btn_cancel = new QPushButton(u"取消"_s, this);
    btn_cancel->setEnabled(false);
    btn_notice = new QPushButton(u"合规与使用声明"_s, this);
    row->addWidget(btn_run);
    row->addWidget(chk_continue);
    row->addWidget(btn_retry);
    row->addStretch(1);
    row->addWidget(btn_notice);
    row->addSpacing(6);
    row->addWidget(btn_cancel);
    connect(btn_notice, &QPushButton::clicked, this, &RunBlock::notice_requested);
}

ProgressBlock::ProgressBlock(QWidget* parent) : QGroupBox(u"进度"_s, parent) {
    QGridLayout* grid = frame_grid(this);
    prog_total = make_progress_bar();
    grid->addWidget(prog_total, 0, 0, STRETCHED);
    lbl_total = new QLabel(u"总进度：0%"_s);
    grid->addWidget(lbl_total, 0, 1, RIGHT);
    lbl_time_left = new QLabel;
    grid->addWidget(lbl_time_left, 0, 2, Qt::AlignLeft | Qt::AlignVCenter);
    // The run as a whole beside its bar, so that the block has no line that is empty at rest
    // but the last run's summary.
    lbl_run = new QLabel;
    grid->addWidget(lbl_run, 0, 3, Qt::AlignLeft | Qt::AlignVCenter);
    // One line of counts: a wrapped label would get the height of one line in the window's
    // layout and show half of each.
    lbl_summary = new QLabel;
    grid->addWidget(lbl_summary, 1, 0, 1, 4, Qt::AlignLeft | Qt::AlignVCenter);
    grid->setColumnStretch(3, 1);
}

} // namespace korvel
