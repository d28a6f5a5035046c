/*
 * Turns JSON values into file text and back, with one error type for the callers. Reading takes a
 * size-limited file's bytes through checks for a byte-order mark, valid UTF-8 and emptiness, then
 * parses them under a depth limit and reports a syntax error by line and column. Saving builds the
 * whole text first and hands it over in one call.
 */
#include "base/json_text.h"

#include <QStringDecoder>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// Deeper nesting than any file of ours holds; the limit keeps a crafted file from exhausting the
// stack when a value is later written out again.
constexpr int MAX_DEPTH = 512;

QString position_text(const QByteArray& bytes, std::size_t byte_position) {
    const qsizetype end = std::min<qsizetype>(qsizetype(byte_position), bytes.size());
    const QByteArray before = bytes.left(std::max<qsizetype>(end - 1, 0));
    const qsizetype line_start = before.lastIndexOf('\n') + 1;
    const qsizetype line = before.count('\n') + 1;
    const qsizetype column = QString::fromUtf8(before.mid(line_start)).size() + 1;
    return u"第 %1 行第 %2 列"_s.arg(line).arg(column);
}

} // namespace

QByteArray json_file_text(const nlohmann::ordered_json& value, Platform platform) {
    QByteArray text = QByteArray::fromStdString(
        value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    // Line breaks inside texts are escaped, so every raw one is a line end.
    if (platform == Platform::Windows)
        text.replace("\n", line_break(platform));
    return text;
}

nlohmann::ordered_json parse_json_file_text(const QByteArray& bytes) {
    // The JSON library skips this mark silently, so without the check such a file would be
    // accepted.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        throw JsonFileError("文件以字节顺序标记（BOM）开头，不是 UTF-8 无 BOM 的 JSON 文本");
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoded just to check the encoding and for emptiness; the parser gets the raw bytes, so its
    // error positions count bytes.
    const QString decoded = decoder(bytes);
    if (decoder.hasError())
        throw JsonFileError("文件不是有效的 UTF-8 文本");
    if (decoded.trimmed().isEmpty())
        throw JsonFileError("文件是空的，没有 JSON 内容");
    // The outermost value starts at depth 0, so 512 nested levels pass and the 513th throws.
    // JsonFileError is no parse_error and so passes the catch below unchanged.
    const auto limit_depth = [](int depth, nlohmann::ordered_json::parse_event_t event,
                                nlohmann::ordered_json&) {
        if ((event == nlohmann::ordered_json::parse_event_t::object_start ||
             event == nlohmann::ordered_json::parse_event_t::array_start) &&
            depth >= MAX_DEPTH)
            throw JsonFileError(u"JSON 嵌套超过 %1 层"_s.arg(MAX_DEPTH).toStdString());
        return true;
    };
    try {
        return nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), limit_depth);
    } catch (const nlohmann::ordered_json::parse_error& e) {
        throw JsonFileError(
            u"不是有效的 JSON（%1）"_s.arg(position_text(bytes, e.byte)).toStdString());
    }
}

nlohmann::ordered_json read_json_file(const QString& path, const ReadLimit& limit) {
    QByteArray bytes;
    try {
        bytes = read_bounded_file(path, limit);
    } catch (const FileReadError& e) {
        throw JsonFileError(e.what());
    }
    return parse_json_file_text(bytes);
}

void save_json_file(const QString& path, const nlohmann::ordered_json& value, Platform platform,
                    SaveAccess access) {
    if (const QString reason = save_file_whole(path, json_file_text(value, platform), access);
        !reason.isEmpty())
        throw JsonFileError(u"无法写入文件：%1（%2）"_s.arg(path, reason).toStdString());
}

QString json_value_preview(const nlohmann::ordered_json& value) {
    QString text = QString::fromStdString(
        value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    constexpr qsizetype max_length = 40;
    // A longer value becomes 41 characters: its first 40 and the ellipsis.
    if (text.size() > max_length)
        text = text.left(max_length) + u'…';
    return text;
}

} // namespace korvel
