#include "fonts/font_folders.h"

#include <fontconfig/fontconfig.h>

#include <QFile>

namespace korvel {

QStringList fontconfig_font_dirs() {
    QStringList dirs;
    FcConfig* config = FcInitLoadConfig();
    if (config == nullptr)
        return dirs;
    if (FcStrList* list = FcConfigGetConfigDirs(config)) {
        while (FcChar8* dir = FcStrListNext(list))
            dirs << QFile::decodeName(reinterpret_cast<const char*>(dir));
        FcStrListDone(list);
    }
    FcConfigDestroy(config);
    return dirs;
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
