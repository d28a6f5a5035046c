#include "subtitle/ass_filter.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

bool is_windows_absolute(const QString& path) {
    const bool drive = path.size() >= 3 && path[0].isLetter() && path[1] == u':' && path[2] == u'/';
    return drive || path.startsWith(u"//"_s);
}

// The graph parser takes a quoted text literally up to the next quote; a quote inside is
// written by closing the quotes, an escaped quote, and opening them again.
QString quoted_for_graph(const QString& value) {
    QString quoted = value;
    quoted.replace(u'\'', u"'\\''"_s);
    return u'\'' + quoted + u'\'';
}

} // namespace

QString absolute_filter_path(const QString& path, Platform platform) {
    if (platform != Platform::Windows)
        return QDir::cleanPath(QDir::current().absoluteFilePath(path));
    QString p = path;
    p.replace(u'\\', u'/');
    if (!is_windows_absolute(p)) {
        p = host_platform() == Platform::Windows ? QFileInfo(p).absoluteFilePath()
                                                 : QDir::currentPath() + u'/' + p;
    }
    // A network path keeps its two leading slashes.
    if (p.startsWith(u"//"_s))
        return u"//"_s + QDir::cleanPath(p.mid(2));
    return QDir::cleanPath(p);
}

QString ff_filter_escape_path(const QString& path, Platform platform) {
    const QString absolute = absolute_filter_path(path, platform);
    qsizetype trailing_blanks = 0;
    while (trailing_blanks < absolute.size() &&
           absolute[absolute.size() - 1 - trailing_blanks].isSpace())
        ++trailing_blanks;

    QString escaped;
    escaped.reserve(absolute.size() + 8);
    for (qsizetype i = 0; i < absolute.size(); ++i) {
        const QChar c = absolute[i];
        // On Windows a backslash was a separator and is gone; elsewhere it is part of a name.
        // "=" matters when only name characters stand before it ("/tmp/a=b" reads as an option
        // name), blanks only at the end (the parser trims them).
        if (c == u':' || c == u'\'' || c == u'\\' || c == u'=' ||
            i >= absolute.size() - trailing_blanks)
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

QString build_ass_filter(const QString& ass_path, const std::optional<QString>& fonts_dir,
                         Platform platform) {
    QString filter = u"ass="_s + quoted_for_graph(ff_filter_escape_path(ass_path, platform));
    if (fonts_dir && !fonts_dir->isEmpty())
        filter += u":fontsdir="_s + quoted_for_graph(ff_filter_escape_path(*fonts_dir, platform));
    return filter;
}

} // namespace korvel
