/*
 * Makes test videos with ffmpeg and measures what was burnt into them. The clips are synthetic
 * lavfi sources, so no media files need to be kept, and their plain blue leaves a white stamp as
 * the bright part that white_pixels counts.
 */
#include "batch/batch_fixture.h"

#include "support/media_clips.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace korvel::test {

QString make_blue_clip(const QString& path, double seconds, bool audio,
                       const QStringList& options) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString duration = QString::number(seconds);
    QStringList args{u"-f"_s, u"lavfi"_s, u"-i"_s,
                     u"color=c=blue:size=320x240:rate=10:duration="_s + duration};
    if (audio)
        args << u"-f"_s << u"lavfi"_s << u"-i"_s << u"sine=frequency=440:duration="_s + duration;
    // ffmpeg applies output options to the next file named, so the caller's options come after the
    // inputs and just before the path.
    return run_ffmpeg(args + QStringList{u"-pix_fmt"_s, u"yuv420p"_s} + options +
                      QStringList{path});
}

QString make_slow_clip(const QString& path, double seconds) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    return run_ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s,
                       u"color=c=blue:size=1280x720:rate=25:duration="_s + QString::number(seconds),
                       u"-pix_fmt"_s, u"yuv420p"_s, u"-c:v"_s, u"libx264"_s, u"-preset"_s,
                       u"ultrafast"_s, path});
}

// ffmpeg crops the area, turns it to grey and writes it raw to standard output, one byte per
// pixel: 200 x 60 gives 12000 bytes to count.
int white_pixels(const QString& video, int x, int y) {
    const auto result =
        run_program(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-i"_s, video, u"-frames:v"_s, u"1"_s,
                                  u"-vf"_s, u"crop=200:60:%1:%2,format=gray"_s.arg(x).arg(y),
                                  u"-f"_s, u"rawvideo"_s, u"-"_s});
    int white = 0;
    // Where char is signed, a bright pixel of 235 reads as -21 and would never pass 200, hence the
    // cast.
    for (const char byte : result.out)
        white += static_cast<unsigned char>(byte) > 200;
    return white;
}

} // namespace korvel::test
