#pragma once

#include <QString>

namespace korvel {

inline constexpr qsizetype ECHO_MAX_CHARS = 80;

// Input quoted back in an error text, cut to its first characters with "…" after them, so that
// a bad line of ten megabytes gives a readable message. Never splits a surrogate pair.
QString echoed_text(const QString& text, qsizetype max_chars = ECHO_MAX_CHARS);

} // namespace korvel
