/*
 * Works out which folders to search for fonts, walks them for font files and finds a font's path
 * by its file name. The choice of folders depends only on the FontFolderSearch passed in, which
 * system_font_folder_search fills from the real system. Folder order carries through the walk to
 * the name lookup, where the first file found under a name wins.
 */
#include "fonts/font_folders.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>

#include <mutex>

using namespace Qt::StringLiterals;

namespace korvel {

FontFolders font_search_folders(const FontFolderSearch& search) {
    const Platform p = search.platform;
    QStringList candidates;
    if (p == Platform::Windows) {
        // An unset or empty WINDIR falls back to the usual place, so the system's font folder is
        // still a candidate.
        QString windir = search.getenv("WINDIR");
        if (windir.isEmpty())
            windir = u"C:\\Windows"_s;
        candidates << path_join(p, windir, u"Fonts"_s);
        const QString local = search.getenv("LOCALAPPDATA");
        if (!local.isEmpty())
            candidates << path_join(p, local, u"Microsoft\\Windows\\Fonts"_s);
    } else if (p == Platform::MacOS) {
        candidates << u"/System/Library/Fonts"_s << u"/Library/Fonts"_s;
        if (!search.home_dir.isEmpty())
            candidates << path_join(p, search.home_dir, u"Library/Fonts"_s);
    } else {
        candidates << search.fontconfig_dirs;
    }
    // Last in the list, so a system font comes before one of the same name beside the program.
    candidates << path_join(p, search.program_dir, u"fonts"_s);

    FontFolders folders;
    // Repeats are found by exact text and keep their first place; two spellings of one folder both
    // stay. The folder test runs last, sparing empty and repeated entries.
    for (const QString& folder : candidates)
        if (!folder.isEmpty() && !folders.contains(folder) && search.is_dir(folder))
            folders << folder;
    return folders;
}

FontFolderSearch system_font_folder_search(const ProgramLocation& location) {
    FontFolderSearch search;
    search.platform = host_platform();
    search.getenv = system_environment();
    search.home_dir = QDir::homePath();
    if (search.platform == Platform::Other)
        search.fontconfig_dirs = fontconfig_font_dirs();
    // Without a known executable folder, "fonts" is looked for under the current folder.
    search.program_dir =
        location.executable_dir.isEmpty() ? location.current_dir : location.executable_dir;
    search.is_dir = [](const QString& path) { return QFileInfo(path).isDir(); };
    return search;
}

FontFolders system_font_folders(const ProgramLocation& location) {
    return font_search_folders(system_font_folder_search(location));
}

namespace {

// Visits the files directly in a folder before those in its subfolders, which are gathered first
// and walked afterwards.
void walk_folder(const QString& folder, const std::function<void(const QString&)>& visit) {
    QStringList subfolders;
    // Unsorted: files come in the order the file system lists them.
    QDirIterator it(folder,
                    QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir()) {
            // isDir() follows links, so linked folders are left out here; a link back to a parent
            // would otherwise make the recursion loop. Links to regular font files are still
            // visited.
            if (!info.isSymLink())
                subfolders << info.filePath();
        } else if (info.isFile() && has_font_extension(info.fileName())) {
            // Regular files only: a FIFO named like a font would hold whoever opens it.
            visit(info.filePath());
        }
    }
    for (const QString& sub : subfolders)
        walk_folder(sub, visit);
}

} // namespace

void walk_font_files(const FontFolders& folders,
                     const std::function<void(const QString& path)>& visit) {
    for (const QString& folder : folders)
        walk_folder(folder, visit);
}

// The index is built on the first call and kept for the rest of the process, so fonts installed
// later are not found. Threads calling meanwhile wait for it, and afterwards it is only read. An
// unlisted name gives an empty string.
QString find_font_by_file_name(const QString& file_name) {
    static std::once_flag once;
    static QHash<QString, QString> index;
    // On Windows both the keys and the name asked for are lowered, so "MSYH.TTC" finds "msyh.ttc";
    // elsewhere case must match.
    const bool fold_case = host_platform() == Platform::Windows;
    std::call_once(once, [&] {
        walk_font_files(system_font_folders(current_program_location()), [&](const QString& path) {
            QString key = QFileInfo(path).fileName();
            if (fold_case)
                key = key.toLower();
            // insert() would replace an earlier entry, and with it the precedence of the folders
            // searched first.
            if (!index.contains(key))
                index.insert(key, path);
        });
    });
    return index.value(fold_case ? file_name.toLower() : file_name);
}

} // namespace korvel
