/*
 * Builds the four controls that say how a file's own clock is read and places them as label and
 * field pairs in a grid the caller owns. Each make_ function creates one control and ties it to
 * its setting. The three that take free text also get a check, one of the _problem functions,
 * which answers with the user's text or an empty string when the setting reads.
 * add_file_time_fields calls them in turn, lays the pairs out and returns the pointers.
 */
#include "gui/file_time_fields.h"

#include "base/choice_var.h"
#include "base/settings.h"
#include "gui/form_layout.h"
#include "gui/setting_binding.h"
#include "timetext/file_clock.h"
#include "timetext/zone_names.h"

#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// What each control does, shown on the control and on its label.
const QString ZONE_TIP =
    u"视频拍摄地的时区。文件里的 UTC 时间按这个时区换算成当地时间（夏令时自动处理），"
    u"输出文件的 creation_time 也按它换算回 UTC，各种模式都用到。\n"
    u"选“系统时区”即用本机的时区，也可输入 IANA 时区名，如 Asia/Shanghai、"
    u"Europe/Berlin、UTC，或 +08:00 这样的固定偏移。CST 这样的缩写有多种含义，不能使用。"_s;
const QString OFFSET_TIP =
    u"相机时钟不准时用：从文件读到的每个起始时间都加上这个偏移（手动填写的不加）。\n"
    u"格式 ±HH:MM:SS：相机慢了 1 分 30 秒就填 +00:01:30，快了 1 小时就填 -01:00:00。"
    u"\n仅用于“文件时间”模式。"_s;
const QString PATTERN_TIP =
    u"从文件名读时间时先试这个格式；留空则只认常见的相机、行车记录仪、手机和录屏命名。\n"
    u"字段：{Y} 四位年，{y} 两位年，{m} 月，{d} 日，{H} 时，{M} 分，{S} 秒，"
    u"{f} 秒的小数位；其他字符照原样匹配。至少要有年、月、日、时、分。\n"
    u"仅用于“文件时间”模式。"_s;
const QString READING_TIP =
    u"文件的 creation_time 标签怎么读：多数手机写 UTC，不少相机写本地时间；"
    u"有的在开始录制时记下，有的在停止时记下（这时起始时间 = 该时间 − 时长）。\n"
    u"仅用于“文件时间”模式。"_s;

// Uses the same footage_zone that reads the zone, so the mark and the reading agree on what is a
// zone.
QString zone_problem(const QString& text) {
    return footage_zone(text) ? QString() : unknown_zone_text(text);
}

QString offset_problem(const QString& text) {
    if (parse_clock_offset(text))
        return {};
    // Reached only when the parse has failed; an empty field gets its own text because the general
    // one would quote nothing.
    if (text.isEmpty())
        return u"时钟校正为空：应为 ±HH:MM:SS，不校正请填 +00:00:00"_s;
    return u"不是可读的时钟校正：%1（应为 ±HH:MM:SS）"_s.arg(text);
}

QString pattern_problem(const QString& text) {
    // An empty pattern tries the common names only.
    return text.isEmpty() ? QString() : name_pattern_problem(text);
}

// The system's zone first, standing for the empty setting, then every zone the system knows.
QStringList offered_zones() {
    // This entry has to stay at index 0: make_zone_box binds the box with the first item as the
    // default.
    QStringList zones{u"系统时区（%1）"_s.arg(QString::fromUtf8(QTimeZone::systemTimeZoneId()))};
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
        zones << QString::fromUtf8(id);
    return zones;
}

QComboBox* make_zone_box(SettingVar& var) {
    auto* combo = new QComboBox;
    // Editable, so that a fixed offset such as +08:00, which need not be in the list, can be
    // typed. It also has to come first: a box that is not editable has neither the completer nor
    // the line edit used below.
    combo->setEditable(true);
    combo->addItems(offered_zones());
    // Hundreds of ids: a typed "Berlin" lists "Europe/Berlin" rather than completing in place.
    combo->completer()->setCompletionMode(QCompleter::PopupCompletion);
    combo->completer()->setFilterMode(Qt::MatchContains);
    combo->setToolTip(ZONE_TIP);
    set_width_chars(combo, 24);
    bind_combo_default_first(combo, var);
    mark_unreadable(combo, combo->lineEdit(), var, zone_problem);
    return combo;
}

QLineEdit* make_offset_edit(SettingVar& var) {
    auto* edit = new QLineEdit;
    edit->setToolTip(OFFSET_TIP);
    set_width_chars(edit, 12);
    bind_line_edit(edit, var);
    mark_unreadable(edit, edit, var, offset_problem);
    return edit;
}

QLineEdit* make_pattern_edit(SettingVar& var) {
    auto* edit = new QLineEdit;
    // Shown only while the field is empty, and never stored as the setting.
    edit->setPlaceholderText(u"例：{Y}{m}{d}_{H}{M}{S}"_s);
    edit->setToolTip(PATTERN_TIP);
    set_width_chars(edit, 24);
    bind_line_edit(edit, var);
    mark_unreadable(edit, edit, var, pattern_problem);
    return edit;
}

QComboBox* make_creation_time_box(SettingVar& var) {
    auto* combo = new QComboBox;
    combo->setToolTip(READING_TIP);
    // The box is not editable, so no text can be typed that fails to read, and it needs no
    // mark_unreadable.
    bind_combo(combo, ChoiceVar<CreationTimeAs>(var));
    set_width_chars(combo, 19);
    return combo;
}

// A label and its control in one row of the grid; the label is returned.
QLabel* add_pair(QGridLayout* grid, int row, int column, Qt::Alignment label_place,
                 const QString& text, QWidget* control, const QString& tip) {
    // The label takes the column to the left, so `column` must be at least 1.
    QLabel* label = add_label(grid, text, row, column - 1, label_place);
    label->setBuddy(control);
    label->setToolTip(tip);
    // The controls are made without a parent; the widget that the grid lays out becomes their
    // parent and deletes them.
    grid->addWidget(control, row, column, LEFT);
    return label;
}

} // namespace

FileTimeFields add_file_time_fields(QGridLayout* grid, int row, int field_column,
                                    Settings& settings) {
    FileTimeFields fields;
    fields.zone = make_zone_box(settings.var_time_zone);
    fields.clock_offset = make_offset_edit(settings.var_clock_offset);
    fields.name_pattern = make_pattern_edit(settings.var_name_pattern);
    fields.creation_time_as = make_creation_time_box(settings.var_creation_time_as);
    // Each pair takes two columns: with `field_column` 1 the labels stand in columns 0 and 2, the
    // fields in 1 and 3.
    const int second = field_column + 2;
    add_pair(grid, row, field_column, LEFT, u"时区："_s, fields.zone, ZONE_TIP);
    QLabel* offset_label =
        add_pair(grid, row, second, RIGHT, u"时钟校正："_s, fields.clock_offset, OFFSET_TIP);
    QLabel* pattern_label = add_pair(grid, row + 1, field_column, LEFT, u"文件名格式："_s,
                                     fields.name_pattern, PATTERN_TIP);
    QLabel* reading_label = add_pair(grid, row + 1, second, RIGHT, u"creation_time 的含义："_s,
                                     fields.creation_time_as, READING_TIP);
    // Each label goes in with its control, so that a caller can switch both together. The zone's
    // label is not kept, as the zone serves every mode.
    fields.file_time_only = {offset_label,        fields.clock_offset, pattern_label,
                             fields.name_pattern, reading_label,       fields.creation_time_as};
    return fields;
}

} // namespace korvel
