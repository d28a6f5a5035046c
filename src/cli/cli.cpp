#include "cli/cli.h"
#include "cli/settings_options.h"

using namespace Qt::StringLiterals;

namespace korvel::cli {

const std::vector<Command>& commands() {
    static const std::vector<Command> list{
        {u"tools"_s, QString(), u"show where ffmpeg and ffprobe were found"_s, cmd_tools},
        {u"parse-time"_s, u"TEXT"_s, u"read a start time and print the instant"_s, cmd_parse_time},
        {u"parse-txt"_s, u"FILE"_s, u"read a TXT time list and print its instants"_s,
         cmd_parse_txt},
        {u"text"_s, u"[SETTINGS] INSTANT"_s, u"print the stamp text of an instant"_s, cmd_text},
        {u"gap"_s, u"TEXT"_s, u"read a gap (HH:MM:SS) and print it in seconds"_s, cmd_gap},
        {u"probe"_s, u"VIDEO"_s, u"print duration, size, codec and encoder of a video as JSON"_s,
         cmd_probe},
        {u"ass"_s, u"[SETTINGS] --width W --height H --duration SECONDS --start INSTANT -o FILE"_s,
         u"write the subtitle file of a video as a run would"_s, cmd_ass},
        {u"filter"_s, u"ASS_PATH [FONTS_DIR]"_s,
         u"print the -vf value that burns a subtitle file in"_s, cmd_filter},
        {u"presets"_s, u"list | save NAME [SETTINGS] | delete NAME"_s,
         u"list, save or delete the stored parameter presets"_s, cmd_presets},
        {u"fonts"_s, u"[--all]"_s,
         u"list the fonts on offer (Chinese ones; --all for every font)"_s, cmd_fonts},
        {u"preview"_s, u"[SETTINGS] VIDEO -o FILE.png [--canvas WxH]"_s,
         u"draw the preview of a video's first frame with the stamp"_s, cmd_preview},
        {u"run"_s, u"[SETTINGS] [-o OUTDIR] [--retry-failed] INPUT..."_s,
         u"stamp videos and folders of videos (the batch run)"_s, cmd_run},
        {u"times"_s, u"[SETTINGS] [--json] INPUT..."_s,
         u"print each video's duration, start, source, end and gap as a run would stamp them"_s,
         cmd_times},
    };
    return list;
}

namespace {

void print_help(QTextStream& out) {
    out << u"Usage: korvel-stamp-cli [--help] [--version] COMMAND [ARGS...]\n\n"_s
        << u"Stamps a running date-time overlay onto videos, without a window.\n\n"_s
        << u"Commands:\n"_s;
    for (const Command& command : commands())
        out << u"  "_s << (command.name + u' ' + command.synopsis).trimmed().leftJustified(34)
            << u' ' << command.summary << u'\n';
    out << u"\nRun 'korvel-stamp-cli COMMAND --help' for the options of a command.\n"_s;
}

const Command* find_command(const QString& name) {
    for (const Command& command : commands())
        if (command.name == name)
            return &command;
    return nullptr;
}

} // namespace

int run(const QStringList& args, Context& context) {
    try {
        if (args.isEmpty())
            throw UsageError("no command given; see 'korvel-stamp-cli --help'");
        const QString& first = args.first();
        if (first == u"--help"_s || first == u"-h"_s || first == u"help"_s) {
            print_help(context.out);
            return EXIT_OK;
        }
        if (first == u"--version"_s) {
            context.out << u"korvel-stamp-cli "_s << QStringLiteral(KORVEL_VERSION) << u'\n';
            return EXIT_OK;
        }
        if (first.startsWith(u'-'))
            throw UsageError(
                u"unknown option '%1'; see 'korvel-stamp-cli --help'"_s.arg(first).toStdString());
        const Command* command = find_command(first);
        if (command == nullptr)
            throw UsageError(
                u"unknown command '%1'; see 'korvel-stamp-cli --help'"_s.arg(first).toStdString());
        QStringList rest = args.mid(1);
        if (rest.contains(u"--help"_s) || rest.contains(u"-h"_s)) {
            context.out << u"Usage: korvel-stamp-cli "_s
                        << (command->name + u' ' + command->synopsis).trimmed() << u"\n\n"_s
                        << command->summary << u'\n';
            if (command->synopsis.contains(u"[SETTINGS]"_s))
                context.out << settings_help();
            return EXIT_OK;
        }
        return command->run(context, rest);
    } catch (const UsageError& e) {
        context.err << u"korvel-stamp-cli: "_s << QString::fromUtf8(e.what()) << u'\n';
        return EXIT_USAGE;
    }
}

bool take_flag(QStringList& args, const QString& name) {
    const bool found = args.contains(name);
    args.removeAll(name);
    return found;
}

std::optional<QString> take_option(QStringList& args, const QString& name) {
    std::optional<QString> value;
    for (qsizetype i = 0; i < args.size();) {
        if (args[i] == u"--"_s)
            break;
        if (args[i] == name) {
            if (i + 1 >= args.size())
                throw UsageError(u"option %1 needs a value"_s.arg(name).toStdString());
            value = args[i + 1];
            args.remove(i, 2);
        } else if (args[i].startsWith(name + u'=')) {
            value = args[i].mid(name.size() + 1);
            args.remove(i);
        } else {
            ++i;
        }
    }
    return value;
}

void reject_unknown_options(const QStringList& args) {
    for (const QString& arg : args) {
        if (arg == u"--"_s)
            return;
        if (arg.startsWith(u'-') && arg.size() > 1)
            throw UsageError(u"unknown option '%1'"_s.arg(arg).toStdString());
    }
}

QStringList positional_args(QStringList args) {
    reject_unknown_options(args);
    args.removeOne(u"--"_s);
    return args;
}

QString json_line(const nlohmann::ordered_json& object) {
    QStringList members;
    for (const auto& [key, value] : object.items())
        members << QString::fromStdString(nlohmann::json(key).dump() + ": " + value.dump());
    return u'{' + members.join(u", "_s) + u'}';
}

int report_failure(Context& context, const QString& text) {
    context.err << u"korvel-stamp-cli: "_s << text << u'\n';
    return EXIT_FAILED;
}

} // namespace korvel::cli
