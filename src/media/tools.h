#pragma once

#include "base/file_system.h"
#include "base/platform.h"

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

// A path as ffmpeg and ffprobe must be given it to read it as a path: a relative path that begins
// with "-" would be taken for an option, so it gets the current folder in front ("./-x.mp4").
QString path_argument(const QString& path);

ToolPair find_ffmpeg(const ToolSearch& search,
                     const QString& ffmpeg_name = QStringLiteral("ffmpeg"),
                     const QString& ffprobe_name = QStringLiteral("ffprobe"));

} // namespace korvel
