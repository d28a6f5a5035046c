/*
 * Follows a list of times from raw bytes in a file to Instants. time_list_lines decodes the bytes
 * and splits them into trimmed lines without blanks, normalise_time_line turns Chinese and
 * full-width forms into plain ones, and parse_time_txt reads a path, taking the date from a given
 * day where a line has none. A bad line ends in TimeParseError, an unreadable file in
 * TimeListReadError.
 */
#include "timetext/dtparse.h"
#include "timetext/time_txt.h"

#include "base/file_system.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// A fixed day passed to the parser keeps the expected dates independent of the clock.
const QDate TODAY(2024, 5, 13);

class TimeTxt : public testing::Test {
protected:
    // The file name is the same on every call, so a test works with one list at a time.
    QString write(const QByteArray& bytes) {
        const QString path = dir_.filePath(u"times.txt"_s);
        test::write_file(path, bytes);
        return path;
    }
    QStringList read(const QByteArray& bytes) {
        QStringList texts;
        for (const Instant& t : parse_time_txt(write(bytes), TODAY))
            texts << instant_text(t);
        return texts;
    }
    // GoogleTest builds a new fixture for each test, so each has its own directory, which is
    // deleted with the fixture.
    QTemporaryDir dir_;
};

// The input mixes full-width colons and slashes with an ideographic space. Its blank line gives no
// instant, and the last line needs no line break; .5 becomes 500000 microseconds.
TEST_F(TimeTxt, ReadsTheExampleFile) {
    const QByteArray file = u"2024年5月13日 8：30：00\n"
                            "\n"
                            "2024／05／14\u300009:00\n"
                            "10:15:30.5"_s.toUtf8();
    EXPECT_EQ(read(file),
              QStringList({u"2024-05-13 08:30:00.000000"_s, u"2024-05-14 09:00:00.000000"_s,
                           u"2024-05-13 10:15:30.500000"_s}));
}

struct DecodeCase {
    const char* label;
    QByteArray bytes;
    QStringList lines;
    // Prints the label alone, as the bytes need not be readable text.
    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.label; }
};

class TimeListLines : public testing::TestWithParam<DecodeCase> {};

TEST_P(TimeListLines, DecodesAndSplits) {
    EXPECT_EQ(time_list_lines(GetParam().bytes), GetParam().lines);
}

// Bytes that are not valid UTF-8 can be read as GB18030: C4 cannot be followed by EA in UTF-8, but
// the pair is 年 in GBK. FF fits neither, so it is dropped and the rest is read as UTF-8. A byte
// order mark vanishes only at the very start; later it stays as U+FEFF. The literals are split
// because a hex escape would swallow a following digit, as in \xEA5.
INSTANTIATE_TEST_SUITE_P(
    All, TimeListLines,
    testing::Values(
        DecodeCase{"utf8_with_byte_order_mark",
                   "\xEF\xBB\xBF"
                   "08:30\r\n09:00\r\n",
                   {u"08:30"_s, u"09:00"_s}},
        DecodeCase{"gbk",
                   "2024\xC4\xEA"
                   "5\xD4\xC2"
                   "13\xC8\xD5 8\xA3\xBA"
                   "30\n",
                   {u"2024年5月13日 8：30"_s}},
        DecodeCase{"gb18030_four_byte", "\x81\x30\x81\x30 08:30", {u"\u0080 08:30"_s}},
        DecodeCase{
            "carriage_returns_only", "08:30\r09:00\r\r10:00", {u"08:30"_s, u"09:00"_s, u"10:00"_s}},
        DecodeCase{"every_line_break",
                   u"a\vb\fc\u001Cd\u001De\u001Ef\u0085g\u2028h\u2029i"_s.toUtf8(),
                   {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s, u"i"_s}},
        DecodeCase{"unit_separator_is_no_break", u"a\u001Fb"_s.toUtf8(), {u"a\u001Fb"_s}},
        DecodeCase{"trimmed_with_ideographic_space",
                   u"\u3000 08:30\t\u3000\n \u3000 \n"_s.toUtf8(),
                   {u"08:30"_s}},
        DecodeCase{"undecodable_bytes_dropped",
                   "08:\xFF"
                   "30\n\xEF\xBB\xBF"
                   "09:00",
                   {u"08:30"_s, u"\uFEFF09:00"_s}},
        DecodeCase{"blank_lines_only", " \n\t\r\n\u3000", {}}, DecodeCase{"empty", "", {}}));

