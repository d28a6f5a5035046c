#pragma once

#include "media/tools.h"

#include <QString>

namespace korvel {

inline constexpr char16_t WINDOW_TITLE[] = u"Korvel视频时间戳添加工具-批量版";

// The warning the packaged program shows when its tools are missing: on Windows (and macOS) the
// bundled folder layout, elsewhere the system package that provides them.
QString missing_tools_text(Platform platform);

// A tool counts as present when its path names an existing file or when the executable search
// path finds its plain name or the name with ".exe". Gives the warning text when either tool is
// absent, else "". The text is the search's platform's.
QString missing_tools_warning(const ToolPair& tools, const ToolSearch& search);

// Puts the folders of the absolute tool paths first on PATH: ffmpeg's, then ffprobe's.
void put_tool_folders_on_path(const ToolPair& tools);

} // namespace korvel
