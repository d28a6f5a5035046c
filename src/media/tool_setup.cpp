#include "media/tool_setup.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace korvel {

QString missing_tools_text() {
    return QStringList{
               u"未检测到内置 FFmpeg/FFprobe。"_s,
               QString(),
               u"如果你运行的是【打包后的批量版】，请用新的打包脚本把 ffmpeg.exe 与 ffprobe.exe 一并打包进去。"_s,
               u"推荐放置结构："_s,
               u"  .\\ffmpeg\\bin\\ffmpeg.exe"_s,
               u"  .\\ffmpeg\\bin\\ffprobe.exe"_s,
           }
               .join(u'\n') +
           u'\n';
}

QString missing_tools_warning(const ToolPair& tools, const ToolSearch& search) {
    auto present = [&](const QString& path, const QString& name) {
        return search.is_file(path) || !search.which(name).isEmpty() ||
               !search.which(name + u".exe"_s).isEmpty();
    };
    if (present(tools.ffmpeg, u"ffmpeg"_s) && present(tools.ffprobe, u"ffprobe"_s))
        return {};
    return missing_tools_text();
}

void put_tool_folders_on_path(const ToolPair& tools) {
    for (const QString& tool : {tools.ffmpeg, tools.ffprobe}) {
        if (!tool.isEmpty() && QDir::isAbsolutePath(tool))
            prepend_to_path(QDir::toNativeSeparators(QFileInfo(tool).absolutePath()));
    }
}

} // namespace korvel
