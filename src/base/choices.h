#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace korvel {

// The settings that offer a fixed set of choices. The logic compares these values; the Chinese
// labels are what the window shows and what presets and the state file store.

// How each video gets its start instant: one after the other, one start for all, the TXT list's
// times in order, or each from the file itself (its metadata, its name, its modification time).
enum class ChainMode { Chain, FixedStart, TxtList, FileTime };
// How a file's `creation_time` tag is read: as UTC or as the camera's local wall time, marking
// the recording's start or its end.
enum class CreationTimeAs { UtcStart, UtcEnd, LocalStart, LocalEnd };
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
    const char16_t* alias; // a short ASCII name for scripts ("chain", "soft", "top-left")
};

// Each choice's labels, in the order the window offers them.
std::span<const ChoiceLabel<ChainMode>> choice_labels(ChainMode);
std::span<const ChoiceLabel<CreationTimeAs>> choice_labels(CreationTimeAs);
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

// The short ASCII name of a choice ("soft"), and the choice such a name stands for exactly.
template <typename Choice> QString choice_alias(Choice value) {
    for (const ChoiceLabel<Choice>& entry : choice_labels(Choice{}))
        if (entry.value == value)
            return QString::fromUtf16(entry.alias);
    return {};
}
template <typename Choice> std::optional<Choice> choice_of_alias(const QString& alias) {
    for (const ChoiceLabel<Choice>& entry : choice_labels(Choice{}))
        if (alias == QStringView(entry.alias))
            return entry.value;
    return std::nullopt;
}

template <typename Choice> QStringList choice_label_list() {
    QStringList labels;
    for (const ChoiceLabel<Choice>& entry : choice_labels(Choice{}))
        labels << QString::fromUtf16(entry.label);
    return labels;
}

// The label that a label or an alias (in any letter case) stands for; nothing for other texts.
template <typename Choice> std::optional<QString> label_or_alias(const QString& text) {
    for (const ChoiceLabel<Choice>& entry : choice_labels(Choice{}))
        if (text == QStringView(entry.label) ||
            text.compare(QStringView(entry.alias), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(entry.label);
    return std::nullopt;
}

// "链式顺延 (chain), 固定起点 (fixed), TXT 指定 (txt)": the labels with their aliases.
template <typename Choice> QString labels_with_aliases() {
    QStringList parts;
    for (const ChoiceLabel<Choice>& entry : choice_labels(Choice{}))
        parts << QString::fromUtf16(entry.label) + QStringLiteral(" (") +
                     QString::fromUtf16(entry.alias) + u')';
    return parts.join(QStringLiteral(", "));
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
