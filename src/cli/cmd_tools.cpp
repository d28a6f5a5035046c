/*
 * Prints the paths of ffmpeg and ffprobe as the lookup finds them from the program's location, the
 * same lookup that preview and times use.
 */
#include "cli/cli.h"

#include "media/tool_setup.h"

using namespace Qt::StringLiterals;

namespace korvel::cli {

int cmd_tools(Context& context, const QStringList& args) {
    reject_unknown_options(args);
    if (!args.isEmpty())
        throw UsageError("tools takes no arguments");
    const ToolPair tools = find_ffmpeg(system_tool_search(context.location));
    context.out << u"ffmpeg: "_s << tools.ffmpeg << u'\n' << u"ffprobe: "_s << tools.ffprobe
                << u'\n';
    return EXIT_OK;
}

} // namespace korvel::cli
