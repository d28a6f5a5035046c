/*
 * Runs the built command-line program through run_cli and checks what a caller sees: the exit
 * code, standard output and standard error. The tests share no state, and each starts its own
 * process or processes. Help text is compared by its exact wording, down to the padding between
 * columns, so a change to a setting's description, range or default has to be made here too.
 */
#include "support/test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>

using namespace Qt::StringLiterals;
using korvel::test::run_cli;

namespace {

TEST(Cli, HelpListsTheCommands) {
    const auto result = run_cli({u"--help"_s});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(result.out.toStdString(), testing::HasSubstr("tools"));
    EXPECT_THAT(result.out.toStdString(),
                testing::HasSubstr("  times [SETTINGS] [--json] INPUT... print each video's "
                                   "duration, start, source, end and gap"));
    EXPECT_THAT(result.out.toStdString(), testing::HasSubstr("Usage: korvel-stamp-cli"));
}

// The version macro joins the literals around it at compile time, and the whole output is
// compared, so one extra line or a missing newline fails.
TEST(Cli, VersionPrintsTheVersion) {
    const auto result = run_cli({u"--version"_s});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, QByteArray("korvel-stamp-cli " KORVEL_VERSION "\n"));
}

// Only ffmpeg is named in the environment; ffprobe is expected from the folder beside it. Both
// files hold a single "x", so the command has to report them without running them. The space in
// the first name checks that a path isn't cut at a blank.
TEST(Cli, ToolsPrintsWhatTheSearchFound) {
    QTemporaryDir dir;
    korvel::test::write_file(dir.filePath(u"my ffmpeg"_s), "x");
    korvel::test::write_file(dir.filePath(u"ffprobe"_s), "x");
    const auto result = run_cli({u"tools"_s}, {u"FFMPEG_EXE="_s + dir.filePath(u"my ffmpeg"_s)});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(QString::fromUtf8(result.out),
              u"ffmpeg: %1\nffprobe: %2\n"_s.arg(dir.filePath(u"my ffmpeg"_s),
                                                 dir.filePath(u"ffprobe"_s)));
}

// The empty list is a case of its own: no command at all counts as a usage error. Standard output
// has to stay empty, so a script reading it never takes the message for a result.
TEST(Cli, UnknownCommandsAndOptionsExitWithTwo) {
    for (const QStringList& args : {QStringList{u"stamp-all"_s}, QStringList{u"--frobnicate"_s},
                                    QStringList{u"tools"_s, u"--all"_s}, QStringList{}}) {
        const auto result = run_cli(args);
        EXPECT_EQ(result.exit_code, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_THAT(result.err.toStdString(), testing::StartsWith("korvel-stamp-cli: "));
    }
}

TEST(Cli, CommandHelpListsTheSettingsWithTheirValuesAndDefaults) {
    const auto run = run_cli({u"run"_s, u"--help"_s});
    EXPECT_EQ(run.exit_code, 0);
    const QString help = QString::fromUtf8(run.out);
    // Adjacent literals form one expected line, so the commas alone separate the entries. Each
    // line is matched whole: two spaces, the name padded to 20 characters, then the values, as in
    // "mode" and 16 blanks.
    for (
        const QString& line :
        {u"  mode                链式顺延 (chain), 固定起点 (fixed), TXT 指定 (txt), 文件时间 "
         u"(file) "
         u"[\"链式顺延\"]"_s,
         u"  output_mode         内封 MKV（ASS） (soft), 硬字幕（烧录） (burn) [\"硬字幕（烧录）\"]"_s,
         u"  weekday             true or false [true]"_s,
         u"  time_scale          a number from 0.1 to 5 [\"1.0\"]"_s,
         u"  time_color          a colour #RRGGBB [\"#FFFFFF\"]"_s,
         u"  parallel            a whole number from 1 to 8 [\"4\"]"_s,
         u"  start               text [the time the program starts]"_s})
        EXPECT_TRUE(help.split(u'\n').contains(line)) << line.toStdString();
    // The file-time mode's free-text settings say what they take, for the run and the table.
    for (const QString& command : {u"run"_s, u"times"_s}) {
        const QStringList lines =
            QString::fromUtf8(run_cli({command, u"--help"_s}).out).split(u'\n');
        // Matched by its beginning, unlike the lines above, because the creation_time_as entry
        // stops after the padding and leaves its values open.
        for (const QString& line :
             {u"  time_zone           the footage's time zone: an IANA zone such as Asia/Shanghai "
              u"or Europe/Berlin, UTC or a fixed offset such as +08:00 (no abbreviation such as "
              u"CST); empty for the system's [\"\"]"_s,
              u"  clock_offset        a correction added to every start read from a file, "
              u"±HH:MM:SS (-00:01:30 for a camera a minute and a half fast) [\"+00:00:00\"]"_s,
              u"  creation_time_as    "_s})
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const QString& shown) { return shown.startsWith(line); }))
                << command.toStdString() << ": " << line.toStdString();
    }
    // Commands without settings say nothing of them.
    EXPECT_FALSE(run_cli({u"probe"_s, u"--help"_s}).out.contains("--set"));
}

} // namespace
