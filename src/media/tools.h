#pragma once

#include "base/file_system.h"
#include "base/platform.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace korvel {

// The ffmpeg and ffprobe locations: each the path of an existing file or the bare program name.
struct ToolPair {
    QString ffmpeg;
    QString ffprobe;
    friend bool operator==(const ToolPair&, const ToolPair&) = default;
};

// The folders searched for a bundled ffmpeg, in order; empty ones are left out.
QStringList tool_search_roots(const ProgramLocation& location);

// Everything the tool search reads from the system, so that each platform's form can be tested
// on any host.
struct ToolSearch {
    Platform platform = Platform::Other;
    EnvLookup getenv;
    QStringList roots;                                 // in search order
    std::function<bool(const QString& path)> is_file;  // an existing regular file, links followed
    std::function<QString(const QString& name)> which; // executable search path; "" when not found
};

ToolSearch system_tool_search(const ProgramLocation& location);

// "ffmpeg.exe" for "ffmpeg" on Windows, the name itself elsewhere.
QString executable_name(Platform platform, const QString& name);

// A path as ffmpeg and ffprobe must be given it so that they read a path and nothing else: an
// absolute "file:" URL. A bare name would name a protocol ("concat:a.mp4|b.mp4" joins two files,
// "file:x.mp4" is x.mp4) or an option ("-x.mp4"); the file protocol takes the rest as it is, with
// no escapes, so any absolute path stays itself. Names that are not UTF-8 come as the links that
// input/file_names.h makes.
QString path_argument(const QString& path);
// The same URL as the FFmpeg libraries take it.
QByteArray path_url(const QString& path);

ToolPair find_ffmpeg(const ToolSearch& search,
                     const QString& ffmpeg_name = QStringLiteral("ffmpeg"),
                     const QString& ffprobe_name = QStringLiteral("ffprobe"));

} // namespace korvel
