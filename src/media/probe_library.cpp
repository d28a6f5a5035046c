// Reading a video's duration, size, rotation, codecs and recording-time tags through libavformat,
// inside this process: starting ffprobe costs about 0.2 CPU-seconds whatever the file, reading it
// here a few milliseconds. The values are written into the shape of ffprobe's JSON answer, with
// ffprobe's own number formats, so that both ways give exactly the same ProbeInfo.
#include "media/probe_answer.h"
#include "media/tools.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>

#ifdef KORVEL_HAVE_LIBAVFORMAT
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}
#endif

#include <cinttypes>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace korvel {

#ifndef KORVEL_HAVE_LIBAVFORMAT

std::optional<ProbeInfo> probe_in_process(const QString&) {
    return std::nullopt;
}

std::optional<ProbeInfo> probe_header_in_process(const QString&) {
    return std::nullopt;
}

#else

namespace {

// A time as ffprobe writes it: seconds with six decimals.
std::string seconds_text(int64_t ts, AVRational time_base) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(ts) * av_q2d(time_base));
    return text;
}

// A rate as ffprobe writes it: "30000/1001".
std::string rate_text(AVRational rate) {
    return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

// The display matrix of a stream, if it has one.
const int32_t* display_matrix(const AVStream* stream) {
#if LIBAVFORMAT_VERSION_MAJOR >= 61
    const AVPacketSideData* side =
        av_packet_side_data_get(stream->codecpar->coded_side_data,
                                stream->codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
    return side && side->size >= 9 * 4 ? reinterpret_cast<const int32_t*>(side->data) : nullptr;
#else
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    return data && size >= 9 * 4 ? reinterpret_cast<const int32_t*>(data) : nullptr;
#endif
}

bool has_side_data(const AVStream* stream) {
#if LIBAVFORMAT_VERSION_MAJOR >= 61
    return stream->codecpar->nb_coded_side_data > 0;
#else
    return stream->nb_side_data > 0;
#endif
}

// The named tags as ffprobe lists them when asked for only these: each name matched in any letter
// case, under the name the file gives it.
nlohmann::json tags_answer(const AVDictionary* metadata, std::initializer_list<const char*> names) {
    nlohmann::json tags = nlohmann::json::object();
    for (const char* name : names)
        if (const AVDictionaryEntry* tag = av_dict_get(metadata, name, nullptr, 0))
            tags[tag->key] = tag->value;
    return tags;
}

nlohmann::json stream_answer(const AVStream* stream) {
    nlohmann::json answer = nlohmann::json::object();
    const AVCodecParameters* codec = stream->codecpar;
    if (const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec->codec_id))
        answer["codec_name"] = descriptor->name;
    if (const char* type = av_get_media_type_string(codec->codec_type))
        answer["codec_type"] = type;
    if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
        answer["width"] = codec->width;
        answer["height"] = codec->height;
        if (const char* format = av_get_pix_fmt_name(static_cast<AVPixelFormat>(codec->format)))
            answer["pix_fmt"] = format;
        answer["avg_frame_rate"] = rate_text(stream->avg_frame_rate);
        answer["r_frame_rate"] = rate_text(stream->r_frame_rate);
    }
    if (stream->start_time != AV_NOPTS_VALUE)
        answer["start_time"] = seconds_text(stream->start_time, stream->time_base);
    if (stream->duration != AV_NOPTS_VALUE)
        answer["duration"] = seconds_text(stream->duration, stream->time_base);
    // ffprobe lists the side data when there is any, and its rotation as a whole number.
    if (has_side_data(stream)) {
        nlohmann::json side = nlohmann::json::object();
        if (const int32_t* matrix = display_matrix(stream))
            side["rotation"] = static_cast<int64_t>(av_display_rotation_get(matrix));
        answer["side_data_list"] = nlohmann::json::array({side});
    }
    answer["tags"] = tags_answer(stream->metadata, {"rotate", "creation_time"});
    return answer;
}

