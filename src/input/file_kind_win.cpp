/*
 * Tells a path's kind, lists a folder and links a file through Qt's file classes; its file_kind
 * never gives LinkLoop or Denied.
 */
#include "input/file_kind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvel {

// Windows names are UTF-16 and Qt keeps them whole.
FileKind file_kind(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return FileKind::Missing;
    if (info.isDir())
        return FileKind::Folder;
    return info.isFile() ? FileKind::Regular : FileKind::Special;
}

std::optional<QStringList> folder_names(const QString& folder) {
    const QDir dir(folder);
    if (!dir.isReadable())
        return std::nullopt;
    // Qt leaves hidden and system entries out unless asked for them; sorting is left to the
    // caller.
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDir::Unsorted);
}

QString link_alias(const QString& target, const QString& alias) {
    QFile file(target);
    return file.link(alias) ? QString() : file.errorString();
}

} // namespace korvel
