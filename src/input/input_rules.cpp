#include "input/input_rules.h"

#include "base/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;

namespace korvel {

bool is_video_name(const QString& path) {
    const QString ext = path_extension(host_platform(), path).toLower();
    return VIDEO_EXTS.contains(ext);
}

QStringList normalize_files(const QStringList& paths) {
    QStringList found;
    QSet<QString> seen;
    auto take = [&](const QString& path) {
        if (!seen.contains(path)) {
            seen.insert(path);
            found << path;
        }
    };
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            QDir dir(path);
            if (!dir.isReadable())
                throw FolderListError(
                    u"无法读取文件夹：%1"_s.arg(QDir::toNativeSeparators(path)).toStdString());
            // The file system's own order: no sorting.
            const QStringList names =
                dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                              QDir::Unsorted);
            for (const QString& name : names) {
                const QString entry = path_join(host_platform(), path, name);
                if (QFileInfo(entry).isFile() && is_video_name(name))
                    take(entry);
            }
        } else if (info.isFile() && is_video_name(path)) {
            take(path);
        }
    }
    return found;
}

std::optional<QString> auto_outdir_for_source(const QString& source) {
    if (source.isEmpty())
        return std::nullopt;
    QString trimmed = source;
    while (!trimmed.isEmpty() && (trimmed.back() == u'/' || trimmed.back() == u'\\'))
        trimmed.chop(1);
    const QFileInfo info(trimmed.isEmpty() ? source : trimmed);
    QString parent;
    QString base;
    if (info.isFile()) {
        parent = info.absolutePath();
        base = QFileInfo(parent).fileName();
    } else if (info.isDir()) {
        const QDir dir(info.absoluteFilePath());
        base = dir.dirName();
        if (dir.isRoot()) {
            // A drive's root has no folder above it: its output folder goes inside it.
            parent = dir.absolutePath();
            base.clear();
        } else {
            parent = QFileInfo(info.absoluteFilePath()).absolutePath();
        }
    } else {
        return std::nullopt;
    }
    if (base.isEmpty())
        base = u"output"_s;
    return QDir::toNativeSeparators(QDir(parent).filePath(base + u"_TS"_s));
}

} // namespace korvel
