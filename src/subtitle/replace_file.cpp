/*
 * Renames through std::filesystem and hands failure back as text, so callers test for an empty
 * string.
 */
#include "subtitle/replace_file.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace korvel {

namespace {

std::filesystem::path fs_path(const QString& path) {
#ifdef Q_OS_WIN
    // Wide characters keep names that the narrow code page cannot express.
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

QString replace_file(const QString& finished, const QString& target) {
    std::error_code ec;
    std::filesystem::rename(fs_path(finished), fs_path(target), ec);
    return ec ? QString::fromLocal8Bit(ec.message()) : QString();
}

} // namespace korvel
