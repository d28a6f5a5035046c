#pragma once

#include <QString>
#include <QStringList>

#include <span>

namespace korvel {

// The settings that offer a fixed set of choices. The logic compares these values; the Chinese
// labels are what the window shows and what presets and the state file store.

// How each video gets its start instant.
enum class ChainMode { Chain, FixedStart, TxtList };
// Where the stamp goes: a soft subtitle in an MKV, or into the picture.
enum class OutputMode { SoftSubtitle, BurnIn };
// A clock that runs with the video, or one stamp over the whole video.
enum class TimeKind { Running, Static };
// The weekday word before or after the date.
enum class WeekdayPos { Left, Right };
// Where the position presets put the stamp.
enum class PositionPreset { TopLeft, TopRight, BottomLeft, BottomRight, Centre, Custom };

template <typename Choice> struct ChoiceLabel {
    Choice value;
    const char16_t* label;
};

// Each choice's labels, in the order the window offers them.
std::span<const ChoiceLabel<ChainMode>> choice_labels(ChainMode);
std::span<const ChoiceLabel<OutputMode>> choice_labels(OutputMode);
std::span<const ChoiceLabel<TimeKind>> choice_labels(TimeKind);
std::span<const ChoiceLabel<WeekdayPos>> choice_labels(WeekdayPos);
std::span<const ChoiceLabel<PositionPreset>> choice_labels(PositionPreset);

template <typename Choice> QString choice_label(Choice value) {
    for (const ChoiceLabel<Choice>& entry : choice_labels(Choice{}))
        if (entry.value == value)
            return QString::fromUtf16(entry.label);
    return {};
}

template <typename Choice> QStringList choice_label_list() {
    QStringList labels;
    for (const ChoiceLabel<Choice>& entry : choice_labels(Choice{}))
        labels << QString::fromUtf16(entry.label);
    return labels;
}

// Throws SettingReadError naming the allowed labels.
[[noreturn]] void fail_choice(const QString& text, const QStringList& allowed);

// The choice a label stands for, compared exactly as stored. A text that is none of the labels
// throws SettingReadError with the allowed ones.
template <typename Choice> Choice parse_choice(const QString& text) {
    for (const ChoiceLabel<Choice>& entry : choice_labels(Choice{}))
        if (text == QStringView(entry.label))
            return entry.value;
    fail_choice(text, choice_label_list<Choice>());
}

} // namespace korvel
