#pragma once

#include <QString>
#include <QStringList>

// Tiny media files made by the real ffmpeg, and answers of the real ffprobe, for media tests.
namespace korvel::test {

// Runs ffmpeg -y -v error with the arguments; gives its error output, "" on success.
QString run_ffmpeg(const QStringList& args);

// Writes a clip from ffmpeg's test sources: a 64x48 picture at 10 frames a second and a sine tone
// (either may be left out), then the output options, e.g. {"-c:v", "libx265"}.
QString make_clip(const QString& path, double seconds, bool video, bool audio,
                  const QStringList& output_options = {});

// Makes the container header of a Matroska or MP4 file claim 49.7 days (2^32 milliseconds), as
// recorders cut off before they finish the header leave it: the segment's duration, or the movie's
// duration, is overwritten in place. Gives what went wrong, "" on success.
QString claim_false_duration(const QString& path);

// ffprobe's plain answer for one entry, e.g. ("stream=codec_type", "s") lists the subtitle
// streams' types. Lines are joined by "\n"; "" when ffprobe fails.
QString probe_entries(const QString& path, const QString& entries, const QString& streams = {});

// The first subtitle track of a file, as ASS text; "" when there is none.
QString first_subtitle_track(const QString& path);

// Writes a stand-in for ffmpeg that cannot write Matroska (any run with an .mkv argument, or
// that names the Matroska muxer, fails)
// and runs the real ffmpeg otherwise; each run appends a line to `log` when one is named.
void write_ffmpeg_without_matroska(const QString& path, const QString& log = {});

} // namespace korvel::test
