/*
 * Turns the bytes of a text file into a list of start instants. parse_time_txt reads the file up
 * to a size limit, time_list_lines decodes the bytes and splits them into trimmed lines, and each
 * line is brought to ASCII punctuation before dtparse reads it. The instants keep the order of the
 * lines.
 */
#include "timetext/time_txt.h"

#include "base/file_system.h"
#include "timetext/dtparse.h"
#include "timetext/unicode_text.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

std::optional<QString> decode_strictly(const QByteArray& bytes) {
    // U+FEFF is no white space to trim_white_space, so a mark left in place would stick to the
    // first line.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        if (auto text = decode_text("UTF-8", bytes.mid(3), true))
            return text;
    // UTF-8 goes first: text in the other encodings rarely passes its strict check, while they
    // accept much UTF-8 as wrong characters.
    for (const char* encoding : {"UTF-8", "GB18030", "GBK", "cp936"})
        if (auto text = decode_text(encoding, bytes, true))
            return text;
    return std::nullopt;
}

QStringList split_lines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    // The extra round at i == text.size() closes a last line that has no break after it.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !is_line_break(text[i].unicode()))
            continue;
        const QString line = trim_white_space(text.sliced(start, i - start));
        if (!line.isEmpty())
            lines << line;
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

} // namespace

QStringList time_list_lines(const QByteArray& bytes) {
    if (auto text = decode_strictly(bytes))
        return split_lines(*text);
    return split_lines(decode_text("UTF-8", bytes, false).value_or(QString()));
}

QString normalise_time_line(const QString& line) {
    // For example, "2024年5月13日 08：30" becomes "2024-5-13 08:30".
    QString text = line;
    text.replace(u'：', u':');
    text.replace(u'／', u'/');
    text.replace(u'－', u'-');
    text.replace(u'年', u'-');
    text.replace(u'月', u'-');
    text.remove(u'日');
    return text;
}

std::vector<Instant> parse_time_txt(const QString& path) {
    // The date is taken once, so a list read across midnight still gets a single day.
    return parse_time_txt(path, QDate::currentDate());
}

std::vector<Instant> parse_time_txt(const QString& path, QDate today) {
    // The limit also keeps the decoders, which take 32-bit lengths, within their range.
    QByteArray bytes;
    try {
        bytes = read_bounded_file(path, TIME_LIST_LIMIT);
    } catch (const FileReadError& e) {
        throw TimeListReadError(e.what());
    }
    std::vector<Instant> instants;
    for (const QString& line : time_list_lines(bytes)) {
        Instant t = dtparse(normalise_time_line(line));
        if (t.year <= 1900) {
            // A line with a time of day only: it happens today.
            t.year = today.year();
            t.month = today.month();
            t.day = today.day();
        }
        instants.push_back(t);
    }
    return instants;
}

} // namespace korvel
