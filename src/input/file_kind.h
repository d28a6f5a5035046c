#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace korvel {

// What a path names, links followed.
enum class FileKind {
    Regular,
    Folder,
    Missing,  // nothing there, or a link to nothing
    LinkLoop, // links that lead back to themselves
    Special,  // a FIFO, a socket or a device
    Denied,   // the system refuses to look
};

// The path may hold bytes that are not UTF-8 (see file_names.h).
FileKind file_kind(const QString& path);

// Why a file of that kind is not read, as the user reads it; "" for a regular file or a folder.
QString kind_skip_reason(FileKind kind);

// The names in a folder, without "." and "..", their bytes kept; nothing when the folder cannot
// be read.
std::optional<QStringList> folder_names(const QString& folder);

// Makes `alias` a symbolic link to `target`, whose name may hold bytes that are not UTF-8, so that
// programs that take UTF-8 names can open the file. Gives "" on success, else the reason.
QString link_alias(const QString& target, const QString& alias);

} // namespace korvel
