/*
 * Locates the ffmpeg and ffprobe programs and turns file paths into the form they are given.
 * find_ffmpeg asks three sources in turn: environment variables, the bundled folders, then the
 * executable search path. The first two yield a pair as soon as one tool exists, with the bare
 * name standing in for a missing partner, and that pair ends the search. File checks and path
 * lookups go through the callbacks in ToolSearch, which system_tool_search fills with the real
 * ones, so a hand-built search must set them before the call.
 */
#include "media/tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <optional>

using namespace Qt::StringLiterals;

namespace korvel {

QStringList tool_search_roots(const ProgramLocation& location) {
    QStringList roots;
    // The resource folder goes first, so a packaged copy wins over one beside the executable or in
    // the current folder.
    if (location.packaged)
        roots << location.resource_dir;
    roots << location.executable_dir << location.current_dir;
    // Null and empty strings compare equal in Qt, so this drops both kinds.
    roots.removeAll(QString());
    return roots;
}

ToolSearch system_tool_search(const ProgramLocation& location) {
    ToolSearch search;
    search.platform = host_platform();
    search.getenv = system_environment();
    search.roots = tool_search_roots(location);
    // A folder must not pass: off Windows, root/ffmpeg can be the bundle folder as well as the
    // candidate program path.
    search.is_file = [](const QString& path) {
        return !path.isEmpty() && QFileInfo(path).isFile();
    };
    search.which = [](const QString& name) { return find_executable(name); };
    return search;
}

// A relative path is fixed to the current folder at the time of the call: "-x.mp4" in /v gives
// "file:/v/-x.mp4".
QString path_argument(const QString& path) {
    // Not cleaned: "a/../b" may pass through a link, and the system resolves it as it stands.
    return u"file:"_s +
           (QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

QByteArray path_url(const QString& path) {
#ifdef _WIN32
    // FFmpeg takes UTF-8 file names on Windows; elsewhere the name must be in the bytes the file
    // system uses.
    return path_argument(path).toUtf8();
#else
    return QFile::encodeName(path_argument(path));
#endif
}

QString executable_name(Platform platform, const QString& name) {
    // The suffix test ignores case, so "FFMPEG.EXE" is not given a second one.
    if (platform == Platform::Windows && !name.endsWith(u".exe"_s, Qt::CaseInsensitive))
        return name + u".exe"_s;
    return name;
}

namespace {

bool exists(const ToolSearch& search, const QString& path) {
    return !path.isEmpty() && search.is_file(path);
}

// The two tools' bare names and their file names on the searched platform.
struct ToolNames {
    QString ffmpeg;
    QString ffprobe;
    QString ffmpeg_exe;
    QString ffprobe_exe;
};

// A tool named in the environment wins; its partner is looked for beside it.
std::optional<ToolPair> environment_tools(const ToolSearch& search, const ToolNames& names) {
    const Platform p = search.platform;
    const QString env_ffmpeg = first_set(search.getenv, "FFMPEG_EXE", "FFMPEG");
    const QString env_ffprobe = first_set(search.getenv, "FFPROBE_EXE", "FFPROBE");
    // A variable that names no existing file counts as unset, so a stale value does not stop the
    // search.
    const bool has_ffmpeg = exists(search, env_ffmpeg);
    const bool has_ffprobe = exists(search, env_ffprobe);
    if (has_ffmpeg && has_ffprobe)
        return ToolPair{env_ffmpeg, env_ffprobe};
    if (has_ffmpeg) {
        const QString beside = path_join(p, path_dirname(p, env_ffmpeg), names.ffprobe_exe);
        // With /opt/ff/ffmpeg set and no ffprobe beside it, the pair is {"/opt/ff/ffmpeg",
        // "ffprobe"}; the bundled folders are not asked for the partner.
        return ToolPair{env_ffmpeg, exists(search, beside) ? beside : names.ffprobe};
    }
    if (has_ffprobe) {
        const QString beside = path_join(p, path_dirname(p, env_ffprobe), names.ffmpeg_exe);
        return ToolPair{exists(search, beside) ? beside : names.ffmpeg, env_ffprobe};
    }
    return std::nullopt;
}

// The tools in one folder, when it holds at least one of the two.
std::optional<ToolPair> tools_in_folder(const ToolSearch& search, const ToolNames& names,
                                        const QString& folder) {
    const QString ffmpeg = path_join(search.platform, folder, names.ffmpeg_exe);
    const QString ffprobe = path_join(search.platform, folder, names.ffprobe_exe);
    const bool found_ffmpeg = exists(search, ffmpeg);
    const bool found_ffprobe = exists(search, ffprobe);
    if (!found_ffmpeg && !found_ffprobe)
        return std::nullopt;
    return ToolPair{found_ffmpeg ? ffmpeg : names.ffmpeg, found_ffprobe ? ffprobe : names.ffprobe};
}

// Bundled copies: the first place holding at least one of the two decides.
std::optional<ToolPair> bundled_tools(const ToolSearch& search, const ToolNames& names) {
    const Platform p = search.platform;
    for (const QString& root : search.roots) {
        if (root.isEmpty())
            continue;
        const QString bundle = path_join(p, root, u"ffmpeg"_s);
        // For the root /app the order is /app/ffmpeg, /app/ffmpeg/bin, /app, /app/bin, all before
        // the next root.
        const QString folders[] = {bundle, path_join(p, bundle, u"bin"_s), root,
                                   path_join(p, root, u"bin"_s)};
        for (const QString& folder : folders)
            if (auto found = tools_in_folder(search, names, folder))
                return found;
    }
    return std::nullopt;
}

// The executable search path; a tool not found there keeps its bare name.
QString search_path_tool(const ToolSearch& search, const QString& exe, const QString& plain) {
    QString hit = search.which(exe);
    if (hit.isEmpty())
        hit = search.which(plain);
    return hit.isEmpty() ? plain : hit;
}

} // namespace

ToolPair find_ffmpeg(const ToolSearch& search, const QString& ffmpeg_name,
                     const QString& ffprobe_name) {
    const ToolNames names{ffmpeg_name, ffprobe_name, executable_name(search.platform, ffmpeg_name),
                          executable_name(search.platform, ffprobe_name)};
    if (auto found = environment_tools(search, names))
        return *found;
    if (auto found = bundled_tools(search, names))
        return *found;
    // Here each tool is looked up on its own, so the two may come from different folders.
    return {search_path_tool(search, names.ffmpeg_exe, names.ffmpeg),
            search_path_tool(search, names.ffprobe_exe, names.ffprobe)};
}

} // namespace korvel
