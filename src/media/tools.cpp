#include "media/tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace korvel {

ProgramLocation current_program_location() {
    ProgramLocation location;
    location.executable_dir = QDir::cleanPath(QCoreApplication::applicationDirPath());
    location.current_dir = QDir::currentPath();
    location.packaged =
        QFileInfo(QDir(location.executable_dir).filePath(QString::fromUtf16(PACKAGED_MARKER)))
            .isFile();
    if (location.packaged) {
#if defined(Q_OS_MACOS)
        // Inside an application bundle: Contents/MacOS/<program> and Contents/Resources.
        location.resource_dir = QDir::cleanPath(location.executable_dir + u"/../Resources"_s);
#else
        location.resource_dir = location.executable_dir;
#endif
    }
    return location;
}

QStringList tool_search_roots(const ProgramLocation& location) {
    QStringList roots;
    if (location.packaged)
        roots << location.resource_dir;
    roots << location.executable_dir << location.current_dir;
    roots.removeAll(QString());
    return roots;
}

ToolSearch system_tool_search(const ProgramLocation& location) {
    ToolSearch search;
    search.platform = host_platform();
    search.getenv = [](const char* name) { return qEnvironmentVariable(name); };
    search.roots = tool_search_roots(location);
    search.is_file = [](const QString& path) {
        return !path.isEmpty() && QFileInfo(path).isFile();
    };
    search.which = [](const QString& name) { return find_executable(name); };
    return search;
}

QString executable_name(Platform platform, const QString& name) {
    if (platform == Platform::Windows && !name.endsWith(u".exe"_s, Qt::CaseInsensitive))
        return name + u".exe"_s;
    return name;
}

namespace {

QString env_candidate(const ToolSearch& search, const char* first, const char* second) {
    const QString value = search.getenv(first);
    return value.isEmpty() ? search.getenv(second) : value;
}

bool exists(const ToolSearch& search, const QString& path) {
    return !path.isEmpty() && search.is_file(path);
}

} // namespace

ToolPair find_ffmpeg(const ToolSearch& search, const QString& ffmpeg_name,
                     const QString& ffprobe_name) {
    const Platform p = search.platform;
    const QString ffmpeg_exe = executable_name(p, ffmpeg_name);
    const QString ffprobe_exe = executable_name(p, ffprobe_name);

    // A tool named in the environment wins; its partner is looked for beside it.
    const QString env_ffmpeg = env_candidate(search, "FFMPEG_EXE", "FFMPEG");
    const QString env_ffprobe = env_candidate(search, "FFPROBE_EXE", "FFPROBE");
    const bool has_ffmpeg = exists(search, env_ffmpeg);
    const bool has_ffprobe = exists(search, env_ffprobe);
    if (has_ffmpeg && has_ffprobe)
        return {env_ffmpeg, env_ffprobe};
    if (has_ffmpeg) {
        const QString beside = path_join(p, path_dirname(p, env_ffmpeg), ffprobe_exe);
        return {env_ffmpeg, exists(search, beside) ? beside : ffprobe_name};
    }
    if (has_ffprobe) {
        const QString beside = path_join(p, path_dirname(p, env_ffprobe), ffmpeg_exe);
        return {exists(search, beside) ? beside : ffmpeg_name, env_ffprobe};
    }

    // Bundled copies: the first place holding at least one of the two decides.
    for (const QString& root : search.roots) {
        if (root.isEmpty())
            continue;
        const QString bundle = path_join(p, root, u"ffmpeg"_s);
        const QString folders[] = {bundle, path_join(p, bundle, u"bin"_s), root,
                                   path_join(p, root, u"bin"_s)};
        for (const QString& folder : folders) {
            const QString ffmpeg = path_join(p, folder, ffmpeg_exe);
            const QString ffprobe = path_join(p, folder, ffprobe_exe);
            const bool found_ffmpeg = exists(search, ffmpeg);
            const bool found_ffprobe = exists(search, ffprobe);
            if (found_ffmpeg || found_ffprobe)
                return {found_ffmpeg ? ffmpeg : ffmpeg_name,
                        found_ffprobe ? ffprobe : ffprobe_name};
        }
    }

    // The executable search path.
    auto lookup = [&](const QString& exe, const QString& plain) {
        QString hit = search.which(exe);
        return hit.isEmpty() ? search.which(plain) : hit;
    };
    const QString path_ffmpeg = lookup(ffmpeg_exe, ffmpeg_name);
    const QString path_ffprobe = lookup(ffprobe_exe, ffprobe_name);
    return {path_ffmpeg.isEmpty() ? ffmpeg_name : path_ffmpeg,
            path_ffprobe.isEmpty() ? ffprobe_name : path_ffprobe};
}

QString find_executable(const ExecutableLookup& lookup, const QString& name) {
    const Platform p = lookup.platform;
    QStringList candidates{name};
    QStringList folders = lookup.path_value.split(path_list_separator(p), Qt::SkipEmptyParts);
    if (p == Platform::Windows) {
        // The Windows command search looks in the current folder first and tries the executable
        // extensions on a name that has none of them.
        QString pathext = lookup.pathext_value;
        if (pathext.isEmpty())
            pathext = u".COM;.EXE;.BAT;.CMD;.VBS;.JS;.WS;.MSC"_s;
        const QStringList exts = pathext.split(u';', Qt::SkipEmptyParts);
        const bool has_ext = std::any_of(exts.begin(), exts.end(), [&](const QString& ext) {
            return name.endsWith(ext, Qt::CaseInsensitive);
        });
        if (!has_ext) {
            candidates.clear();
            for (const QString& ext : exts)
                candidates << name + ext;
        }
        if (!folders.contains(u"."_s))
            folders.prepend(u"."_s);
    }
    QStringList seen;
    for (const QString& folder : folders) {
        const QString key = p == Platform::Windows ? folder.toLower() : folder;
        if (seen.contains(key))
            continue;
        seen << key;
        for (const QString& candidate : candidates) {
            const QString path = path_join(p, folder, candidate);
            if (lookup.is_executable_file(path))
                return path;
        }
    }
    return {};
}

QString find_executable(const QString& name) {
    ExecutableLookup lookup;
    lookup.platform = host_platform();
    lookup.path_value = qEnvironmentVariable("PATH");
    lookup.pathext_value = qEnvironmentVariable("PATHEXT");
    lookup.is_executable_file = [](const QString& path) {
        const QFileInfo info(path);
        return info.exists() && !info.isDir() && info.isExecutable();
    };
    return find_executable(lookup, name);
}

QString path_with_folder_first(const QString& path_value, const QString& folder, QChar separator) {
    if (!path_value.isEmpty() && path_value.split(separator).contains(folder))
        return path_value;
    return path_value.isEmpty() ? folder : folder + separator + path_value;
}

void _prepend_to_path(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QString old_value = qEnvironmentVariable("PATH");
    const QString new_value =
        path_with_folder_first(old_value, folder, path_list_separator(host_platform()));
    if (new_value == old_value)
        return;
#if defined(Q_OS_WIN)
    _wputenv_s(L"PATH", reinterpret_cast<const wchar_t*>(new_value.utf16()));
#else
    qputenv("PATH", new_value.toLocal8Bit());
#endif
}

} // namespace korvel
