#include "fonts/font_folders.h"

#include <fontconfig/fontconfig.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <mutex>

namespace korvel {

namespace {

// Loading fontconfig's configuration and font caches takes tens of milliseconds: it is loaded once
// for the life of the process and used by one caller at a time. Null when it cannot be loaded.
struct LoadedConfig {
    std::unique_lock<std::mutex> lock;
    FcConfig* config;
};

LoadedConfig loaded_config() {
    static std::mutex mutex;
    static FcConfig* const config = FcInitLoadConfigAndFonts();
    return {std::unique_lock(mutex), config};
}

} // namespace

QStringList fontconfig_font_dirs() {
    // fontconfig lists its configured folders and every folder it found below them; the walk
    // descends by itself, so only the topmost ones are kept.
    QStringList all;
    {
        const LoadedConfig fontconfig = loaded_config();
        if (fontconfig.config == nullptr)
            return all;
        if (FcStrList* list = FcConfigGetFontDirs(fontconfig.config)) {
            while (FcChar8* dir = FcStrListNext(list))
                all << QDir::cleanPath(QFile::decodeName(reinterpret_cast<const char*>(dir)));
            FcStrListDone(list);
        }
    }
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
    const LoadedConfig fontconfig = loaded_config();
    FcConfig* config = fontconfig.config;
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
    return face;
}

} // namespace korvel
