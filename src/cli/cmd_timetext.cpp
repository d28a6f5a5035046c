#include "cli/cli.h"

#include "cli/settings_options.h"
#include "timetext/dtparse.h"
#include "timetext/gap.h"
#include "timetext/stamp_text.h"
#include "timetext/time_txt.h"

using namespace Qt::StringLiterals;

namespace korvel::cli {

namespace {

// The one argument of a command. A leading "-" before a digit or a blank is part of a value
// ("-1:00:00" is a gap), not an option; "--" ends the options.
QString single_argument(const QStringList& args, const char* what) {
    QStringList values;
    bool options_ended = false;
    for (const QString& arg : args) {
        if (!options_ended && arg == u"--"_s) {
            options_ended = true;
            continue;
        }
        const bool looks_like_option =
            arg.size() > 1 && arg.startsWith(u'-') && !arg[1].isDigit() && !arg[1].isSpace();
        if (!options_ended && looks_like_option)
            throw UsageError(u"unknown option '%1'"_s.arg(arg).toStdString());
        values << arg;
    }
    if (values.size() != 1)
        throw UsageError(u"expected one argument: %1"_s.arg(QLatin1StringView(what)).toStdString());
    return values.first();
}

// Runs a step whose failures are refused inputs: the message alone on standard error, exit 2.
template <typename Step> int refusing(Context& context, Step step) {
    try {
        step();
        return EXIT_OK;
    } catch (const UsageError&) {
        throw;
    } catch (const std::exception& e) {
        context.err << QString::fromUtf8(e.what()) << u'\n';
        return EXIT_USAGE;
    }
}

} // namespace

int cmd_parse_time(Context& context, const QStringList& args) {
    const QString text = single_argument(args, "TEXT");
    return refusing(context, [&] { context.out << instant_text(dtparse(text)) << u'\n'; });
}

int cmd_parse_txt(Context& context, const QStringList& args) {
    const QString path = single_argument(args, "FILE");
    return refusing(context, [&] {
        // Nothing is printed unless every line reads.
        QString lines;
        for (const Instant& instant : parse_time_txt(path))
            lines += instant_text(instant) + u'\n';
        context.out << lines;
    });
}

int cmd_text(Context& context, const QStringList& args) {
    QStringList rest = args;
    Settings settings;
    take_settings_options(rest, settings);
    const QString instant = single_argument(rest, "INSTANT");
    return refusing(context, [&] {
        context.out << build_timestamp_text(dtparse(instant),
                                            read_text_options(settings.snapshot()))
                    << u'\n';
    });
}

int cmd_gap(Context& context, const QStringList& args) {
    const QString text = single_argument(args, "TEXT");
    return refusing(context, [&] { context.out << parse_gap(text) << u'\n'; });
}

} // namespace korvel::cli
