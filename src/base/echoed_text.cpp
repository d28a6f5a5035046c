/*
 * Walks the text by code points, so a surrogate pair counts once; a text of exactly `max_chars`
 * comes back whole, without "…".
 */
#include "base/echoed_text.h"

namespace korvel {

QString echoed_text(const QString& text, qsizetype max_chars) {
    qsizetype end = 0;
    for (qsizetype taken = 0; end < text.size(); ++taken) {
        if (taken == max_chars)
            return text.left(end) + u'…';
        const bool pair =
            text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return text;
}

} // namespace korvel
