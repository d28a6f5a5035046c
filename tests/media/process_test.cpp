/*
 * Runs a small helper program with scripted arguments such as "out:", "err:", "sleep:" and
 * "exit:", and checks what the parent process receives. The calls that collect everything are
 * tested for merged output, exact arguments and exceptions on failure. The streaming calls are
 * tested for prompt lines, stop requests, exit codes and cleanup of the child. The line splitter
 * is fed by hand, so its rules for line ends and broken UTF-8 are checked without depending on how
 * a pipe happens to cut the data.
 */
#include "media/process.h"

#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#if !defined(Q_OS_WIN)
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

const QString child = QStringLiteral(KORVEL_TEST_HELPER_PATH);

// Output travels to the child as hex, so line ends and bytes that are not valid UTF-8 survive the
// command line: "one\n" becomes 6f6e650a. A literal is converted up to its first NUL, so this
// cannot carry zero bytes.
QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}

// The pieces alternate between the two streams, so collecting errors apart and appending them
// would change the order. The 0xff byte and the CR LF would both be altered by decoding or by
// translating line ends.
TEST(RunCheckOutput, GivesStandardOutputWithErrorsMergedAndUndecoded) {
    const QByteArray output = run_check_output(
        {child, u"out:"_s + hex("one\n"), u"err:"_s + hex("two\n"), u"out:"_s + hex("\xff\r\n")});
    EXPECT_EQ(output, QByteArray("one\ntwo\n\xff\r\n"));
}

TEST(RunCheckOutput, EachElementIsOneArgument) {
    // A shell would split the blank, strip the quotes and expand $HOME. The null string must still
    // arrive as an argument: the child prints one argument a line, so dropping it would lose the
    // blank line between the fourth and fifth.
    const QStringList odd{u"with blank"_s, u"it's \"quoted\""_s, u"中文 路径"_s, QString(),
                          u"$HOME;|&"_s};
    const QByteArray output = run_check_output(QStringList{child, u"echo"_s} + odd);
    EXPECT_EQ(QString::fromUtf8(output), odd.join(u'\n') + u'\n');
}

TEST(RunCheckOutput, FailsOnNonZeroExitAndOnMissingProgram) {
    // The child writes "A" (0x41) before it exits with 3, so output already received does not turn
    // a failing exit code into success.
    EXPECT_THROW(run_check_output({child, u"out:41"_s, u"exit:3"_s}), ProcessError);
    try {
        run_check_output({u"/no/such/program"_s});
        FAIL() << "a missing program must fail";
    } catch (const ProcessError& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr("/no/such/program"));
    }
}

#if !defined(Q_OS_WIN)
// A child gets the descriptors its command line names, as a file made in a work folder is named,
// and no other.
TEST(RunCheckOutput, HandsOnOnlyTheDescriptorsItsArgumentsName) {
    QTemporaryDir dir;
    const auto open_file = [&](const char* name, const char* text) {
        const QByteArray path = QFile::encodeName(dir.filePath(QString::fromLatin1(name)));
        // O_CLOEXEC closes both descriptors at exec by default, so the child can read the named
        // one only if run_check_output lets it through.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_EQ(::write(fd, text, std::strlen(text)), static_cast<ssize_t>(std::strlen(text)));
        return fd;
    };
    const int named = open_file("named", "the named file");
    const int other = open_file("other", "another file");
    // With sh -c, the argument after the script becomes $0 and the name becomes $1; "${1#file:}"
    // strips an optional prefix. Opening /proc/self/fd/N on a regular file starts at offset 0, so
    // cat sees the text although the write left the parent's offset at its end.
    const QString script =
        u"cat \"${1#file:}\"; echo; test -e /proc/self/fd/%1 && echo open || echo shut"_s.arg(
            other);
    for (const QString& name :
         {u"/proc/self/fd/%1"_s.arg(named), u"file:/proc/self/fd/%1"_s.arg(named)}) {
        const QByteArray output = run_check_output({u"sh"_s, u"-c"_s, script, u"sh"_s, name});
        EXPECT_EQ(output, QByteArray("the named file\nshut\n")) << name.toStdString();
    }
    // The descriptor path has to be the whole argument: text before it or a further path part
    // after it rules out both mentions of 3, while the /dev/fd form counts as well.
    EXPECT_EQ(named_descriptors({u"x/proc/self/fd/3"_s, u"/proc/self/fd/3/x"_s, u"/dev/fd/4"_s}),
              std::vector<int>{4});
    ::close(named);
    ::close(other);
}
#endif

TEST(RunCheckCall, WaitsAndChecksTheExitCode) {
    EXPECT_NO_THROW(run_check_call({child, u"exit:0"_s}));
    // A bad exit code and a program that cannot start throw the same type, so one handler covers
    // both.
    EXPECT_THROW(run_check_call({child, u"exit:1"_s}), ProcessError);
    EXPECT_THROW(run_check_call({u"korvel-no-such-program"_s}), ProcessError);
}

// Bytes arriving in chunks, and the lines a reader sees.
struct SplitCase {
    const char* what;
    // Each element is one feed() call, so the places where the bytes are cut are part of the case.
    std::vector<QByteArray> chunks;
    QStringList lines;
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.what; }
};

class LineSplitterTest : public testing::TestWithParam<SplitCase> {};

