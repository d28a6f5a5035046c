/*
 * Makes and edits the media files that tests work on and reads facts back from them, by running
 * ffmpeg and ffprobe as child processes through run_program. The clip makers report failure as
 * text, while the probing functions give an empty string. Two functions do without a child
 * process: one patches a duration inside an existing file, the other writes a shell script that
 * stands in for ffmpeg.
 */
#include "support/media_clips.h"

#include <QFile>

#include <cstring>

#include "support/test_support.h"

using namespace Qt::StringLiterals;

namespace korvel::test {

QString run_ffmpeg(const QStringList& args) {
    // With -y ffmpeg never stops to ask about an existing file, and -v error leaves only errors in
    // result.err. An exit code of -1 means that run_program got no normal exit.
    const RunResult result =
        run_program(u"ffmpeg"_s, QStringList{u"-y"_s, u"-v"_s, u"error"_s} + args);
    if (result.exit_code == 0)
        return QString();
    return u"ffmpeg failed (%1): "_s.arg(result.exit_code) + QString::fromUtf8(result.err);
}

QString make_clip(const QString& path, double seconds, bool video, bool audio,
                  const QStringList& output_options) {
    const QString duration = QString::number(seconds);
    QStringList args;
    if (video)
        args << u"-f"_s << u"lavfi"_s << u"-i"_s
             << u"testsrc=size=64x48:rate=10:duration="_s + duration;
    if (audio)
        args << u"-f"_s << u"lavfi"_s << u"-i"_s << u"sine=frequency=440:duration="_s + duration;
    // ffmpeg applies options to the next file named, so output_options must stand after the inputs
    // and before the path.
    return run_ffmpeg(args + output_options + QStringList{path});
}

QString claim_false_duration(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return u"cannot open "_s + path;
    QByteArray bytes = file.readAll();
    // The size byte 88 says that 8 bytes follow, so the value starts at at + 3. In the MP4 branch
    // the duration lies 20 bytes after "mvhd".
    if (const qsizetype at = bytes.indexOf(QByteArray("\x44\x89\x88", 3)); at >= 0) {
        // Matroska's segment duration: a big-endian 8-byte float in milliseconds.
        const double claimed_ms = 4294967296.0;
        quint64 bits = 0;
        std::memcpy(&bits, &claimed_ms, sizeof bits);
        // Shifting by 56, 48 and so on to 0 puts the highest byte first on any host: 2^32 becomes
        // 41 F0 and six zero bytes.
        for (int i = 0; i < 8; ++i)
            bytes[at + 3 + i] = static_cast<char>(bits >> (56 - 8 * i));
    } else if (const qsizetype box = bytes.indexOf("mvhd"); box >= 0 && bytes[box + 4] == 0) {
        // MP4's movie duration (version 0): 32 bits in the movie's time scale, all ones.
        for (int i = 0; i < 4; ++i)
            bytes[box + 20 + i] = '\xff';
    } else {
        return u"no duration field in "_s + path;
    }
    // readAll left the position at the end. The length is unchanged, so writing from 0 replaces
    // the whole content.
    file.seek(0);
    return file.write(bytes) == bytes.size() ? QString() : u"cannot write "_s + path;
}

QString probe_entries(const QString& path, const QString& entries, const QString& streams) {
    QStringList args{u"-v"_s, u"error"_s};
    if (!streams.isEmpty())
        args << u"-select_streams"_s << streams;
    args << u"-show_entries"_s << entries << u"-of"_s << u"default=noprint_wrappers=1:nokey=1"_s
         << path;
    const RunResult result = run_program(u"ffprobe"_s, args);
    if (result.exit_code != 0)
        return QString();
    return QString::fromUtf8(result.out).trimmed();
}

QString first_subtitle_track(const QString& path) {
    const RunResult track = run_program(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-i"_s, path, u"-map"_s,
                                                      u"0:s:0"_s, u"-f"_s, u"ass"_s, u"-"_s});
    return QString::fromUtf8(track.out);
}

void write_ffmpeg_without_matroska(const QString& path, const QString& log) {
    QByteArray script = "#!/bin/sh\n";
    // The log line comes before the argument check, so refused runs are counted too.
    if (!log.isEmpty())
        script += "echo run >> '" + log.toUtf8() + "'\n";
    // "for a" walks the arguments without consuming them, so "$@" is still complete for exec.
    script += "for a; do case \"$a\" in *.mkv|matroska) echo 'no Matroska' >&2; exit 1;; esac; "
              "done\n"
              "exec ffmpeg \"$@\"\n";
    write_file(path, script);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace korvel::test
