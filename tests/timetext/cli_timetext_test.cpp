/*
 * Runs the command-line program as a child process and compares its exit code and both output
 * streams with fixed expectations. The table rows share one test body: with exit code 0 the text
 * belongs on standard output, otherwise on standard error. Two further tests cover input files,
 * which need a temporary folder, and wrong usage.
 */
#include "support/test_support.h"

#include <QDate>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using korvel::test::run_cli;

namespace {

struct CliCase {
    QStringList args;
    int exit_code;
    QString out; // standard output, or with a failure standard error
    friend void PrintTo(const CliCase& c, std::ostream* os) {
        *os << c.args.join(u' ').toStdString();
    }
};

class TimeTextCommands : public testing::TestWithParam<CliCase> {};

TEST_P(TimeTextCommands, PrintOrRefuse) {
    const CliCase& c = GetParam();
    const auto result = run_cli(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code);
    // The other stream must stay empty, so a refusal prints no partial result.
    if (c.exit_code == 0) {
        EXPECT_EQ(QString::fromUtf8(result.out), c.out);
        EXPECT_TRUE(result.err.isEmpty());
    } else {
        EXPECT_EQ(QString::fromUtf8(result.err), c.out);
        EXPECT_TRUE(result.out.isEmpty());
    }
}

// In 2024513_83005 the month and the hour have one digit: 2024, 5, 13 and 8, 30, 05. A time
// without a date gets 1900-01-01, and an offset is printed, Z as +00:00.
INSTANTIATE_TEST_SUITE_P(
    ParseTime, TimeTextCommands,
    testing::Values(
        CliCase{{u"parse-time"_s, u"2024513_83005"_s}, 0, u"2024-05-13 08:30:05.000000\n"_s},
        CliCase{{u"parse-time"_s, u" 08:30:05.25 "_s}, 0, u"1900-01-01 08:30:05.250000\n"_s},
        CliCase{{u"parse-time"_s, u"2024-05-13T08:30:05Z"_s},
                0,
                u"2024-05-13 08:30:05.000000+00:00\n"_s},
        CliCase{{u"parse-time"_s, u"2024-05-13T08:30-05:30"_s},
                0,
                u"2024-05-13 08:30:00.000000-05:30\n"_s},
        CliCase{
            {u"parse-time"_s, u"2024.05.13 08:30"_s}, 2, u"无法解析时间：'2024.05.13 08:30'\n"_s}));

// By default the weekday follows the date and the fraction .25 is dropped; %f brings it back as
// 250000. A density of 2 writes the custom text twice, each time after the separator.
INSTANTIATE_TEST_SUITE_P(
    Text, TimeTextCommands,
    testing::Values(
        CliCase{{u"text"_s, u"2024-05-13 08:30:05.25"_s}, 0, u"2024-05-13 星期一 08:30:05\n"_s},
        CliCase{{u"text"_s, u"--set"_s, u"weekday_pos=左侧"_s, u"--set=fmt=%H:%M:%S.%f"_s,
                 u"2024-05-13 08:30:05.25"_s},
                0,
                u"星期一 08:30:05.250000\n"_s},
        CliCase{{u"text"_s, u"--set"_s, u"custom_text=CAM-01"_s, u"--set"_s, u"custom_density=2"_s,
                 u"--set"_s, u"custom_sep= / "_s, u"--set"_s, u"custom_enable=true"_s, u"--set"_s,
                 u"weekday=false"_s, u"2024-05-13"_s},
                0,
                u"2024-05-13 00:00:00 / CAM-01 / CAM-01\n"_s},
        CliCase{{u"text"_s, u"--set"_s, u"fmt=%Y %Q"_s, u"2024-05-13"_s},
                2,
                u"时间格式不正确：不支持的格式符 %Q\n"_s},
        CliCase{
            {u"text"_s, u"--set"_s, u"weekday_pos=上方"_s, u"2024-05-13"_s},
            2,
            u"korvel-stamp-cli: setting 'weekday_pos' takes 左侧 (left), 右侧 (right), got '上方'\n"_s},
        CliCase{{u"text"_s, u"13 May"_s}, 2, u"无法解析时间：'13 May'\n"_s}));

// The result is in seconds: 5 * 60 = 300 and -1 * 3600 = -3600. A minus before zero hours has no
// effect, so -00:05:00 is expected as 300.
INSTANTIATE_TEST_SUITE_P(
    Gap, TimeTextCommands,
    testing::Values(CliCase{{u"gap"_s, u"00:05:00"_s}, 0, u"300\n"_s},
                    CliCase{{u"gap"_s, u"-1:00:00"_s}, 0, u"-3600\n"_s},
                    CliCase{{u"gap"_s, u"--"_s, u"-00:05:00"_s}, 0, u"300\n"_s},
                    CliCase{{u"gap"_s, u"00:05"_s}, 2, u"间隔格式应为 HH:MM:SS\n"_s}));

TEST(TimeTextCommands, ParseTxtPrintsEveryInstantOrNone) {
    QTemporaryDir dir;
    const QString good = dir.filePath(u"good.txt"_s);
    // The literal is split because a hex escape takes every hex digit after it: \xEA and the 5
    // would become one escape. The bytes are not valid UTF-8, so another encoding has to be
    // recognised. Lone \r characters end the lines, the empty line prints nothing, and 12:00
    // without a date gets today's.
    korvel::test::write_file(good, "2024\xC4\xEA"
                                   "5\xD4\xC2"
                                   "13\xC8\xD5 8\xA3\xBA"
                                   "30\r\r12:00\r");
    auto result = run_cli({u"parse-txt"_s, good});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(QString::fromUtf8(result.out), u"2024-05-13 08:30:00.000000\n"_s +
                                                 QDate::currentDate().toString(Qt::ISODate) +
                                                 u" 12:00:00.000000\n"_s);

    const QString bad = dir.filePath(u"bad.txt"_s);
    // 08:30 can be read but 25:00 cannot, and the one bad line must keep the good one from being
    // printed.
    korvel::test::write_file(bad, "08:30\n25:00\n");
    result = run_cli({u"parse-txt"_s, bad});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_EQ(QString::fromUtf8(result.err), u"无法解析时间：'25:00'\n"_s);

    result = run_cli({u"parse-txt"_s, dir.filePath(u"missing.txt"_s)});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_THAT(result.err.toStdString(), testing::HasSubstr("missing.txt"));
}

TEST(TimeTextCommands, UsageErrorsExitWithTwo) {
    // These messages begin with the program's name, unlike those for text that cannot be read as a
    // time.
    for (const QStringList& args :
         {QStringList{u"parse-time"_s}, QStringList{u"gap"_s, u"1:0:0"_s, u"2:0:0"_s},
          QStringList{u"parse-txt"_s, u"--all"_s, u"x.txt"_s},
          QStringList{u"text"_s, u"--set"_s, u"no_such=1"_s, u"2024-05-13"_s},
          QStringList{u"text"_s, u"--set"_s, u"weekday=maybe"_s, u"2024-05-13"_s}}) {
        const auto result = run_cli(args);
        EXPECT_EQ(result.exit_code, 2) << args.join(u' ').toStdString();
        EXPECT_THAT(result.err.toStdString(), testing::StartsWith("korvel-stamp-cli: "));
    }
    // custom_density is not among the arguments, so finding it in the message shows that known
    // settings are listed.
    const auto result = run_cli({u"text"_s, u"--set"_s, u"no_such=1"_s, u"2024-05-13"_s});
    EXPECT_THAT(result.err.toStdString(), testing::HasSubstr("custom_density"));
}

} // namespace
