#pragma once

#include <QString>

namespace korvel {

// Rules that differ by operating system take the platform as a value, so that every form can be
// exercised on any host.
enum class Platform { Windows, MacOS, Other };

Platform host_platform();

// ";" on Windows, ":" elsewhere.
QChar path_list_separator(Platform platform);

// "\r\n" on Windows, "\n" elsewhere.
QByteArray line_break(Platform platform);

// Joins a folder and a name the way the platform writes paths: on Windows with a backslash unless
// the folder already ends with a slash, a backslash or a drive colon.
QString path_join(Platform platform, const QString& folder, const QString& name);

// The folder part of a path in the platform's notation ("" when there is none).
QString path_dirname(Platform platform, const QString& path);

// The last name component of a path ("/" and, on Windows, "\\" separate components).
QString path_basename(Platform platform, const QString& path);

// A file name split at its last dot: the extension is that dot and what follows, provided some
// character other than a dot stands before it (".mp4" and "..mp4" have no extension).
struct NameParts {
    QString stem;
    QString extension; // dot included, as written; "" when there is none
};
NameParts split_extension(const QString& file_name);

// The extension of a path's last component, as split_extension gives it.
QString path_extension(Platform platform, const QString& path);

} // namespace korvel
