#pragma once

#include "base/file_system.h"
#include "base/platform.h"
#include "fonts/font_catalogue.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace korvel {

// Everything the choice of font folders reads from the system, so that each platform's form can
// be tested on any host.
struct FontFolderSearch {
    Platform platform = Platform::Other;
    EnvLookup getenv;
    QString home_dir;            // macOS: the user's fonts live below it
    QStringList fontconfig_dirs; // Linux and others: the configured folders
    QString program_dir;         // the folder of the running program
    std::function<bool(const QString& path)> is_dir;
};

// The existing font folders in search order: on Windows the system and the per-user font
// folders, on macOS the system, local and user folders, elsewhere the folders fontconfig names;
// then "fonts" beside the program on every system.
FontFolders font_search_folders(const FontFolderSearch& search);

// The search as this process sees it.
FontFolderSearch system_font_folder_search(const ProgramLocation& location);
FontFolders system_font_folders(const ProgramLocation& location);

// Calls visit for every regular file (or link to one) below each folder with a font extension,
// top-down: a folder's own files (in listing order) before those of its subfolders. Unlistable
// folders are skipped, and links to folders are not followed, so a loop of links cannot trap the
// walk.
void walk_font_files(const FontFolders& folders,
                     const std::function<void(const QString& path)>& visit);

// The folders fontconfig is configured to scan (not their subfolders); empty without fontconfig.
QStringList fontconfig_font_dirs();

// The file and face index of fontconfig's best sans-serif font for simplified Chinese; an empty
// path without fontconfig or when nothing matches.
struct FontFace {
    QString path;
    int index = 0;
};
FontFace fontconfig_default_cjk_font();

// Finds a font file by its bare file name in the system's font folders. The folders are walked
// once, on first use, and the answer is kept for the life of the process. "" when not found.
QString find_font_by_file_name(const QString& file_name);

} // namespace korvel
