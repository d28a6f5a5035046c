#pragma once

#include <QString>

#include <algorithm>

namespace korvel {

// The extension of a path's last component, dot included: from its last dot, provided some
// character other than a dot stands before that dot ("a.TTF" gives ".TTF", ".fonts" and "a"
// give ""). Both slashes separate components.
inline QString path_extension(const QString& path) {
    const qsizetype name_start = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
    qsizetype first = name_start;
    while (first < path.size() && path[first] == u'.')
        ++first;
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > first ? path.mid(dot) : QString();
}

// The path without path_extension.
inline QString without_extension(const QString& path) {
    return path.left(path.size() - path_extension(path).size());
}

} // namespace korvel
