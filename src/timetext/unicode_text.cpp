/*
 * Holds the text rules of the time readers: which characters are blank or end a line, how a user's
 * text is shown in a message, and how bytes become a string through ICU. quoted_text walks its
 * text by code point, asks is_printable about characters that have no short escape, and hands the
 * refused ones to append_escape. decode_text stands apart from these and keeps no state between
 * calls.
 */
#include "timetext/unicode_text.h"

#include <QStringView>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace korvel {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

QString trim_white_space(const QString& text) {
    // Every white-space character lies in the Basic Multilingual Plane, so code units suffice.
    qsizetype begin = 0, end = text.size();
    while (begin < end && is_white_space(text[begin].unicode()))
        ++begin;
    // In an all-blank text the first loop has already brought begin to end, so this one does not
    // run and the result is empty.
    while (end > begin && is_white_space(text[end - 1].unicode()))
        --end;
    return begin == 0 && end == text.size() ? text : text.sliced(begin, end - begin);
}

bool is_line_break(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

namespace {

bool is_printable(char32_t c) {
    // The blank is itself a space separator, so it must be let through before the switch refuses
    // that category.
    if (c == u' ')
        return true;
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return false;
    default:
        return true;
    }
}

void append_escape(QString& out, char32_t c) {
    if (c < 0x100)
        out += u"\\x%1"_s.arg(static_cast<uint>(c), 2, 16, QChar(u'0'));
    else if (c < 0x10000)
        out += u"\\u%1"_s.arg(static_cast<uint>(c), 4, 16, QChar(u'0'));
    else
        out += u"\\U%1"_s.arg(static_cast<uint>(c), 8, 16, QChar(u'0'));
}

} // namespace

QString quoted_text(const QString& text) {
    // A text with both kinds of quote keeps single quotes and escapes them inside: a'b"c becomes
    // 'a\'b"c'.
    const QChar quote = text.contains(u'\'') && !text.contains(u'"') ? QChar(u'"') : QChar(u'\'');
    QString out;
    out.reserve(text.size() + 2);
    out += quote;
    // Walk code points; a lone surrogate stays one unit and is escaped as such.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        const bool pair =
            QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair)
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        if (c == u'\\' || c == quote.unicode()) {
            out += u'\\';
            out += QChar(c);
        } else if (c == u'\t') {
            out += u"\\t"_s;
        } else if (c == u'\n') {
            out += u"\\n"_s;
        } else if (c == u'\r') {
            out += u"\\r"_s;
        } else if (!is_printable(c)) {
            append_escape(out, c);
        } else if (pair) {
            out += text[i];
            out += text[i + 1];
        } else {
            out += text[i];
        }
        if (pair)
            ++i;
    }
    out += quote;
    return out;
}

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

} // namespace

std::optional<QString> decode_text(const char* encoding, const QByteArray& bytes, bool strict) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(encoding, &status));
    // A name ICU has no converter for ends here, which lets decode_strictly go on to its next
    // encoding.
    if (U_FAILURE(status))
        return std::nullopt;
    ucnv_setToUCallBack(converter.get(), strict ? UCNV_TO_U_CALLBACK_STOP : UCNV_TO_U_CALLBACK_SKIP,
                        nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    // No encoding here gives more UTF-16 units than it reads bytes.
    QString text(bytes.size() + 1, Qt::Uninitialized);
    // The buffer's extra unit leaves room for ICU's closing zero, which the returned length does
    // not count. Both sizes are passed as 32-bit numbers, so the caller must keep the input within
    // that range.
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()),
                                         static_cast<int32_t>(text.size()), bytes.constData(),
                                         static_cast<int32_t>(bytes.size()), &status);
    // In strict mode the stop callback leaves an error in status at the first bad sequence, so no
    // partial text is returned.
    if (U_FAILURE(status))
        return std::nullopt;
    text.truncate(length);
    return text;
}

} // namespace korvel
