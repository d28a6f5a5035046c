#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvel {

// White space as the date-time readers see it: the ASCII controls tab to carriage return, the
// separators U+001C to U+001F, the blank, next line, no-break space and every Unicode space and
// line separator, the ideographic space U+3000 included.
bool is_white_space(char32_t c);
QString trim_white_space(const QString& text);

// The characters that end a line of a TXT time list: LF, CR (CR LF counts once), vertical tab,
// form feed, U+001C to U+001E, next line and the Unicode line and paragraph separators.
bool is_line_break(char32_t c);

// The text in quotes for a message: single quotes, or double quotes when the text holds a single
// quote and no double quote; backslashes, the enclosing quote, tab, line feed, carriage return
// and every character that does not print are written as escapes (\xhh, \uhhhh, \Uhhhhhhhh).
QString quoted_text(const QString& text);

// The bytes decoded by the ICU converter of that name ("GB18030", "UTF-8", ...): strictly (nothing
// when a byte sequence is refused) or dropping what does not decode.
std::optional<QString> decode_text(const char* encoding, const QByteArray& bytes, bool strict);

} // namespace korvel
