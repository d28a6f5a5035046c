/*
 * Judges a finished output file, from a cheap look at the disk to a probe of its tracks, and
 * returns the first shortcoming found, or an empty string.
 */
#include "batch/output_check.h"

#include "media/probe.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace korvel {

QString output_problem(const QString& ffprobe, const QString& written,
                       const ExpectedTracks& expected) {
    const QFileInfo file(written);
    if (!file.isFile())
        return u"没有写出输出文件"_s;
    if (file.size() == 0)
        return u"输出文件是空的（0 字节）"_s;
    const ProbeInfo info = probe_tracks(ffprobe, written);
    if (info.codec.isEmpty())
        return u"输出文件里没有可读的画面"_s;
    // Only a shortfall counts: with 2 expected, 1 sound track fails while 3 pass.
    if (info.audio_streams < expected.audio)
        return u"输出文件只有 %1 条音轨（源文件有 %2 条）"_s.arg(info.audio_streams)
            .arg(expected.audio);
    if (info.subtitle_codecs.size() < expected.subtitles)
        return u"输出文件缺少字幕轨（%1 条，应有 %2 条）"_s.arg(info.subtitle_codecs.size())
            .arg(expected.subtitles);
    return {};
}

} // namespace korvel
