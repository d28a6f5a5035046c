#include "batch/commands.h"

#include "base/platform.h"
#include "batch/output_plan.h"
#include "media/tools.h"

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

QString lower_ext(const QString& path) {
    return path_extension(host_platform(), path).toLower();
}

bool is_mp4_family(const QString& path) {
    const QString ext = lower_ext(path);
    return ext == u".mp4"_s || ext == u".m4v"_s || ext == u".mov"_s;
}

// The file's and the tracks' tags (the recording time among them) and the chapters, which ffmpeg
// leaves out or thins without these.
const QStringList kept_metadata{u"-map_metadata"_s, u"0"_s, u"-map_chapters"_s, u"0"_s};

// The source's tags, with the recording time replaced (or removed) when one is given. MP4 and
// MOV take the tracks' times from the file's; Matroska keeps no track time. A phone's QuickTime
// creation date would outrank the new time when the output is read again (and Matroska keeps
// it), so it goes.
QStringList metadata_options(const std::optional<QString>& creation_time) {
    QStringList options = kept_metadata;
    if (creation_time) // an empty value removes the tag
        options << u"-metadata"_s << u"creation_time="_s + *creation_time << u"-metadata"_s
                << u"com.apple.quicktime.creationdate="_s;
    return options;
}

// The muxer that ffmpeg would pick for the output's name.
QString muxer_for(const QString& out_path) {
    const QString ext = lower_ext(out_path);
    if (ext == u".mkv"_s)
        return u"matroska"_s;
    if (ext == u".m4v"_s)
        return u"ipod"_s;
    return ext.mid(1); // mp4, mov, avi
}

// The output argument: the output's own name, or where it is written with its container named.
QStringList output_arguments(const QString& out_path, const QString& write_path) {
    if (write_path.isEmpty())
        return {path_argument(out_path)};
    return {u"-f"_s, muxer_for(out_path), path_argument(write_path)};
}

const QStringList progress_options{u"-progress"_s, u"pipe:1"_s, u"-nostats"_s, u"-loglevel"_s,
                                   u"error"_s};

} // namespace

QStringList burn_in_command(const QString& ffmpeg, const QString& source, const QString& filter,
                            const VideoEncode& video, const std::optional<QString>& creation_time,
                            const QString& out_path, const QString& write_path) {
    QStringList args{ffmpeg,       u"-y"_s,     u"-i"_s,   path_argument(source),
                     u"-map"_s,    u"0:v:0"_s,  u"-map"_s, u"0:a?"_s,
                     u"-vf"_s,     filter,      u"-c:v"_s, video.encoder,
                     u"-preset"_s, u"medium"_s, u"-crf"_s, QString::number(video.crf)};
    args << metadata_options(creation_time);
    // Apple players open HEVC in MP4/MOV only under the hvc1 tag.
    if (video.encoder == u"libx265"_s && is_mp4_family(out_path))
        args << u"-tag:v"_s << u"hvc1"_s;
    args << audio_opts_for_out(out_path);
    if (is_mp4_family(out_path))
        args << u"-movflags"_s << u"+faststart"_s;
    args << progress_options << output_arguments(out_path, write_path);
    return args;
}

QStringList soft_subtitle_command(const QString& ffmpeg, const QString& source,
                                  const QString& ass_path, const QStringList& source_subtitles,
                                  const VideoEncode* reencode,
                                  const std::optional<QString>& creation_time,
                                  const QString& out_path, const FileAttachment* font,
                                  const QString& write_path) {
    QStringList args{ffmpeg, u"-y"_s};
    if (lower_ext(source) == u".avi"_s)
        args << u"-fflags"_s << u"+genpts"_s;
    args << u"-i"_s << path_argument(source) << u"-i"_s << path_argument(ass_path);
    args << u"-map"_s << u"0:v:0"_s << u"-map"_s << u"0:a?"_s << u"-map"_s << u"1:0"_s;
    for (qsizetype i = 0; i < source_subtitles.size(); ++i)
        args << u"-map"_s << u"0:s:%1"_s.arg(i);
    args << metadata_options(creation_time);
    if (reencode)
        args << u"-c:v"_s << reencode->encoder << u"-preset"_s << u"medium"_s << u"-crf"_s
             << QString::number(reencode->crf);
    else
        args << u"-c:v"_s << u"copy"_s;
    args << u"-c:a"_s << u"copy"_s << u"-c:s"_s << u"ass"_s;
    for (qsizetype i = 0; i < source_subtitles.size(); ++i)
        args << u"-c:s:%1"_s.arg(i + 1)
             << (source_subtitles[i] == u"mov_text"_s ? u"srt"_s : u"copy"_s);
    args << u"-disposition:v:0"_s << u"default"_s << u"-disposition:a:0"_s << u"default"_s;
    args << u"-disposition:s:0"_s << u"default"_s;
    for (qsizetype i = 0; i < source_subtitles.size(); ++i)
        args << u"-disposition:s:%1"_s.arg(i + 1) << u"-default"_s;
    args << u"-metadata:s:s:0"_s << u"language=chi"_s << u"-max_interleave_delta"_s << u"0"_s;
    // Matroska refuses an attachment without a MIME type; the name is given too, since the file
    // attached need not bear it.
    if (font)
        args << u"-attach"_s << path_argument(font->path) << u"-metadata:s:t:0"_s
             << u"mimetype="_s + font->mime_type << u"-metadata:s:t:0"_s
             << u"filename="_s + font->file_name;
    // Without the check sums of every cluster, which players do not read: the mux takes about a
    // quarter less time.
    args << u"-write_crc32"_s << u"0"_s << progress_options
         << output_arguments(out_path, write_path);
    return args;
}

} // namespace korvel
