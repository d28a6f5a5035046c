/*
 * Prints the fonts found in the system's font folders, one per line with a tab between display
 * name and path, passing on whether --all was given.
 */
#include "cli/cli.h"

#include "fonts/font_catalogue.h"
#include "fonts/font_folders.h"

using namespace Qt::StringLiterals;

namespace korvel::cli {

int cmd_fonts(Context& context, const QStringList& arguments) {
    QStringList args = arguments;
    const bool all = take_flag(args, u"--all"_s);
    reject_unknown_options(args);
    // Dropped before the check, so a bare "--" does not count as an argument.
    args.removeAll(u"--"_s);
    if (!args.isEmpty())
        throw UsageError("fonts takes no arguments besides --all");
    const FontCatalogue catalogue = scan_fonts_dir(system_font_folders(context.location));
    for (const FontChoice& font : font_choices_on_offer(catalogue, !all))
        context.out << font.display_name << u'\t' << font.path << u'\n';
    return EXIT_OK;
}

} // namespace korvel::cli
