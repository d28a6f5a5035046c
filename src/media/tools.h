#pragma once

#include "app/platform.h"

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

// What the program knows about where it runs. The program counts as packaged when a file named
// PACKAGED_MARKER lies beside its executable; the packaging script puts it there.
struct ProgramLocation {
    bool packaged = false;
    QString resource_dir;   // packaged only: the bundle's resource folder
    QString executable_dir; // the folder of the running executable, absolute
    QString current_dir;    // the current working folder
};

inline constexpr char16_t PACKAGED_MARKER[] = u"korvel-stamp.packaged";

ProgramLocation current_program_location();

// The folders searched for a bundled ffmpeg, in order; empty ones are left out.
QStringList tool_search_roots(const ProgramLocation& location);

// Everything the tool search reads from the system, so that each platform's form can be tested
// on any host.
struct ToolSearch {
    Platform platform = Platform::Other;
    std::function<QString(const char* name)> getenv;   // "" when unset
    QStringList roots;                                 // in search order
    std::function<bool(const QString& path)> is_file;  // an existing regular file, links followed
    std::function<QString(const QString& name)> which; // executable search path; "" when not found
};

ToolSearch system_tool_search(const ProgramLocation& location);

// "ffmpeg.exe" for "ffmpeg" on Windows, the name itself elsewhere.
QString executable_name(Platform platform, const QString& name);

ToolPair find_ffmpeg(const ToolSearch& search,
                     const QString& ffmpeg_name = QStringLiteral("ffmpeg"),
                     const QString& ffprobe_name = QStringLiteral("ffprobe"));

// The operating system's command search, as data.
struct ExecutableLookup {
    Platform platform = Platform::Other;
    QString path_value;    // the value of PATH
    QString pathext_value; // Windows only: the value of PATHEXT ("" gives the system default)
    std::function<bool(const QString& path)> is_executable_file; // exists, may run, not a folder
};

QString find_executable(const ExecutableLookup& lookup, const QString& name);
QString find_executable(const QString& name); // with this process's environment

// The PATH value with `folder` in front, or the old value when it already lists the folder
// exactly (letter case and trailing separators count).
QString path_with_folder_first(const QString& path_value, const QString& folder, QChar separator);

// Puts an existing folder first on this process's PATH, so that every child started later finds
// the tools there. Does nothing for an empty text or a missing folder; never fails.
void _prepend_to_path(const QString& folder);

} // namespace korvel
