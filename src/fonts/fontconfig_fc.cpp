#include "base/file_system.h"
#include "base/safe_save.h"
#include "fonts/font_folders.h"
#include "fonts/font_scan_guard.h"

#include <fontconfig/fontconfig.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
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

QString decoded(const FcChar8* text) {
    return QFile::decodeName(reinterpret_cast<const char*>(text));
}

// The user's configuration file: fontconfig's answer before the guard took it over. Asked of a
// configuration of its own: without one, fontconfig would first load every font.
QString user_config_file() {
    FcConfig* config = FcConfigCreate();
    if (config == nullptr)
        return {};
    QString path;
    if (FcChar8* file = FcConfigGetFilename(config, nullptr)) {
        path = decoded(file);
        FcStrFree(file);
    }
    FcConfigDestroy(config);
    return path;
}

// The folders a configuration file names, read without building the font list, so that no font
// file is opened.
QStringList configured_dirs(const QString& file) {
    QStringList dirs;
    FcConfig* config = FcConfigCreate();
    if (config == nullptr)
        return dirs;
    const QByteArray name = QFile::encodeName(file);
    const auto* named = file.isEmpty() ? nullptr : reinterpret_cast<const FcChar8*>(name.data());
    if (FcConfigParseAndLoad(config, named, FcFalse)) {
        if (FcStrList* list = FcConfigGetFontDirs(config)) {
            while (FcChar8* dir = FcStrListNext(list))
                dirs << QDir::cleanPath(decoded(dir));
            FcStrListDone(list);
        }
    }
    FcConfigDestroy(config);
    return dirs;
}

struct ScanGuard {
    std::mutex mutex;
    QString original; // the user's configuration, "" until the guard is in place
    QStringList dirs; // the folders it names
    std::unique_ptr<PrivateTempFolder> folder;
    QString file;
};

ScanGuard& scan_guard() {
    static ScanGuard guard;
    return guard;
}

bool write_guard(const ScanGuard& guard, const QString& original) {
    const QByteArray text = guarded_fontconfig(original, split_font_folders(guard.dirs).whole);
    if (text.isEmpty())
        return false;
    return save_file_whole(guard.file, text, SaveAccess::Private).isEmpty();
}

// The folders fontconfig would scan for the user, loaded once: the guard's own file names fewer.
const QStringList& user_font_dirs() {
    static const QStringList dirs = [] {
        ScanGuard& guard = scan_guard();
        const std::lock_guard lock(guard.mutex);
        return guard.original.isEmpty() ? configured_dirs(QString()) : guard.dirs;
    }();
    return dirs;
}

} // namespace

void guard_font_scans() {
    ScanGuard& guard = scan_guard();
    const std::lock_guard lock(guard.mutex);
    if (!guard.original.isEmpty())
        return;
    const QString original = user_config_file();
    if (original.isEmpty() || !QFileInfo(original).isFile())
        return; // fontconfig falls back to its built-in folders, which no one else can write
    try {
        guard.folder = std::make_unique<PrivateTempFolder>();
    } catch (const FileError&) {
        return;
    }
    guard.file = QDir(guard.folder->path()).filePath(QStringLiteral("fonts.conf"));
    guard.dirs = configured_dirs(original);
    if (!write_guard(guard, original)) {
        guard.folder.reset();
        return;
    }
    guard.original = original;
    qputenv("FONTCONFIG_FILE", QFile::encodeName(guard.file));
}

void renew_font_scan_guard() {
    ScanGuard& guard = scan_guard();
    const std::lock_guard lock(guard.mutex);
    if (!guard.original.isEmpty())
        write_guard(guard, guard.original);
}

QStringList fontconfig_font_dirs() {
    // fontconfig scans the subfolders of each folder too, and so does the walk: only the topmost
    // ones are kept.
    const QStringList& all = user_font_dirs();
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
                face.path = decoded(file);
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
