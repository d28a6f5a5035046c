#include "fonts/font_folders.h"

#include <fontconfig/fontconfig.h>

#include <QDir>
#include <QFile>

#include <algorithm>

namespace korvel {

QStringList fontconfig_font_dirs() {
    // fontconfig lists its configured folders and every folder it found below them; the walk
    // descends by itself, so only the topmost ones are kept.
    QStringList all;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return all;
    if (FcStrList* list = FcConfigGetFontDirs(config)) {
        while (FcChar8* dir = FcStrListNext(list))
            all << QDir::cleanPath(QFile::decodeName(reinterpret_cast<const char*>(dir)));
        FcStrListDone(list);
    }
    FcConfigDestroy(config);
    QStringList top;
    for (const QString& dir : all) {
        const bool below = std::any_of(all.begin(), all.end(), [&dir](const QString& other) {
            return other != dir && dir.startsWith(other + u'/');
        });
        if (!below && !top.contains(dir))
            top << dir;
    }
    return top;
}

FontFace fontconfig_default_cjk_font() {
    FontFace face;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return face;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
    if (pattern != nullptr) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
                face.path = QFile::decodeName(reinterpret_cast<const char*>(file));
                if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
                    face.index = index;
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return face;
}

} // namespace korvel
