/*
 * Reads the first argument and hands the rest to a subcommand. run() answers the general help and
 * version itself, looks any other word up in the commands() table and calls the entry's function,
 * whose return value becomes the exit code. Subcommands parse by subtraction: take_flag() and
 * take_option() remove what they recognise from the argument list, and positional_args() then
 * refuses any option still in it, so it has to come last. A UsageError that leaves a subcommand
 * ends in run() as one line on the error stream and exit code 2.
 */
#include "cli/cli.h"
#include "cli/settings_options.h"

using namespace Qt::StringLiterals;

namespace korvel::cli {

namespace {

// The detail texts are raw strings, printed as they stand, line breaks included. Each ends with
// its own newline because settings_help() may be printed straight after it.
const QString run_details =
    uR"(With --plan, runs the files of a plan that 'plan' printed, as the plan fixed them (settings,
starts, output names); only --set parallel=N, --set continue_on_error=1,
--set output_folder_shared=1 and --set memory_share_percent=N may be added.
  --shard K/N   the files whose index i has i mod N == K (0 <= K < N)
  --files A-B   the files with indexes A to B (from 0; --files 7 is one file)
  --shards N    the number of shards, for JOB_COMPLETION_INDEX
Without --shard or --files the shard comes from the environment: a Slurm job array
(SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN of SLURM_ARRAY_TASK_COUNT) or a Kubernetes Indexed Job
(JOB_COMPLETION_INDEX of --shards N); with none of them, the whole plan. A source whose size or
modification time differs from the plan's is refused; the shard's other files still run. Each
shard keeps a report (.korvel-plan-ID.shard-K-of-N.json) in the output folder, rewritten after
every file; a re-run skips the files it lists as done whose output is still there.
)"_s;

const QString plan_details =
    uR"(Reads every file once and prints the plan as JSON: the program version, the settings as a preset
record, the output folder, and per file (numbered from 0) its path, size and modification time,
what was probed of it, its start with its source, its output and mode. Paths are made absolute.
The same files and settings give the same bytes; a start left at its default (now) is fixed when
the plan is made, so give --set start=... for a plan that repeats exactly. A name that is not
UTF-8 is shown with U+FFFD and carried exactly in "source_bytes" (hexadecimal).
)"_s;

const QString plan_status_details =
    uR"(Merges the shard reports of the plan (any split) and prints the files left (not done, or done
but the output is gone), one per line in plan order. --json prints one object per file:
index, source, output, state (done, failed, refused, left) and reason.
Exit code: 0 when nothing is left, 1 when files are left, 2 for an unreadable plan.
)"_s;

} // namespace

// The table is built at the first call and lives until the program ends, so pointers to its
// entries stay valid. Its order is the order of the help. The synopsis is more than display text:
// run() looks for "[SETTINGS]" in it to decide whether the settings help is shown, so a command
// that takes settings must spell it exactly so.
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
        {u"run"_s,
         u"[SETTINGS] [-o OUTDIR] [--retry-failed] INPUT... | --plan PLAN [--shard K/N | "
         "--files A-B] [--shards N]"_s,
         u"stamp videos and folders of videos (the batch run), or the files of a plan"_s, cmd_run,
         run_details},
        {u"times"_s, u"[SETTINGS] [--json] INPUT..."_s,
         u"print each video's duration, start, source, end and gap as a run would stamp them"_s,
         cmd_times},
        {u"plan"_s, u"[SETTINGS] [-o OUTDIR] INPUT... > PLAN"_s,
         u"print everything a run decides before it encodes, as a plan to run in parts"_s, cmd_plan,
         plan_details},
        {u"plan-status"_s, u"PLAN [--json]"_s,
         u"merge the plan's shard reports and print the files left, one per line"_s,
         cmd_plan_status, plan_status_details},
    };
    return list;
}

