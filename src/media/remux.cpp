// The soft-subtitle mux through libavformat, in this process. It copies what the ffmpeg command
// of the soft mode copies and in the same way, so that both write the same file: the first video
// and every audio stream, the stamp's ASS track, the source's subtitle tracks, the file's tags and
// chapters, each input's timestamps moved to start at zero as ffmpeg moves them.
#include "media/remux.h"

#include "base/file_system.h"
#include "media/tools.h"

#include <QFile>
#include <QFileInfo>

#ifdef KORVEL_HAVE_LIBAVFORMAT
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mem.h>
}
#endif

#include <map>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace korvel {

#ifndef KORVEL_HAVE_LIBAVFORMAT

bool remux_available() {
    return false;
}

RemuxResult remux_soft_subtitles(const RemuxJob&, const RemuxProgressFn&, const std::atomic_bool*) {
    return {RemuxOutcome::input_failed, u"此版本不能在程序内封装"_s};
}

#else

namespace {

// A font larger than this is no font to carry in every file.
constexpr qint64 max_attachment_bytes = 64LL * 1024 * 1024;

QString error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

int stop_requested(void* flag) {
    const auto* stop = static_cast<const std::atomic_bool*>(flag);
    return stop && stop->load() ? 1 : 0;
}

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

struct OutputCloser {
    void operator()(AVFormatContext* context) const {
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;

struct CodecFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using Codec = std::unique_ptr<AVCodecContext, CodecFree>;

struct SubtitleFree {
    void operator()(AVSubtitle* subtitle) const { avsubtitle_free(subtitle); }
};

// MP4's text subtitles, which Matroska cannot hold, decoded and written again as SubRip.
struct TextConversion {
    Codec decoder;
    Codec encoder;
};

struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

struct Failure {
    RemuxOutcome outcome;
    QString reason;
};

// One opened input and, for each of its streams, the output stream it goes to (-1: left out).
struct Source {
    Input context;
    std::vector<int> target;
    // Subtracted from every timestamp, in AV_TIME_BASE units: ffmpeg starts each input at zero.
    int64_t start = 0;
    // The decoding time last read, from the input's start, in AV_TIME_BASE units.
    int64_t position = INT64_MIN;
    bool at_end = false;
};

class Remuxer {
public:
    Remuxer(const RemuxJob& job, const RemuxProgressFn& progress, const std::atomic_bool* stop)
        : job_(job), progress_(progress), stop_(stop) {}

    RemuxResult run() {
        if (std::optional<Failure> failure = mux()) {
            output_.reset();
            remove_partial_output();
            if (stopped())
                return {RemuxOutcome::stopped, QString()};
            return {failure->outcome, failure->reason};
        }
        return {};
    }

private:
    bool stopped() const { return stop_ && stop_->load(); }

    // Only a file this mux opened goes, and only a plain file: a path it could not open may be
    // someone's file, and a device such as /dev/full is no partial output.
    void remove_partial_output() const {
        const QFileInfo written(job_.out_path);
        if (opened_output_ && written.isFile() && !written.isSymLink())
            QFile::remove(job_.out_path);
    }

    Failure input_failure(const QString& what, int code) const {
        return {RemuxOutcome::input_failed, what + u"："_s + error_text(code)};
    }
    Failure output_failure(int code) const {
        return {RemuxOutcome::output_failed,
                u"无法写入 %1：%2"_s.arg(QFileInfo(job_.out_path).fileName(), error_text(code))};
    }

    std::optional<Failure> open_input(Source& source, const QString& path, bool generate_pts) {
        AVFormatContext* context = avformat_alloc_context();
        if (!context)
            return input_failure(path, AVERROR(ENOMEM));
        context->interrupt_callback = {stop_requested, const_cast<std::atomic_bool*>(stop_)};
        if (generate_pts)
            context->flags |= AVFMT_FLAG_GENPTS;
        if (const int code =
                avformat_open_input(&context, path_url(path).constData(), nullptr, nullptr);
            code < 0)
            return input_failure(QFileInfo(path).fileName(), code);
        source.context.reset(context);
        if (const int code = avformat_find_stream_info(context, nullptr); code < 0)
            return input_failure(QFileInfo(path).fileName(), code);
        source.target.assign(context->nb_streams, -1);
        if (context->start_time != AV_NOPTS_VALUE)
            source.start = context->start_time;
        return std::nullopt;
    }

    std::optional<Failure> add_stream(Source& source, unsigned index) {
        const AVStream* in = source.context->streams[index];
        AVStream* out = avformat_new_stream(output_.get(), nullptr);
        if (!out || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0)
            return output_failure(AVERROR(ENOMEM));
        // The source container's tag means nothing in Matroska.
        out->codecpar->codec_tag = 0;
        if (out->codecpar->codec_id == AV_CODEC_ID_AC3 ||
            (out->codecpar->codec_id == AV_CODEC_ID_MP3 &&
             (out->codecpar->block_align == 1 || out->codecpar->block_align == 576 ||
              out->codecpar->block_align == 1152)))
            out->codecpar->block_align = 0;
        out->time_base = in->time_base;
        out->avg_frame_rate = in->avg_frame_rate;
        out->r_frame_rate = in->r_frame_rate;
        out->sample_aspect_ratio = in->sample_aspect_ratio;
        out->disposition = in->disposition;
        av_dict_copy(&out->metadata, in->metadata, 0);
#if LIBAVFORMAT_VERSION_MAJOR < 61
        // The rotation among them; newer libraries keep these in the codec parameters.
        for (int i = 0; i < in->nb_side_data; ++i) {
            const AVPacketSideData& side = in->side_data[i];
            uint8_t* data = av_stream_new_side_data(out, side.type, side.size);
            if (!data)
                return output_failure(AVERROR(ENOMEM));
            memcpy(data, side.data, side.size);
        }
#endif
        source.target[index] = out->index;
        return std::nullopt;
    }

    // The streams in the order of the command: the first video, every audio, the stamp, the
    // source's subtitles.
    std::optional<Failure> map_streams() {
        AVFormatContext* in = source_.context.get();
        std::vector<unsigned> audio;
        std::vector<unsigned> subtitles;
        int video = -1;
        for (unsigned i = 0; i < in->nb_streams; ++i) {
            const AVMediaType type = in->streams[i]->codecpar->codec_type;
            if (type == AVMEDIA_TYPE_VIDEO && video < 0)
                video = static_cast<int>(i);
            else if (type == AVMEDIA_TYPE_AUDIO)
                audio.push_back(i);
            else if (type == AVMEDIA_TYPE_SUBTITLE)
                subtitles.push_back(i);
        }
        if (video < 0)
            return Failure{RemuxOutcome::input_failed, u"没有视频流"_s};
        if (subtitles.size() < static_cast<size_t>(job_.source_subtitles.size()))
            return Failure{RemuxOutcome::input_failed, u"字幕轨少于预期"_s};
        if (auto failure = add_stream(source_, static_cast<unsigned>(video)))
            return failure;
        for (unsigned i : audio)
            if (auto failure = add_stream(source_, i))
                return failure;
        const AVFormatContext* ass = subtitle_.context.get();
        if (ass->nb_streams < 1 || ass->streams[0]->codecpar->codec_id != AV_CODEC_ID_ASS)
            return Failure{RemuxOutcome::input_failed, u"不是 ASS 字幕"_s};
        if (auto failure = add_stream(subtitle_, 0))
            return failure;
        stamp_stream_ = subtitle_.target[0];
        for (qsizetype i = 0; i < job_.source_subtitles.size(); ++i) {
            const unsigned index = subtitles[static_cast<size_t>(i)];
            if (auto failure = add_stream(source_, index))
                return failure;
            if (job_.source_subtitles[i] == u"mov_text"_s)
                if (auto failure = convert_to_subrip(index))
                    return failure;
        }
        set_dispositions();
        return std::nullopt;
    }

    // Sets up the conversion of a source's text track into the output stream it is mapped to,
    // with the encoder's time base and header as ffmpeg gives them.
    std::optional<Failure> convert_to_subrip(unsigned index) {
        const AVStream* in = source_.context->streams[index];
        AVStream* out = output_->streams[source_.target[index]];
        const AVCodec* decoder = avcodec_find_decoder(in->codecpar->codec_id);
        const AVCodec* encoder = avcodec_find_encoder_by_name("srt");
        if (!decoder || !encoder)
            return Failure{RemuxOutcome::input_failed, u"不能转换字幕轨"_s};
        TextConversion conversion{Codec(avcodec_alloc_context3(decoder)),
                                  Codec(avcodec_alloc_context3(encoder))};
        if (!conversion.decoder || !conversion.encoder)
            return output_failure(AVERROR(ENOMEM));
        AVCodecContext* dec = conversion.decoder.get();
        AVCodecContext* enc = conversion.encoder.get();
        if (const int code = avcodec_parameters_to_context(dec, in->codecpar); code < 0)
            return input_failure(u"字幕轨"_s, code);
        dec->pkt_timebase = in->time_base;
        if (const int code = avcodec_open2(dec, decoder, nullptr); code < 0)
            return input_failure(u"字幕轨"_s, code);
        enc->time_base = AV_TIME_BASE_Q;
        enc->width = dec->width;
        enc->height = dec->height;
        if (dec->subtitle_header_size > 0) {
            enc->subtitle_header = static_cast<uint8_t*>(
                av_mallocz(static_cast<size_t>(dec->subtitle_header_size) + 1));
            if (!enc->subtitle_header)
                return output_failure(AVERROR(ENOMEM));
            memcpy(enc->subtitle_header, dec->subtitle_header,
                   static_cast<size_t>(dec->subtitle_header_size));
            enc->subtitle_header_size = dec->subtitle_header_size;
        }
        if (const int code = avcodec_open2(enc, encoder, nullptr); code < 0)
            return input_failure(u"字幕轨"_s, code);
        if (const int code = avcodec_parameters_from_context(out->codecpar, enc); code < 0)
            return output_failure(code);
        out->time_base = enc->time_base;
        av_dict_set(&out->metadata, "encoder", LIBAVCODEC_IDENT " srt", 0);
        conversions_[out->index] = std::move(conversion);
        return std::nullopt;
    }

    // Decodes one text packet and writes what it shows as SubRip, timed as ffmpeg times it: the
    // event's own start added to the packet's, the duration from its display time.
    std::optional<Failure> write_converted(TextConversion& conversion, AVPacket* packet,
                                           AVStream* out) {
        AVSubtitle subtitle{};
        int got = 0;
        if (avcodec_decode_subtitle2(conversion.decoder.get(), &subtitle, &got, packet) < 0 || !got)
            return std::nullopt;
        const std::unique_ptr<AVSubtitle, SubtitleFree> owner(&subtitle);
        if (subtitle.pts == AV_NOPTS_VALUE)
            return std::nullopt;
        subtitle.pts +=
            av_rescale_q(subtitle.start_display_time, AVRational{1, 1000}, AV_TIME_BASE_Q);
        subtitle.end_display_time -= subtitle.start_display_time;
        subtitle.start_display_time = 0;
        constexpr int max_text = 1024 * 1024;
        std::vector<uint8_t> text(max_text);
        const int size =
            avcodec_encode_subtitle(conversion.encoder.get(), text.data(), max_text, &subtitle);
        if (size < 0)
            return input_failure(u"字幕轨"_s, size);
        std::unique_ptr<AVPacket, PacketFree> converted(av_packet_alloc());
        if (!converted || av_new_packet(converted.get(), size) < 0)
            return output_failure(AVERROR(ENOMEM));
        memcpy(converted->data, text.data(), static_cast<size_t>(size));
        converted->pts = av_rescale_q(subtitle.pts, AV_TIME_BASE_Q, out->time_base);
        converted->dts = converted->pts;
        converted->duration =
            av_rescale_q(subtitle.end_display_time, AVRational{1, 1000}, out->time_base);
        converted->stream_index = out->index;
        return submit(converted.get());
    }

    void set_dispositions() {
        bool first_video = true;
        bool first_audio = true;
        for (unsigned i = 0; i < output_->nb_streams; ++i) {
            AVStream* stream = output_->streams[i];
            const AVMediaType type = stream->codecpar->codec_type;
            if (type == AVMEDIA_TYPE_VIDEO && first_video) {
                stream->disposition = AV_DISPOSITION_DEFAULT;
                first_video = false;
            } else if (type == AVMEDIA_TYPE_AUDIO && first_audio) {
                stream->disposition = AV_DISPOSITION_DEFAULT;
                first_audio = false;
            } else if (type == AVMEDIA_TYPE_SUBTITLE) {
                stream->disposition = static_cast<int>(i) == stamp_stream_
                                          ? AV_DISPOSITION_DEFAULT
                                          : stream->disposition & ~AV_DISPOSITION_DEFAULT;
            }
        }
        AVDictionary** stamp_tags = &output_->streams[stamp_stream_]->metadata;
        av_dict_set(stamp_tags, "language", "chi", 0);
        // The tag ffmpeg gives the track it writes through its ASS encoder, whose packets are the
        // ones copied here.
        av_dict_set(stamp_tags, "encoder", LIBAVCODEC_IDENT " ass", 0);
    }

    std::optional<Failure> attach(const FileAttachment& attachment) {
        // A file swapped for a FIFO since it was chosen is refused without waiting on it.
        QByteArray bytes;
        try {
            bytes = read_bounded_file(attachment.path, {u"字体文件", max_attachment_bytes});
        } catch (const FileReadError&) {
        }
        if (bytes.isEmpty())
            return Failure{RemuxOutcome::input_failed,
                           u"不能附加字体：%1"_s.arg(QFileInfo(attachment.path).fileName())};
        AVStream* stream = avformat_new_stream(output_.get(), nullptr);
        if (!stream)
            return output_failure(AVERROR(ENOMEM));
        stream->codecpar->codec_type = AVMEDIA_TYPE_ATTACHMENT;
        stream->codecpar->extradata = static_cast<uint8_t*>(
            av_mallocz(static_cast<size_t>(bytes.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!stream->codecpar->extradata)
            return output_failure(AVERROR(ENOMEM));
        memcpy(stream->codecpar->extradata, bytes.constData(), static_cast<size_t>(bytes.size()));
        stream->codecpar->extradata_size = static_cast<int>(bytes.size());
        av_dict_set(&stream->metadata, "filename", attachment.file_name.toUtf8().constData(), 0);
        av_dict_set(&stream->metadata, "mimetype", attachment.mime_type.toUtf8().constData(), 0);
        return std::nullopt;
    }

    // The file's tags and chapters, with the recording time replaced (or removed) when the job
    // says so; a phone's QuickTime creation date would outrank the new time, so it goes.
    std::optional<Failure> copy_tags_and_chapters() {
        const AVFormatContext* in = source_.context.get();
        av_dict_copy(&output_->metadata, in->metadata, 0);
        if (job_.creation_time) {
            av_dict_set(&output_->metadata, "creation_time",
                        job_.creation_time->isEmpty() ? nullptr
                                                      : job_.creation_time->toUtf8().constData(),
                        0);
            av_dict_set(&output_->metadata, "com.apple.quicktime.creationdate", nullptr, 0);
        }
        av_dict_set(&output_->metadata, "encoder", LIBAVFORMAT_IDENT, 0);
        for (unsigned i = 0; i < in->nb_chapters; ++i) {
            const AVChapter* from = in->chapters[i];
            const int64_t offset = av_rescale_q(source_.start, AV_TIME_BASE_Q, from->time_base);
            // A chapter that ends before the first packet is not in the output.
            if (from->end < offset)
                continue;
            auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
            if (!chapter)
                return output_failure(AVERROR(ENOMEM));
            chapter->id = from->id;
            chapter->time_base = from->time_base;
            chapter->start = std::max<int64_t>(0, from->start - offset);
            chapter->end = from->end - offset;
            av_dict_copy(&chapter->metadata, from->metadata, 0);
            int count = static_cast<int>(output_->nb_chapters);
            if (av_dynarray_add_nofree(&output_->chapters, &count, chapter) < 0) {
                av_dict_free(&chapter->metadata);
                av_free(chapter);
                return output_failure(AVERROR(ENOMEM));
            }
            output_->nb_chapters = static_cast<unsigned>(count);
        }
        return std::nullopt;
    }

    std::optional<Failure> open_output() {
        AVFormatContext* context = nullptr;
        if (const int code = avformat_alloc_output_context2(&context, nullptr, "matroska", nullptr);
            code < 0)
            return output_failure(code);
        output_.reset(context);
        context->interrupt_callback = {stop_requested, const_cast<std::atomic_bool*>(stop_)};
        return std::nullopt;
    }

    std::optional<Failure> write_header() {
        if (const int code = avio_open2(&output_->pb, path_url(job_.out_path).constData(),
                                        AVIO_FLAG_WRITE, &output_->interrupt_callback, nullptr);
            code < 0)
            return output_failure(code);
        opened_output_ = true;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "write_crc32", "0", 0);
        av_dict_set(&options, "max_interleave_delta", "0", 0);
        const int code = avformat_write_header(output_.get(), &options);
        av_dict_free(&options);
        return code < 0 ? std::optional<Failure>(write_failure(code)) : std::nullopt;
    }

    // Reads from whichever input is behind, so that the muxer, which waits for a packet of every
    // track, holds a few packets and not the whole video.
    Source* next_source() {
        if (source_.at_end)
            return subtitle_.at_end ? nullptr : &subtitle_;
        if (subtitle_.at_end || source_.position <= subtitle_.position)
            return &source_;
        return &subtitle_;
    }

    std::optional<Failure> copy_packets() {
        std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
        if (!packet)
            return output_failure(AVERROR(ENOMEM));
        while (Source* source = next_source()) {
            if (stopped())
                return Failure{RemuxOutcome::stopped, QString()};
            const int read = av_read_frame(source->context.get(), packet.get());
            if (read == AVERROR_EOF) {
                source->at_end = true;
                continue;
            }
            if (read < 0)
                return input_failure(source == &source_ ? QFileInfo(job_.source).fileName()
                                                        : QFileInfo(job_.ass_path).fileName(),
                                     read);
            auto failure = write_packet(*source, packet.get());
            av_packet_unref(packet.get());
            if (failure)
                return failure;
        }
        return std::nullopt;
    }

    // Copies, or converts, one packet read from `source` into its output stream.
    std::optional<Failure> write_packet(Source& source, AVPacket* packet) {
        const AVRational in_base = source.context->streams[packet->stream_index]->time_base;
        if (packet->dts != AV_NOPTS_VALUE)
            source.position = av_rescale_q(packet->dts, in_base, AV_TIME_BASE_Q) - source.start;
        const int target = packet->stream_index < static_cast<int>(source.target.size())
                               ? source.target[static_cast<size_t>(packet->stream_index)]
                               : -1;
        if (target < 0)
            return std::nullopt;
        AVStream* out = output_->streams[target];
        // Like ffmpeg, a copied video starts at its first key frame.
        if (!started_[static_cast<size_t>(target)] &&
            out->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(packet->flags & AV_PKT_FLAG_KEY))
            return std::nullopt;
        started_[static_cast<size_t>(target)] = true;
        const int64_t offset = av_rescale_q(source.start, AV_TIME_BASE_Q, in_base);
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts -= offset;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= offset;
        const bool from_source = &source == &source_;
        if (from_source && packet->pts != AV_NOPTS_VALUE)
            written_ = std::max(written_, static_cast<double>(packet->pts) * av_q2d(in_base));
        if (const auto conversion = conversions_.find(target); conversion != conversions_.end())
            return write_converted(conversion->second, packet, out);
        av_packet_rescale_ts(packet, in_base, out->time_base);
        packet->stream_index = target;
        packet->pos = -1;
        if (auto failure = submit(packet))
            return failure;
        if (progress_ && from_source)
            progress_(written_);
        return std::nullopt;
    }

    // Hands a packet in the output's time base to the muxer. Times that go back make it fail
    // as an input failure, and the ffmpeg program, which repairs them, takes over.
    std::optional<Failure> submit(AVPacket* packet) {
        if (const int code = av_interleaved_write_frame(output_.get(), packet); code < 0)
            return write_failure(code);
        return std::nullopt;
    }

    // The muxer fails either writing (disk full, a lost drive) or on what it was given (a codec
    // Matroska cannot hold, broken times): only the first is the output's fault.
    Failure write_failure(int code) const {
        if (output_->pb && output_->pb->error < 0)
            return output_failure(output_->pb->error);
        return {RemuxOutcome::input_failed, u"无法封装为 MKV：%1"_s.arg(error_text(code))};
    }

    std::optional<Failure> mux() {
        const bool avi =
            QFileInfo(job_.source).suffix().compare(u"avi"_s, Qt::CaseInsensitive) == 0;
        if (auto failure = open_input(source_, job_.source, avi))
            return failure;
        if (auto failure = open_input(subtitle_, job_.ass_path, false))
            return failure;
        if (auto failure = open_output())
            return failure;
        if (auto failure = map_streams())
            return failure;
        for (const FileAttachment& attachment : job_.attachments)
            if (auto failure = attach(attachment))
                return failure;
        if (auto failure = copy_tags_and_chapters())
            return failure;
        if (auto failure = write_header())
            return failure;
        started_.assign(output_->nb_streams, false);
        if (auto failure = copy_packets())
            return failure;
        if (const int code = av_write_trailer(output_.get()); code < 0)
            return write_failure(code);
        if (const int code = avio_closep(&output_->pb); code < 0)
            return output_failure(code);
        return std::nullopt;
    }

    const RemuxJob& job_;
    const RemuxProgressFn& progress_;
    const std::atomic_bool* stop_;
    Source source_;
    Source subtitle_;
    std::map<int, TextConversion> conversions_;
    Output output_;
    int stamp_stream_ = -1;
    bool opened_output_ = false;
    // Per output stream: whether a packet went in yet.
    std::vector<bool> started_;
    double written_ = 0;
};

} // namespace

bool remux_available() {
    return true;
}

RemuxResult remux_soft_subtitles(const RemuxJob& job, const RemuxProgressFn& progress,
                                 const std::atomic_bool* stop) {
    // The libraries' messages would go to the terminal; the result tells what went wrong.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    return Remuxer(job, progress, stop).run();
}

#endif

} // namespace korvel
