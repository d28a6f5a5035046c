#include "media/probe.h"

#include "media/process.h"
#include "media/tools.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <future>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// ffprobe's merged output as text: undecodable bytes dropped, trimmed. nullopt when the run
// could not start or failed, so that the caller keeps the value absent.
std::optional<QString> probe_text(const QStringList& args) {
    QByteArray bytes;
    try {
        bytes = run_check_output(args);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInvalidToNull);
    QString text = decoder.decode(bytes);
    text.remove(QChar(u'\0'));
    return text.trimmed();
}

std::optional<int> parse_int_piece(const QString& piece) {
    static const QRegularExpression integer(u"^\\s*[+-]?[0-9]+\\s*$"_s);
    if (!integer.match(piece).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = piece.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

std::optional<double> parse_probe_duration(const QString& text) {
    if (text.isEmpty())
        return 0.0;
    // Plain decimal notation only: "N/A", "inf" or a warning line in front are no duration.
    static const QRegularExpression decimal(
        u"^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"_s);
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<std::pair<int, int>> parse_probe_size(const QString& text) {
    const QStringList pieces = text.split(u'x');
    if (pieces.size() != 2)
        return std::nullopt;
    const auto width = parse_int_piece(pieces[0]);
    const auto height = parse_int_piece(pieces[1]);
    if (!width || !height)
        return std::nullopt;
    return std::pair{*width, *height};
}

ProbeInfo probe_json(const QString& ffprobe, const QString& video) {
    // The two runs are independent, and each ffprobe start costs tens of milliseconds.
    auto size_text = std::async(std::launch::async, [&] {
        return probe_text({ffprobe, u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s,
                           u"-show_entries"_s, u"stream=width,height"_s, u"-of"_s, u"csv=p=0:s=x"_s,
                           path_argument(video)});
    });
    ProbeInfo info;
    if (const auto text =
            probe_text({ffprobe, u"-v"_s, u"error"_s, u"-show_entries"_s, u"format=duration"_s,
                        u"-of"_s, u"default=noprint_wrappers=1:nokey=1"_s, path_argument(video)}))
        info.duration = parse_probe_duration(*text);
    if (const auto text = size_text.get()) {
        if (const auto size = parse_probe_size(*text)) {
            info.width = size->first;
            info.height = size->second;
        }
    }
    return info;
}

QString probe_vcodec(const QString& ffprobe, const QString& video) {
    return probe_text({ffprobe, u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s,
                       u"-show_entries"_s, u"stream=codec_name"_s, u"-of"_s,
                       u"default=noprint_wrappers=1:nokey=1"_s, path_argument(video)})
        .value_or(QString());
}

EncoderChoice choose_encoder_and_crf(const QString& codec) {
    const QString name = codec.trimmed().toLower();
    if (name == u"hevc"_s || name == u"h265"_s || name == u"h.265"_s || name == u"x265"_s)
        return {u"libx265"_s, 28};
    return {u"libx264"_s, 23};
}

void extract_first_frame(const QString& ffmpeg, const QString& video, const QString& png) {
    // Only ffmpeg's errors reach the terminal, and only when something fails.
    run_check_call({ffmpeg, u"-y"_s, u"-loglevel"_s, u"error"_s, u"-i"_s, path_argument(video),
                    u"-frames:v"_s, u"1"_s, u"-q:v"_s, u"2"_s, path_argument(png)});
}

} // namespace korvel
