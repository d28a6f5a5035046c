/*
 * Builds and splits paths, and supplies separators and line breaks, by the rules of a platform
 * passed as a value. It works on strings alone and never consults the disk; only host_platform
 * depends on the build target. Joining and splitting share one separator test, so a backslash
 * divides components on Windows and is an ordinary character elsewhere.
 */
#include "base/platform.h"

namespace korvel {

Platform host_platform() {
#if defined(Q_OS_WIN)
    return Platform::Windows;
#elif defined(Q_OS_MACOS)
    return Platform::MacOS;
#else
    return Platform::Other;
#endif
}

QChar path_list_separator(Platform platform) {
    return platform == Platform::Windows ? QLatin1Char(';') : QLatin1Char(':');
}

QByteArray line_break(Platform platform) {
    return platform == Platform::Windows ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

static bool is_separator(Platform platform, QChar c) {
    return c == u'/' || (platform == Platform::Windows && c == u'\\');
}

QString path_join(Platform platform, const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return name;
    const QChar last = folder.back();
    // A bare drive gets no backslash: "C:" and "a.mp4" give "C:a.mp4", relative to that drive's
    // current folder, whereas "C:\a.mp4" would name its root.
    if (is_separator(platform, last) || (platform == Platform::Windows && last == u':'))
        return folder + name;
    return folder + (platform == Platform::Windows ? u'\\' : u'/') + name;
}

QString path_dirname(Platform platform, const QString& path) {
    qsizetype cut = -1;
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (is_separator(platform, path[i]) || (platform == Platform::Windows && path[i] == u':')) {
            cut = i;
            break;
        }
    }
    if (cut < 0)
        return {};
    // The separator is kept at first so that a root survives: "/a" gives "/" and "C:\a" gives
    // "C:\". For "C:\a\b" the head "C:\a\" then loses its last backslash.
    QString head = path.left(cut + 1);
    // Drop trailing separators unless they are the whole root ("/", "C:\").
    while (head.size() > 1 && is_separator(platform, head.back()) &&
           !(platform == Platform::Windows && head.size() == 3 && head[1] == u':'))
        head.chop(1);
    return head;
}

// A path ending in a separator has an empty last component, so "a/" gives "".
QString path_basename(Platform platform, const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (is_separator(platform, path[i]))
            return path.mid(i + 1);
    return path;
}

NameParts split_extension(const QString& file_name) {
    const qsizetype dot = file_name.lastIndexOf(u'.');
    if (dot <= 0)
        return {file_name, QString()};
    // Looks for a character other than a dot before the last dot. "..mp4" has none and stays
    // whole, while ".a.mp4" splits into ".a" and ".mp4".
    for (qsizetype i = 0; i < dot; ++i)
        if (file_name[i] != u'.')
            return {file_name.left(dot), file_name.mid(dot)};
    return {file_name, QString()};
}

QString path_extension(Platform platform, const QString& path) {
    return split_extension(path_basename(platform, path)).extension;
}

} // namespace korvel
