/*
 * Ties each enum value to its stored label and its ASCII alias, one table per enum. The templates
 * in the header call `choice_labels(Choice{})`, where the argument's type alone picks the table
 * and its value is not read. They scan that table from the top, so row order is also the order of
 * the label lists. A value left out of its table would give an empty label and could not be
 * parsed.
 */
#include "base/choices.h"

#include "base/settings.h"

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// Presets store the label, so changing one here makes `parse_choice` reject the texts already
// stored.
constexpr ChoiceLabel<ChainMode> chain_modes[] = {
    {ChainMode::Chain, u"链式顺延", u"chain"},
    {ChainMode::FixedStart, u"固定起点", u"fixed"},
    {ChainMode::TxtList, u"TXT 指定", u"txt"},
    {ChainMode::FileTime, u"文件时间", u"file"},
};

constexpr ChoiceLabel<CreationTimeAs> creation_time_readings[] = {
    {CreationTimeAs::UtcStart, u"UTC，录制开始", u"utc-start"},
    {CreationTimeAs::UtcEnd, u"UTC，录制结束", u"utc-end"},
    {CreationTimeAs::LocalStart, u"本地时间，录制开始", u"local-start"},
    {CreationTimeAs::LocalEnd, u"本地时间，录制结束", u"local-end"},
};

constexpr ChoiceLabel<OutputMode> output_modes[] = {
    {OutputMode::SoftSubtitle, u"内封 MKV（ASS）", u"soft"},
    {OutputMode::BurnIn, u"硬字幕（烧录）", u"burn"},
};

constexpr ChoiceLabel<TimeKind> time_kinds[] = {
    {TimeKind::Running, u"动态时间", u"running"},
    {TimeKind::Static, u"静态时间", u"static"},
};

constexpr ChoiceLabel<WeekdayPos> weekday_positions[] = {
    {WeekdayPos::Left, u"左侧", u"left"},
    {WeekdayPos::Right, u"右侧", u"right"},
};

constexpr ChoiceLabel<PositionPreset> position_presets[] = {
    {PositionPreset::TopLeft, u"左上", u"top-left"},
    {PositionPreset::TopRight, u"右上", u"top-right"},
    {PositionPreset::BottomLeft, u"左下", u"bottom-left"},
    {PositionPreset::BottomRight, u"右下", u"bottom-right"},
    {PositionPreset::Centre, u"居中", u"centre"},
    {PositionPreset::Custom, u"自定义", u"custom"},
};

} // namespace

// The span points into an array of static lifetime, so it stays valid after the call.
std::span<const ChoiceLabel<ChainMode>> choice_labels(ChainMode) {
    return chain_modes;
}
std::span<const ChoiceLabel<CreationTimeAs>> choice_labels(CreationTimeAs) {
    return creation_time_readings;
}
std::span<const ChoiceLabel<OutputMode>> choice_labels(OutputMode) {
    return output_modes;
}
std::span<const ChoiceLabel<TimeKind>> choice_labels(TimeKind) {
    return time_kinds;
}
std::span<const ChoiceLabel<WeekdayPos>> choice_labels(WeekdayPos) {
    return weekday_positions;
}
std::span<const ChoiceLabel<PositionPreset>> choice_labels(PositionPreset) {
    return position_presets;
}

// Both texts go into one `arg` call, so a "%2" inside the rejected text stays as typed.
void fail_choice(const QString& text, const QStringList& allowed) {
    throw SettingReadError(
        u"无效的选项 \"%1\"，可选：%2"_s.arg(text, allowed.join(u"、"_s)).toStdString());
}

} // namespace korvel