// Dates in 1899 and 1900 count as no date: the line keeps its clock time and takes TODAY.
// 1901-01-01 is kept, with midnight as its time.
TEST_F(TimeTxt, LinesWithoutDateTakeToday) {
    EXPECT_EQ(read("08:30\n1900-03-04 05:06:07.5\n1899-12-31 23:00\n1901-01-01\n"),
              QStringList({u"2024-05-13 08:30:00.000000"_s, u"2024-05-13 05:06:07.500000"_s,
                           u"2024-05-13 23:00:00.000000"_s, u"1901-01-01 00:00:00.000000"_s}));
}

TEST_F(TimeTxt, NormalisesEveryLine) {
    EXPECT_EQ(normalise_time_line(u"2024年05月13日 08：30－1／2"_s), u"2024-05-13 08:30-1/2"_s);
    // A date alone means midnight, and a written offset is kept without converting the clock time.
    EXPECT_EQ(
        read(u"2024年5月13日\n2024-05-13T08:30:05+08:00"_s.toUtf8()),
        QStringList({u"2024-05-13 00:00:00.000000"_s, u"2024-05-13 08:30:05.000000+08:00"_s}));
}

// Lines two and three are both bad, and the error quotes the second, in its normalised form. The
// good first line does not lead to a partial result.
TEST_F(TimeTxt, FirstBadLineFailsTheWholeFile) {
    const QString path = write(u"08:30\n2024年5月32日 8：30\n不是时间\n"_s.toUtf8());
    try {
        parse_time_txt(path, TODAY);
        FAIL();
    } catch (const TimeParseError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), u"无法解析时间：'2024-5-32 8:30'"_s);
    }
}

TEST_F(TimeTxt, UnreadableFileFailsWithTheSystemsReason) {
    const QString missing = dir_.filePath(u"missing.txt"_s);
    try {
        parse_time_txt(missing, TODAY);
        FAIL();
    } catch (const TimeListReadError& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr(missing.toStdString()));
    }
    // A directory can't be read as a list either and gives the same error type.
    EXPECT_THROW(parse_time_txt(dir_.path(), TODAY), TimeListReadError);
}

// The 10 MiB line stays under the size limit, so it reaches the parser and fails there. The
// message holds its first 80 characters and an ellipsis, not the whole line.
TEST_F(TimeTxt, ALongBadLineIsEchoedCut) {
    const QString path = write("08:30\n" + QByteArray(10 * 1024 * 1024, '9') + "x\n");
    try {
        parse_time_txt(path, TODAY);
        FAIL();
    } catch (const TimeParseError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), u"无法解析时间：'"_s + QString(80, u'9') + u"…'"_s);
    }
}

#ifndef Q_OS_WIN
// The file type has to be checked before reading: /dev/zero never ends, and a FIFO without a
// writer would block the test.
TEST_F(TimeTxt, AListThatIsNoRegularFileOrTooLargeIsRefusedAtOnce) {
    const QString zero = dir_.filePath(u"zero.txt"_s);
    const QString fifo = dir_.filePath(u"fifo.txt"_s);
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, zero));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Each line is 6 bytes, so one copy more than the quotient is just over the limit: for a limit
    // of 100, 17 copies make 102 bytes.
    const QString big = write(QByteArray("08:30\n").repeated(TIME_LIST_LIMIT.max_bytes / 6 + 1));
    const std::pair<QString, QString> cases[] = {{zero, u"不是普通文件"_s},
                                                 {fifo, u"不是普通文件"_s},
                                                 {big, u"文件超过 16 MB 的大小上限"_s}};
    for (const auto& [path, reason] : cases) {
        try {
            parse_time_txt(path, TODAY);
            ADD_FAILURE() << path.toStdString();
        } catch (const TimeListReadError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      u"无法读取时间列表文件 %1：%2"_s.arg(QDir::toNativeSeparators(path), reason));
        }
    }
}
#endif

// With the second argument left out, a line without a date takes the current local date.
TEST_F(TimeTxt, TodayIsTheLocalDateByDefault) {
    const std::vector<Instant> instants = parse_time_txt(write("12:00"));
    // Stops the test before instants[0] is read from an empty vector.
    ASSERT_EQ(instants.size(), 1u);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(QDate(instants[0].year, instants[0].month, instants[0].day), today);
}

} // namespace