namespace {

void print_help(QTextStream& out) {
    out << u"Usage: korvel-stamp-cli [--help] [--version] COMMAND [ARGS...]\n\n"_s
        << u"Stamps a running date-time overlay onto videos, without a window.\n\n"_s
        << u"Commands:\n"_s;
    // Trimming drops the space left behind a name without a synopsis, as with "tools". The column
    // is padded to 34 characters but never cut: "gap TEXT" gets 26 spaces, while a longer synopsis
    // pushes its summary to the right.
    for (const Command& command : commands())
        out << u"  "_s << (command.name + u' ' + command.synopsis).trimmed().leftJustified(34)
            << u' ' << command.summary << u'\n';
    out << u"\nRun 'korvel-stamp-cli COMMAND --help' for the options of a command.\n"_s;
}

// Matches the whole name, case included. The result points into the static table and is not owned
// by the caller; nullptr means there is no such command.
const Command* find_command(const QString& name) {
    for (const Command& command : commands())
        if (command.name == name)
            return &command;
    return nullptr;
}

} // namespace

// Catches UsageError and nothing else: any other exception a subcommand lets out goes on to the
// caller of run(), so subcommands turn expected failures into an exit code themselves.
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
        // Comes after the known options and before the lookup, so that a mistyped option is
        // reported as an option and not as an unknown command.
        if (first.startsWith(u'-'))
            throw UsageError(
                u"unknown option '%1'; see 'korvel-stamp-cli --help'"_s.arg(first).toStdString());
        const Command* command = find_command(first);
        if (command == nullptr)
            throw UsageError(
                u"unknown command '%1'; see 'korvel-stamp-cli --help'"_s.arg(first).toStdString());
        QStringList rest = args.mid(1);
        // Looked for anywhere among the arguments and before the command runs, so "run a.mp4
        // --help" prints the help and stamps nothing, even if the other arguments are wrong.
        if (rest.contains(u"--help"_s) || rest.contains(u"-h"_s)) {
            context.out << u"Usage: korvel-stamp-cli "_s
                        << (command->name + u' ' + command->synopsis).trimmed() << u"\n\n"_s
                        << command->summary << u'\n';
            if (!command->details.isEmpty())
                context.out << u'\n' << command->details;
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

// Removes every occurrence, so a flag given twice counts once and leaves nothing for
// positional_args() to refuse.
bool take_flag(QStringList& args, const QString& name) {
    const bool found = args.contains(name);
    args.removeAll(name);
    return found;
}

// Takes out every occurrence before "--", and the last value wins: from "-o a -o=b x" it gives "b"
// and leaves "x". "--name=" gives an empty string, which differs from nullopt for an option that
// is absent, so callers that need a value must check for both.
std::optional<QString> take_option(QStringList& args, const QString& name) {
    std::optional<QString> value;
    for (qsizetype i = 0; i < args.size();) {
        if (args[i] == u"--"_s)
            break;
        if (args[i] == name) {
            // The next argument is the value whatever it looks like, even with a leading dash; the
            // error is raised when nothing follows.
            if (i + 1 >= args.size())
                throw UsageError(u"option %1 needs a value"_s.arg(name).toStdString());
            value = args[i + 1];
            // The index stays put after a removal, because the next unread argument has moved into
            // this position.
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
        // A lone "-" passes as an ordinary argument; so does everything after "--", where the loop
        // has already returned.
        if (arg.startsWith(u'-') && arg.size() > 1)
            throw UsageError(u"unknown option '%1'"_s.arg(arg).toStdString());
    }
}

QStringList positional_args(QStringList args) {
    reject_unknown_options(args);
    // Drops just the first "--", so "a -- -b" gives "a" and "-b", and a second "--" is kept as an
    // argument. The check runs before this, since it needs the marker to know where the options
    // end.
    args.removeOne(u"--"_s);
    return args;
}

QString json_line(const nlohmann::ordered_json& object) {
    QStringList members;
    // The members are joined by hand because dump() without indentation puts no spaces after
    // separators. Keys go through dump() as well, for quotes and escapes. Nested values keep the
    // compact form: {"a": 1, "b": [2,3]}.
    for (const auto& [key, value] : object.items())
        members << QString::fromStdString(nlohmann::json(key).dump() + ": " + value.dump());
    return u'{' + members.join(u", "_s) + u'}';
}

int report_failure(Context& context, const QString& text) {
    context.err << u"korvel-stamp-cli: "_s << text << u'\n';
    return EXIT_FAILED;
}

} // namespace korvel::cli
