/*
 * Turns the outcome of the tool search into a warning for the user and into PATH entries, using
 * the bare names that stand for tools not found.
 */
#include "media/tool_setup.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace korvel {

QString missing_tools_text(Platform platform) {
    QStringList lines;
    if (platform == Platform::Other) {
        // The Linux package takes the tools from the system's ffmpeg package, not from a
        // bundled folder, so the text names that package.
        lines = {u"未检测到 FFmpeg/FFprobe。"_s, QString(),
                 u"本程序使用系统安装的 ffmpeg 与 ffprobe，请安装软件包 ffmpeg："_s,
                 u"  sudo apt install ffmpeg"_s};
    } else {
        lines = {
            u"未检测到内置 FFmpeg/FFprobe。"_s,
            QString(),
            u"如果你运行的是【打包后的批量版】，请用新的打包脚本把 ffmpeg.exe 与 ffprobe.exe 一并打包进去。"_s,
            u"推荐放置结构："_s,
            u"  .\\ffmpeg\\bin\\ffmpeg.exe"_s,
            u"  .\\ffmpeg\\bin\\ffprobe.exe"_s,
        };
    }
    return lines.join(u'\n') + u'\n';
}

QString missing_tools_warning(const ToolPair& tools, const ToolSearch& search) {
    // A bare name may still be runnable, so the search path is asked too. One missing tool is
    // enough for the warning: ffmpeg present without ffprobe still gives the text.
    auto present = [&](const QString& path, const QString& name) {
        return search.is_file(path) || !search.which(name).isEmpty() ||
               !search.which(name + u".exe"_s).isEmpty();
    };
    if (present(tools.ffmpeg, u"ffmpeg"_s) && present(tools.ffprobe, u"ffprobe"_s))
        return {};
    return missing_tools_text(search.platform);
}

void put_tool_folders_on_path(const ToolPair& tools) {
    for (const QString& tool : {tools.ffmpeg, tools.ffprobe}) {
        // A bare name has no folder of its own; absolutePath() would resolve it against the
        // current folder and put that on PATH.
        if (!tool.isEmpty() && QDir::isAbsolutePath(tool))
            prepend_to_path(QDir::toNativeSeparators(QFileInfo(tool).absolutePath()));
    }
}

} // namespace korvel
