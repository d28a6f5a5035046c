#include "media/probe.h"

#include "media/probe_answer.h"
#include "media/process.h"
#include "media/tools.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace korvel {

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

namespace {

// A number that ffprobe writes as a JSON string ("3.000000").
std::optional<double> json_seconds(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return parse_probe_duration(QString::fromStdString(found->get<std::string>()));
}

// The rotation of a stream's display matrix (or of the older "rotate" tag) as a quarter turn.
int rotation_of(const nlohmann::json& stream) {
    double degrees = 0;
    if (const auto list = stream.find("side_data_list"); list != stream.end() && list->is_array()) {
        for (const auto& side : *list)
            if (side.is_object() && side.contains("rotation") && side["rotation"].is_number())
                degrees = side["rotation"].get<double>();
    } else if (const auto tags = stream.find("tags");
               tags != stream.end() && tags->is_object() && tags->contains("rotate")) {
        degrees = QString::fromStdString((*tags)["rotate"].get<std::string>()).toDouble();
    }
    const int quarter = static_cast<int>(std::lround(degrees / 90.0));
    return ((quarter % 4) + 4) % 4 * 90;
}

// The first video stream's codec, picture delay, rotation and upright size.
void read_video_stream(const nlohmann::json& stream, std::optional<double> file_start,
                       ProbeInfo& info) {
    info.codec = QString::fromStdString(stream.value("codec_name", std::string()));
    // Sound that starts before the picture: the picture comes that much later.
    if (const auto picture = json_seconds(stream, "start_time"); picture && file_start)
        info.first_picture_s = std::max(0.0, *picture - *file_start);
    info.rotation_deg = rotation_of(stream);
    const auto width = stream.find("width");
    const auto height = stream.find("height");
    if (width != stream.end() && height != stream.end() && width->is_number_integer() &&
        height->is_number_integer()) {
        const bool turned = info.rotation_deg % 180 != 0;
        info.width = (turned ? *height : *width).get<int>();
        info.height = (turned ? *width : *height).get<int>();
    }
}

} // namespace

ProbeInfo parse_probe_answer(const QByteArray& json) {
    return read_probe_answer(
        nlohmann::json::parse(json.constData(), json.constData() + json.size(), nullptr, false));
}

ProbeInfo read_probe_answer(const nlohmann::json& answer) {
    ProbeInfo info;
    if (!answer.is_object())
        return info;
    const auto format = answer.find("format");
    std::optional<double> file_start;
    if (format != answer.end() && format->is_object()) {
        file_start = json_seconds(*format, "start_time");
        info.duration = format->contains("duration") ? json_seconds(*format, "duration") : 0.0;
        // A clip cut from a longer recording keeps its timestamps: it plays from its start on.
        const std::optional<double> start = json_seconds(*format, "start_time");
        if (info.duration && start && *start > 0)
            info.duration = std::max(0.0, *info.duration - *start);
    } else {
        info.duration = 0.0;
    }
    const auto streams = answer.find("streams");
    if (streams == answer.end() || !streams->is_array())
        return info;
    for (const auto& stream : *streams)
        if (stream.is_object() && stream.value("codec_type", std::string()) == "subtitle")
            info.subtitle_codecs << QString::fromStdString(
                stream.value("codec_name", std::string()));
    for (const auto& stream : *streams) {
        if (stream.is_object() && stream.value("codec_type", std::string()) == "video") {
            read_video_stream(stream, file_start, info);
            break;
        }
    }
    return info;
}

ProbeInfo probe_media(const QString& ffprobe, const QString& video) {
    if (std::optional<ProbeInfo> info = probe_in_process(video))
        return std::move(*info);
    return probe_json(ffprobe, video);
}

ProbeInfo probe_json(const QString& ffprobe, const QString& video) {
    QByteArray answer;
    try {
        answer = run_check_output(
            {ffprobe, u"-v"_s, u"error"_s, u"-show_entries"_s,
             u"format=duration,start_time:stream=codec_type,codec_name,width,height,start_time:"
             "stream_tags=rotate:stream_side_data=rotation"_s,
             u"-of"_s, u"json"_s, path_argument(video)});
    } catch (const std::exception&) {
        return {};
    }
    return parse_probe_answer(answer);
}

EncoderChoice choose_encoder_and_crf(const QString& codec) {
    const QString name = codec.trimmed().toLower();
    if (name == u"hevc"_s || name == u"h265"_s || name == u"h.265"_s || name == u"x265"_s)
        return {u"libx265"_s, 28};
    return {u"libx264"_s, 23};
}

void extract_first_frame(const QString& ffmpeg, const QString& video, const QString& png,
                         const std::function<bool()>& stop) {
    // Only ffmpeg's errors reach the terminal, and only when something fails.
    run_check_call({ffmpeg, u"-y"_s, u"-loglevel"_s, u"error"_s, u"-i"_s, path_argument(video),
                    u"-frames:v"_s, u"1"_s, u"-q:v"_s, u"2"_s, path_argument(png)},
                   stop);
}

} // namespace korvel
