#pragma once

#include "media/tools.h"

#include <QStringList>
#include <QTextStream>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <vector>

namespace korvel::cli {

// Exit codes shared by every subcommand.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

// A command line that cannot be understood; what() is the message, the exit code is 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Context {
    QTextStream& out;
    QTextStream& err;
    ProgramLocation location;
};

struct Command {
    QString name;
    QString synopsis; // the arguments, as shown in the help
    QString summary;  // one line
    int (*run)(Context& context, const QStringList& args);
    QString details = {}; // more help, shown by COMMAND --help
};

const std::vector<Command>& commands();

// Runs the program with its arguments (without the program name) and gives the exit code.
int run(const QStringList& args, Context& context);

// Subcommands.
int cmd_tools(Context& context, const QStringList& args);
int cmd_parse_time(Context& context, const QStringList& args);
int cmd_parse_txt(Context& context, const QStringList& args);
int cmd_text(Context& context, const QStringList& args);
int cmd_gap(Context& context, const QStringList& args);
int cmd_probe(Context& context, const QStringList& args);
int cmd_ass(Context& context, const QStringList& args);
int cmd_filter(Context& context, const QStringList& args);
int cmd_presets(Context& context, const QStringList& args);
int cmd_fonts(Context& context, const QStringList& args);
int cmd_preview(Context& context, const QStringList& args);
int cmd_run(Context& context, const QStringList& args);
int cmd_times(Context& context, const QStringList& args);
int cmd_plan(Context& context, const QStringList& args);
int cmd_plan_status(Context& context, const QStringList& args);

// Option reading shared by the subcommands: takes "--name VALUE" or "--name=VALUE" out of args.
bool take_flag(QStringList& args, const QString& name);
std::optional<QString> take_option(QStringList& args, const QString& name);
void reject_unknown_options(const QStringList& args);
// The arguments left once the options are taken, without the "--" that may end the options.
// Throws UsageError for an option that is left.
QStringList positional_args(QStringList args);
// One JSON object on one line with ", " and ": " between the members, keys in their given order.
QString json_line(const nlohmann::ordered_json& object);
// Prints "korvel-stamp-cli: " and the text on the error stream; gives EXIT_FAILED.
int report_failure(Context& context, const QString& text);

} // namespace korvel::cli
