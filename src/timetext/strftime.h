#pragma once

#include "timetext/instant.h"

#include <QString>

#include <stdexcept>
#include <vector>

namespace korvel {

// A date-time format with a directive the formatter does not know; what() is the user's text.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A strftime-style format read once and applied to many instants. Besides the POSIX directives it
// knows %f (microseconds, six digits); %z and %Z give the offset ("+0800", "UTC+08:00") and are
// empty for an instant without one. The words and layouts of %a %A %b %B %h %p %c %x %X %r (and
// the E and O forms) come from the C library in the process's locale. Every other character is
// copied as it stands.
class CompiledFormat {
public:
    CompiledFormat() = default;                     // the empty format
    explicit CompiledFormat(const QString& format); // throws FormatError

    QString format(const Instant& instant) const;
    void append_to(QString& out, const Instant& instant) const;

    // Without words of the locale the text has at most max_length() units, and write() puts it
    // into dst (room for max_length() units) and gives its length.
    bool is_bounded() const { return bounded_; }
    qsizetype max_length() const { return max_length_; }
    qsizetype write(char16_t* dst, const Instant& instant) const;
    // Whether the text shows a fraction of a second (%f), so that it changes within a second.
    bool shows_fraction() const { return fraction_; }

private:
    struct Piece {
        char16_t directive = 0; // 0: the literal text
        QString literal;
    };
    std::vector<Piece> pieces_;
    qsizetype max_length_ = 0;
    bool bounded_ = true;
    bool fraction_ = false;
};

// One-off formatting; throws FormatError.
QString format_instant(const Instant& instant, const QString& format);

} // namespace korvel
