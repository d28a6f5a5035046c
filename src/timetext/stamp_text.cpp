/*
 * Composes the stamp drawn from an instant: the formatted date and time, an optional weekday word
 * and optional custom text. CalendarFormat compiles the format once, split in two where the
 * weekday may have to go between date and time, and compose writes the pieces to a sink.
 * StampComposer prepares the custom text as a fixed prefix or suffix, so that text() has only the
 * instant's part to format. The two sinks offer the same calls, which lets one compose serve both
 * a preallocated buffer and a growing string.
 */
#include "timetext/stamp_text.h"

#include "timetext/unicode_text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

constexpr char16_t WEEKDAY_PREFIX[] = u"星期";
// The two prefix characters and the single one that put_weekday adds; max_length depends on this
// count.
constexpr qsizetype WEEKDAY_WORD_LENGTH = 3;

bool has_time_directive(const QString& fmt) {
    for (const QString& directive : {u"%H"_s, u"%I"_s, u"%M"_s, u"%S"_s, u"%p"_s})
        if (fmt.contains(directive))
            return true;
    return false;
}

// Writes into a buffer that is known to be large enough.
struct BufferSink {
    // The next place to write. It moves with each put and is not checked against the buffer's end,
    // so the room must be secured beforehand.
    char16_t* p;
    void put(char16_t c) { *p++ = c; }
    void put(const char16_t* text, qsizetype length) {
        std::char_traits<char16_t>::copy(p, text, length);
        p += length;
    }
    void put(const CompiledFormat& format, const Instant& instant) {
        p += format.write(p, instant);
    }
};

struct StringSink {
    QString& out;
    void put(char16_t c) { out += QChar(c); }
    void put(const char16_t* text, qsizetype length) {
        out.append(reinterpret_cast<const QChar*>(text), length);
    }
    void put(const CompiledFormat& format, const Instant& instant) {
        format.append_to(out, instant);
    }
};

template <typename Sink> void put_weekday(Sink& sink, const Instant& instant) {
    sink.put(WEEKDAY_PREFIX, 2);
    sink.put(WEEKDAY_CN[instant.weekday()]);
}

template <typename Sink> void put_text(Sink& sink, const QString& text) {
    sink.put(reinterpret_cast<const char16_t*>(text.constData()), text.size());
}

} // namespace

QString weekday_word(const Instant& instant) {
    QString word;
    StringSink sink{word};
    put_weekday(sink, instant);
    return word;
}

CalendarFormat::CalendarFormat(bool show_weekday, WeekdayPos weekday_pos, const QString& fmt)
    : weekday_(show_weekday), weekday_first_(weekday_pos == WeekdayPos::Left) {
    if (!weekday_) {
        first_ = CompiledFormat(fmt);
        return;
    }
    const bool has_time = has_time_directive(fmt);
    qsizetype at = -1;
    if (has_time)
        at = fmt.contains(u' ') ? fmt.indexOf(u' ') : fmt.indexOf(u'T');
    split_ = at >= 0;
    if (split_) {
        first_ = CompiledFormat(fmt.left(at));
        // The separator itself is in neither half. compose writes a space there, so a "T" becomes
        // a space when the weekday is shown.
        second_ = CompiledFormat(fmt.mid(at + 1));
    } else {
        first_ = CompiledFormat(fmt);
    }
}

qsizetype CalendarFormat::max_length() const {
    qsizetype length = first_.max_length() + second_.max_length();
    // Counts the spaces compose adds: two around a weekday in a split format, otherwise one. A
    // change in compose must be matched here, or write could run past the buffer.
    if (weekday_)
        length += WEEKDAY_WORD_LENGTH + (split_ ? 2 : 1);
    return length;
}

template <typename Sink> void CalendarFormat::compose(Sink& sink, const Instant& instant) const {
    if (!weekday_) {
        sink.put(first_, instant);
    } else if (weekday_first_) {
        put_weekday(sink, instant);
        sink.put(u' ');
        sink.put(first_, instant);
        if (split_) {
            sink.put(u' ');
            sink.put(second_, instant);
        }
    } else {
        sink.put(first_, instant);
        sink.put(u' ');
        put_weekday(sink, instant);
        if (split_) {
            sink.put(u' ');
            sink.put(second_, instant);
        }
    }
}

qsizetype CalendarFormat::write(char16_t* dst, const Instant& instant) const {
    BufferSink sink{dst};
    compose(sink, instant);
    return sink.p - dst;
}

void CalendarFormat::append_to(QString& out, const Instant& instant) const {
    StringSink sink{out};
    compose(sink, instant);
}

StampComposer::StampComposer(const TextOptions& options)
    : calendar_(options.show_weekday, options.weekday_pos, trim_white_space(options.format)) {
    const QString& custom = options.custom_text;
    if (custom.isEmpty())
        return;
    const QString separator =
        options.custom_separator.isEmpty() ? u" "_s : options.custom_separator;
    // A density of 0 or less still gives one copy, and 25 is cut to 10.
    const long long copies = std::max(1LL, std::clamp(options.custom_density, 0LL, 10LL));
    QStringList block;
    for (long long i = 0; i < copies; ++i)
        block << custom;
    // The separator also stands between the custom text and the date: "A" twice with "-" gives the
    // suffix "-A-A" or the prefix "A-A-".
    if (options.custom_after)
        suffix_ = separator + block.join(separator);
    else
        prefix_ = block.join(separator) + separator;
}

QString StampComposer::text(const Instant& instant) const {
    if (calendar_.is_bounded()) {
        // One allocation: the longest text the format can give, cut to what was written.
        QString out(prefix_.size() + calendar_.max_length() + suffix_.size(), Qt::Uninitialized);
        BufferSink sink{reinterpret_cast<char16_t*>(out.data())};
        put_text(sink, prefix_);
        sink.p += calendar_.write(sink.p, instant);
        put_text(sink, suffix_);
        // The string was allocated uninitialized, so everything after the last character written
        // must be cut off.
        out.truncate(sink.p - reinterpret_cast<const char16_t*>(out.constData()));
        return out;
    }
    // No longest length is known for this format, so the string grows as the pieces are appended.
    QString out;
    StringSink sink{out};
    put_text(sink, prefix_);
    calendar_.append_to(out, instant);
    put_text(sink, suffix_);
    return out;
}

// Compiles the format again on each call; for many instants with the same options, keep one
// StampComposer and call text().
QString build_timestamp_text(const Instant& instant, const TextOptions& options) {
    return StampComposer(options).text(instant);
}

} // namespace korvel
