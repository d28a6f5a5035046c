#pragma once

#include "preview/builtin_font.h"
#include "preview/font.h"

#include "support/test_support.h"

#include <QTemporaryDir>

namespace korvel::test {

// A font file every test machine has: the built-in font's bytes written to a temporary file.
inline QString known_font_path() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("known.ttf"));
        write_file(file, QByteArray(reinterpret_cast<const char*>(builtin_font_bytes),
                                    static_cast<qsizetype>(builtin_font_size)));
        return file;
    }();
    return path;
}

// The loader with no system fonts behind it, so that only the named file or the built-in font
// can come out.
inline FontSources no_font_sources() {
    return {[](const QString&) { return QString(); }, [] { return FontFace{}; }};
}

inline Font known_font(int pixel_size) {
    return load_font(known_font_path(), pixel_size, no_font_sources());
}

} // namespace korvel::test
