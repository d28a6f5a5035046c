#pragma once

#include "app/settings.h"
#include "timetext/instant.h"
#include "timetext/strftime.h"

#include <QString>

namespace korvel {

// The weekday word of an instant: "星期" and 一 ... 日, Monday first.
QString weekday_word(const Instant& instant);

// The instant in the user's format, with the weekday word when show_weekday is set: after the
// date when weekday_pos is "右侧", otherwise before it. A format with a time directive is split at
// its first blank (or, without a blank, at its first "T") and the word goes between the halves.
// Throws FormatError.
QString format_calendar(const Instant& instant, bool show_weekday, const QString& weekday_pos,
                        const QString& fmt);

// Composes the stamp text of many instants with one set of stamp settings: the calendar text and
// the optional custom text repeated and placed before or after it. The settings are read once, in
// the constructor, which throws FormatError for a bad format.
class StampComposer {
public:
    explicit StampComposer(const JobSettings& settings);

    QString text(const Instant& instant) const;

private:
    enum class Layout {
        Whole,
        WholeWeekdayFirst,
        WholeWeekdayLast,
        SplitWeekdayFirst,
        SplitWeekdayMiddle
    };
    Layout layout_ = Layout::Whole;
    CompiledFormat whole_, left_, right_;
    QString custom_prefix_; // custom block and separator, when the custom text comes first
    QString custom_suffix_; // separator and custom block, when it comes last
    qsizetype size_hint_ = 0;
};

// The stamp text of one instant; the same as StampComposer(settings).text(instant).
QString build_timestamp_text(const Instant& instant, const JobSettings& settings);

} // namespace korvel
