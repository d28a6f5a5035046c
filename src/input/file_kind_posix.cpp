/*
 * Tells what a path names, lists a folder and makes symbolic links through POSIX calls. Names go
 * through encode_file_name on the way in and decode_file_name on the way out, so the calls see
 * bytes. The functions share no state, and failures come back as values.
 */
#include "input/file_kind.h"

#include "input/file_names.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvel {

FileKind file_kind(const QString& path) {
    const QByteArray bytes = encode_file_name(path);
    struct stat info {};
    // stat follows links, so a link to a file counts as Regular and a dangling one fails here.
    if (::stat(bytes.constData(), &info) != 0) {
        if (errno == ELOOP)
            return FileKind::LinkLoop;
        if (errno == EACCES)
            return FileKind::Denied;
        // Errors other than the two above, such as ENOTDIR, count as Missing too.
        return FileKind::Missing;
    }
    if (S_ISREG(info.st_mode))
        return FileKind::Regular;
    if (S_ISDIR(info.st_mode))
        return FileKind::Folder;
    return FileKind::Special;
}

std::optional<QStringList> folder_names(const QString& folder) {
    // The pointer closes the folder on return, and also if building the list throws.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(encode_file_name(folder).constData()),
                                                  ::closedir);
    if (!dir)
        return std::nullopt;
    QStringList names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << decode_file_name(name);
    }
    return names;
}

QString link_alias(const QString& target, const QString& alias) {
    if (::symlink(encode_file_name(target).constData(), encode_file_name(alias).constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

} // namespace korvel
