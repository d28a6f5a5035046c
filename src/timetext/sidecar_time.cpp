/*
 * Finds the start time of a clip in a sidecar file, either the first subtitle of an SRT or the
 * CreationDate element of an XML. The SRT path decodes the bytes, walks the lines to the first
 * timing line, reads a date from the text under it and moves that back by the subtitle's own
 * start. The XML path hands on the attribute's text once it is known to read as a time. Both give
 * the user's text for a problem instead of throwing.
 */
#include "timetext/sidecar_time.h"

#include "base/echoed_text.h"
#include "timetext/instant.h"
#include "timetext/tag_time.h"

#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// The encoding is detected from a byte order mark, with UTF-8 when there is none. "\r\n" is
// replaced before a lone "\r"; the other way round each line end would become two, and the empty
// line between would end the subtitle early.
QString decoded(const QByteArray& bytes) {
    const auto encoding = QStringConverter::encodingForData(bytes);
    // A decoder drops the byte order mark at the start by default.
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    QString text = decoder.decode(bytes);
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return text;
}

SidecarStart refused(const QString& problem) {
    return {QString(), problem};
}

// "00:00:01,500 --> ...": where the subtitle starts, in microseconds.
std::optional<long long> subtitle_start_us(const QString& line) {
    static const QRegularExpression timing(
        u"^\\s*([0-9]{1,3}):([0-9]{2}):([0-9]{2})[,.]([0-9]{1,3})\\s*-->"_s);
    const QRegularExpressionMatch match = timing.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    const long long seconds = match.captured(1).toLongLong() * 3600 +
                              match.captured(2).toLongLong() * 60 + match.captured(3).toLongLong();
    // The fraction is padded on the right, so ",5" is read as 500 ms and not as 5.
    return seconds * 1'000'000 + match.captured(4).leftJustified(3, u'0').toLongLong() * 1000;
}

// Takes the first match anywhere in the text, so other fields may surround it. The \2 demands the
// same separator twice in the date. Fraction digits past the sixth are cut, not rounded, and a
// missing fraction becomes 0: ".123" gives 123000.
std::optional<Instant> frame_time(const QString& text) {
    // The newer form separates the date by "-", older models by ".".
    static const QRegularExpression form(
        u"([0-9]{4})([-./])([0-9]{1,2})\\2([0-9]{1,2})[ T]+([0-9]{1,2}):([0-9]{2}):([0-9]{2})"
        "(?:[.,]([0-9]{1,9}))?"_s);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    Instant t;
    t.year = match.captured(1).toInt();
    t.month = match.captured(3).toInt();
    t.day = match.captured(4).toInt();
    t.hour = match.captured(5).toInt();
    t.minute = match.captured(6).toInt();
    t.second = match.captured(7).toInt();
    t.microsecond = match.captured(8).left(6).leftJustified(6, u'0').toInt();
    if (!is_valid(t))
        return std::nullopt;
    return t;
}

} // namespace

SidecarStart dji_srt_start(const QByteArray& head) {
    const QStringList lines = decoded(head).split(u'\n');
    qsizetype at = 0;
    while (at < lines.size() && lines[at].trimmed().isEmpty())
        ++at;
    // The counter line is optional; the timing line must come right after it.
    static const QRegularExpression counter(u"^\\s*[0-9]+\\s*$"_s);
    if (at < lines.size() && counter.match(lines[at]).hasMatch())
        ++at;
    const std::optional<long long> shown_at =
        at < lines.size() ? subtitle_start_us(lines[at]) : std::nullopt;
    if (!shown_at)
        return refused(u"不是 SRT 字幕（第一条字幕没有时间轴）"_s);
    // A blank line ends the subtitle, so later text cannot supply the date.
    QStringList text;
    for (++at; at < lines.size() && !lines[at].trimmed().isEmpty(); ++at)
        text << lines[at];
    // The lines are joined first, so that a tag broken across two of them is still removed.
    static const QRegularExpression markup(u"<[^>]*>"_s);
    const std::optional<Instant> frame = frame_time(text.join(u' ').remove(markup));
    if (!frame)
        return refused(u"第一条字幕里没有日期时间"_s);
    try {
        // A frame dated 08:30:00.123 and shown at 00:00:00,033 puts the clip's start at
        // 08:30:00.090.
        return {instant_text(frame->plus_microseconds(-*shown_at)), QString()};
    } catch (const InstantRangeError&) {
        return refused(u"第一条字幕的时间超出可表示的范围"_s);
    }
}

SidecarStart sony_xml_start(const QByteArray& bytes) {
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        // The first CreationDate decides the result, so the XML after it is not read. A parse
        // error also makes atEnd() true, which ends the loop.
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"CreationDate"_s)
            continue;
        const QString value = xml.attributes().value(u"value"_s).toString().trimmed();
        if (!read_tag_time(value))
            return refused(u"CreationDate 不是日期时间：\"%1\""_s.arg(echoed_text(value)));
        return {value, QString()};
    }
    // Asked before reporting a missing element, since a broken file may have stopped the search
    // too early.
    if (xml.hasError())
        return refused(u"XML 格式不正确（第 %1 行）"_s.arg(xml.lineNumber()));
    return refused(u"没有 CreationDate"_s);
}

} // namespace korvel