TEST_P(LineSplitterTest, Splits) {
    const SplitCase& c = GetParam();
    // One splitter serves all chunks, because a half line, a half character or a CR awaiting its
    // LF has to be remembered between feeds.
    LineSplitter splitter;
    QStringList lines;
    for (const QByteArray& chunk : c.chunks) {
        splitter.feed(chunk);
        while (auto line = splitter.next_line())
            lines << *line;
    }
    // finish() comes after the last chunk and hands out text that never got a line end, as "last"
    // without an added "\n".
    while (auto line = splitter.finish())
        lines << *line;
    EXPECT_EQ(lines, c.lines) << c.what;
}

// Every line end comes out as "\n". In "a\r\r\n" the first CR ends "a" and the second pairs with
// the LF, giving one empty line; in "a\r" then "\nb\n" the LF belongs to the earlier CR and adds
// none. Each invalid byte becomes one U+FFFD, but a character cut after two of its three bytes is
// joined again.
INSTANTIATE_TEST_SUITE_P(
    All, LineSplitterTest,
    testing::Values(
        SplitCase{"LF", {"a\nb\n"}, {u"a\n"_s, u"b\n"_s}},
        SplitCase{"CR LF", {"a\r\nb\r\n"}, {u"a\n"_s, u"b\n"_s}},
        SplitCase{"lone CR", {"frame=1\rframe=2\r"}, {u"frame=1\n"_s, u"frame=2\n"_s}},
        SplitCase{"CR LF split over two chunks", {"a\r", "\nb\n"}, {u"a\n"_s, u"b\n"_s}},
        SplitCase{"CR then CR LF", {"a\r\r\n"}, {u"a\n"_s, u"\n"_s}},
        SplitCase{"line in pieces", {"pro", "gress=con", "tinue\n"}, {u"progress=continue\n"_s}},
        SplitCase{"last line without end", {"a\nlast"}, {u"a\n"_s, u"last"_s}},
        SplitCase{"bad UTF-8", {"x\xff\xfey\n"}, {u"x\uFFFD\uFFFDy\n"_s}},
        SplitCase{"UTF-8 split inside a character", {"\xe4\xb8", "\xad\n"}, {u"中\n"_s}},
        SplitCase{"nothing", {""}, {}}));

TEST(RunPopen, DeliversALineAsSoonAsTheChildWroteIt) {
    // The output stops right after a CR, where an LF might still follow. The line must be handed
    // out at once, or the read would wait through the sleep.
    auto process = run_popen({child, u"out:"_s + hex("ready\r"), u"sleep:20000"_s});
    EXPECT_EQ(process->read_line(), std::optional<QString>(u"ready\n"_s));
    EXPECT_TRUE(process->running()); // the line came while the child was still writing
    process->terminate();
    process->wait();
}

TEST(RunPopen, MergesErrorsAndEndsWithTheExitCode) {
    auto process = run_popen({child, u"out:"_s + hex("a\r\n"), u"err:"_s + hex("b\n"),
                              u"out:"_s + hex("c"), u"exit:7"_s});
    QStringList lines;
    while (auto line = process->read_line())
        lines << *line;
    EXPECT_EQ(lines, (QStringList{u"a\n"_s, u"b\n"_s, u"c"_s}));
    // Unlike run_check_call, wait() returns a non-zero code and does not throw.
    EXPECT_EQ(process->wait(), 7);
}

// A child that writes nothing (ffmpeg on a stalled input) must not hold up a stop request; lines
// that are there still come first.
TEST(RunPopen, ReadingGivesUpOnASilentChildOnceAskedToStop) {
    auto process = run_popen({child, u"out:"_s + hex("first\n"), u"sleep:30000"_s});
    bool stopping = false;
    int asked = 0;
    const auto stop = [&] {
        ++asked;
        return stopping;
    };
    EXPECT_EQ(process->read_line(stop), std::optional<QString>(u"first\n"_s));
    stopping = true;
    // Here nullopt means the read gave up, not that the output ended, so a caller has to look at
    // running() to tell the two apart.
    EXPECT_EQ(process->read_line(stop), std::nullopt);
    EXPECT_GE(asked, 1);
    EXPECT_TRUE(process->running()); // given up on, not ended: the caller stops it
}

TEST(RunPopen, MissingProgramFailsAtStart) {
    EXPECT_THROW(run_popen({u"/no/such/ffmpeg"_s}), ProcessError);
}

#if !defined(Q_OS_WIN)
TEST(RunPopen, TerminateAsksTheChildToStop) {
    auto process = run_popen(
        {child, u"on-term:"_s + hex("stopping\n"), u"out:"_s + hex("go\n"), u"sleep:20000"_s});
    // Waiting for "go" makes sure the earlier on-term command has taken effect before the signal
    // is sent.
    ASSERT_EQ(process->read_line(), std::optional<QString>(u"go\n"_s));
    process->terminate();
    EXPECT_EQ(process->read_line(), std::optional<QString>(u"stopping\n"_s));
    EXPECT_EQ(process->read_line(), std::nullopt);
    EXPECT_EQ(process->wait(), 0);
}

TEST(RunPopen, DestroyingARunningChildLeavesNoZombie) {
    qint64 pid = 0;
    {
        auto process = run_popen({child, u"out:"_s + hex("go\n"), u"sleep:20000"_s});
        ASSERT_TRUE(process->read_line());
        pid = process->pid();
        // kill() with 0 or a negative number addresses process groups, so the check below needs a
        // positive id.
        ASSERT_GT(pid, 0);
    }
    errno = 0;
    // Signal 0 only asks whether the process exists. A zombie still exists and would give 0, so
    // ESRCH shows that the destructor both ended the child and collected it.
    EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), -1);
    EXPECT_EQ(errno, ESRCH);
}
#endif

} // namespace
