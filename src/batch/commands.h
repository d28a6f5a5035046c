#pragma once

#include "subtitle/font_attachment.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace korvel {

// The re-encode of a file's video: the encoder name and its constant-rate factor.
struct VideoEncode {
    QString encoder;
    int crf = 23;
};

// ffmpeg command lines of the per-file pipeline. Every command reports progress as key=value lines
// on standard output and only errors on the error stream. `creation_time` is the output's
// recording time as the muxers take it ("2024-05-13T00:30:00.000000Z"), which replaces the
// source's; "" removes the source's, nothing keeps it. `out_path` is the output's name, whose
// extension picks the container; a given `write_path` is where ffmpeg writes it instead (a
// temporary file's name, which need not tell the container), and the container is then named on the
// command line.

// Burns the subtitle into the picture with `filter` (the `ass` filter argument). Every audio track,
// the file's and the tracks' tags (titles, languages) and the chapters are kept.
QStringList burn_in_command(const QString& ffmpeg, const QString& source, const QString& filter,
                            const VideoEncode& video, const std::optional<QString>& creation_time,
                            const QString& out_path, const QString& write_path = {});

// Muxes the ASS file as the first and default subtitle: the video copied, or re-encoded when
// `reencode` is given (an AVI source whose video cannot be muxed as it is). The first video and
// audio tracks are marked default too, since setting the subtitle's disposition turns ffmpeg's
// automatic defaults off. Every audio track, the source's own subtitle tracks (after the stamp,
// none of them default; MP4 text subtitles become SubRip, which Matroska takes), the tags and the
// chapters are kept. The font, when given, goes along as the file's only attachment.
QStringList soft_subtitle_command(const QString& ffmpeg, const QString& source,
                                  const QString& ass_path, const QStringList& source_subtitles,
                                  const VideoEncode* reencode,
                                  const std::optional<QString>& creation_time,
                                  const QString& out_path, const FileAttachment* font = nullptr,
                                  const QString& write_path = {});

} // namespace korvel
