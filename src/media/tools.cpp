#include "media/tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace korvel {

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
    search.getenv = system_environment();
    search.roots = tool_search_roots(location);
    search.is_file = [](const QString& path) {
        return !path.isEmpty() && QFileInfo(path).isFile();
    };
    search.which = [](const QString& name) { return find_executable(name); };
    return search;
}

QString path_argument(const QString& path) {
    return path.startsWith(u'-') ? u"./"_s + path : path;
}

QString executable_name(Platform platform, const QString& name) {
    if (platform == Platform::Windows && !name.endsWith(u".exe"_s, Qt::CaseInsensitive))
        return name + u".exe"_s;
    return name;
}

namespace {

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
    const QString env_ffmpeg = first_set(search.getenv, "FFMPEG_EXE", "FFMPEG");
    const QString env_ffprobe = first_set(search.getenv, "FFPROBE_EXE", "FFPROBE");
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

} // namespace korvel