nlohmann::json file_answer(const AVFormatContext* context) {
    nlohmann::json format = nlohmann::json::object();
    if (context->start_time != AV_NOPTS_VALUE)
        format["start_time"] = seconds_text(context->start_time, AV_TIME_BASE_Q);
    if (context->duration != AV_NOPTS_VALUE)
        format["duration"] = seconds_text(context->duration, AV_TIME_BASE_Q);
    format["tags"] =
        tags_answer(context->metadata, {"creation_time", "com.apple.quicktime.creationdate",
                                        "com.android.capture.fps"});
    nlohmann::json streams = nlohmann::json::array();
    for (unsigned i = 0; i < context->nb_streams; ++i)
        streams.push_back(stream_answer(context->streams[i]));
    return {{"format", std::move(format)}, {"streams", std::move(streams)}};
}

// The played length by the picture and sound packets, read to the end of the file. The times go
// through ffprobe's texts so that both ways measure the same.
std::optional<double> packet_seconds(AVFormatContext* context, std::optional<double> file_start) {
    PacketSpan span;
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return std::nullopt;
    while (av_read_frame(context, packet) >= 0) {
        const AVStream* stream = context->streams[packet->stream_index];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) {
            const QString pts =
                packet->pts == AV_NOPTS_VALUE
                    ? QString()
                    : QString::fromStdString(seconds_text(packet->pts, stream->time_base));
            span.add(packet->stream_index, pts,
                     QString::fromStdString(seconds_text(packet->duration, stream->time_base)));
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return span.seconds(file_start);
}

// Whether the sample tables put samples past the end of the file: a recording cut off inside its
// data (a full card, a pulled battery, a copy broken off) whose header still tells the length it
// was to have. The last sample of each stream lies furthest in; looking costs nothing.
bool samples_past_end(const AVFormatContext* context, qint64 file_bytes) {
#if LIBAVFORMAT_VERSION_MAJOR >= 59
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream* stream = context->streams[i];
        const int count = avformat_index_get_entries_count(stream);
        if (count <= 0)
            continue;
        const AVIndexEntry* last = avformat_index_get_entry(stream, count - 1);
        if (last != nullptr && last->pos + last->size > file_bytes)
            return true;
    }
#endif
    return false;
}

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

// The file opened and its header read; null when the libraries cannot read it.
Input open_quietly(const QString& video) {
    // The libraries' messages would go to the terminal; a file they cannot read is told by the
    // result instead.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path_url(video).constData(), nullptr, nullptr) < 0)
        return nullptr;
    return Input(context);
}

} // namespace

std::optional<ProbeInfo> probe_in_process(const QString& video) {
    const Input context = open_quietly(video);
    if (!context || avformat_find_stream_info(context.get(), nullptr) < 0)
        return std::nullopt;
    const nlohmann::json answer = file_answer(context.get());
    ProbeInfo info = read_probe_answer(answer);
    const qint64 file_bytes = QFileInfo(video).size();
    if (samples_past_end(context.get(), file_bytes)) {
        // It plays as far as its packets go, which the header's length would overshoot.
        if (const std::optional<double> played =
                packet_seconds(context.get(), answer_file_start(answer)))
            info.duration = played;
    } else if (duration_doubtful(answer, file_bytes)) {
        settle_duration(info, answer, packet_seconds(context.get(), answer_file_start(answer)));
    }
    return info;
}

std::optional<ProbeInfo> probe_header_in_process(const QString& video) {
    const Input context = open_quietly(video);
    // Matroska and the QuickTime family list every track in the header, with its codec, picture
    // size and rotation; other containers may tell them only in the packets.
    if (!context || !context->iformat)
        return std::nullopt;
    const std::string_view format = context->iformat->name;
    if (!format.starts_with("matroska") && !format.starts_with("mov"))
        return std::nullopt;
    return read_probe_answer(file_answer(context.get()));
}

#endif

} // namespace korvel
