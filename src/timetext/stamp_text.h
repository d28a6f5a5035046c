#pragma once

#include "base/job_options.h"
#include "timetext/instant.h"
#include "timetext/strftime.h"

#include <QString>

namespace korvel {

// The weekday characters, Monday first.
inline constexpr char16_t WEEKDAY_CN[] = u"一二三四五六日";

// The weekday word of an instant: "星期" and 一 ... 日.
QString weekday_word(const Instant& instant);

// The calendar text: the instant in the user's format, with the weekday word when show_weekday
// is set, before or after the date. A format with a time
// directive (%H %I %M %S %p) is split at its first blank, or without a blank at its first "T", and
// the two halves are formatted on their own, the word going between them (or before both); the
// separator itself is replaced by blanks. The format is read once; throws FormatError.
class CalendarFormat {
public:
    CalendarFormat(bool show_weekday, WeekdayPos weekday_pos, const QString& fmt);

    bool is_bounded() const { return first_.is_bounded() && second_.is_bounded(); }
    bool shows_fraction() const { return first_.shows_fraction() || second_.shows_fraction(); }
    qsizetype max_length() const;
    // As CompiledFormat::write and append_to.
    qsizetype write(char16_t* dst, const Instant& instant) const;
    void append_to(QString& out, const Instant& instant) const;

private:
    template <typename Sink> void compose(Sink& sink, const Instant& instant) const;

    bool weekday_ = false;
    bool weekday_first_ = false;
    bool split_ = false;
    CompiledFormat first_, second_; // the whole format in first_ when it is not split
};

// Composes the stamp text of many instants with one set of text options: the calendar text and
// the optional custom text, repeated (1 to 10 times) and placed before or after it. The format is
// compiled once, in the constructor, which throws FormatError for a bad format.
class StampComposer {
public:
    explicit StampComposer(const TextOptions& options);

    QString text(const Instant& instant) const;
    // Whether the text changes within a second (the format shows a fraction of it).
    bool shows_fraction() const { return calendar_.shows_fraction(); }

private:
    CalendarFormat calendar_;
    QString prefix_; // custom block and separator, when the custom text comes first
    QString suffix_; // separator and custom block, when it comes last
};

// The stamp text of one instant; the same as StampComposer(options).text(instant).
QString build_timestamp_text(const Instant& instant, const TextOptions& options);

} // namespace korvel
