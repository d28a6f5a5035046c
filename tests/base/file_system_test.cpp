/*
 * Exercises path, environment and file helpers, partly with tables of invented values and partly
 * on real temporary folders. Executable lookup takes the platform, the search path and the
 * existence check as arguments, so its Windows rules run on any system without touching the disk.
 * The disk tests build a small tree, call one helper, then look at the tree again, because what
 * stayed untouched counts as much as the result. Steps that need a second user account stand at
 * the end of their tests and are skipped when there is none, after the other expectations have
 * already run.
 */
#include "base/file_system.h"
#include "base/held_folder.h"

#include "support/other_user.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// The order of the arguments decides, not that of the map: "A" is missing, so "B" gives "b", while
// "C" before "B" gives "c". The map answers a missing name with an empty string, which is what
// first_set takes for unset.
TEST(Environment, FirstSetVariableWins) {
    const QMap<QString, QString> env{{u"B"_s, u"b"_s}, {u"C"_s, u"c"_s}};
    const EnvLookup getenv = [&](const char* name) { return env.value(QString::fromLatin1(name)); };
    EXPECT_EQ(first_set(getenv, "A", "B"), u"b"_s);
    EXPECT_EQ(first_set(getenv, "C", "B"), u"c"_s);
    EXPECT_EQ(first_set(getenv, "A", "D"), QString());
    // This goes through the real environment with a non-ASCII value, so the decoding of its bytes
    // is tested along with the lookup.
    qputenv("KORVEL_TEST_VARIABLE", "值");
    EXPECT_EQ(system_environment()("KORVEL_TEST_VARIABLE"), u"值"_s);
}

// The command search of each system.
struct LookupCase {
    const char* what;
    Platform platform;
    // Written in the notation of the case's platform: entries are split at ':' for Other and at
    // ';' for Windows.
    QString path_value;
    // The files that exist in this case. They are compared as exact strings, so the lookup has to
    // build the very same separators and letter case.
    QSet<QString> executables;
    QString name;
    QString expected;
    // GoogleTest finds this friend by argument-dependent lookup and prints the label in failures
    // instead of the raw bytes of the struct.
    friend void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.what; }
};

class ExecutableLookupTest : public testing::TestWithParam<LookupCase> {};

// A candidate exists exactly when its text is in the case's set, so the test fixes both the order
// of the search and the spelling of the path that comes back.
TEST_P(ExecutableLookupTest, Finds) {
    const LookupCase& c = GetParam();
    ExecutableLookup lookup{c.platform, c.path_value, QString(),
                            [&](const QString& p) { return c.executables.contains(p); }};
    EXPECT_EQ(find_executable(lookup, c.name), c.expected) << c.what;
}

// In "later entry" the empty entry of "/a::/b/" must do no harm, and the trailing slash must not
// be doubled: the result is "/b/ffmpeg". In the last case a bare "C:\bin\ffmpeg" exists too but is
// passed over, since on Windows a name without an extension is only tried with one added. The
// added ".CMD" is in capitals, and the set matches it only in that form.
INSTANTIATE_TEST_SUITE_P(
    All, ExecutableLookupTest,
    testing::Values(
        LookupCase{"PATH order",
                   Platform::Other,
                   u"/a:/b"_s,
                   {u"/a/ffmpeg"_s, u"/b/ffmpeg"_s},
                   u"ffmpeg"_s,
                   u"/a/ffmpeg"_s},
        LookupCase{"later entry",
                   Platform::Other,
                   u"/a::/b/"_s,
                   {u"/b/ffmpeg"_s},
                   u"ffmpeg"_s,
                   u"/b/ffmpeg"_s},
        LookupCase{
            "not on PATH", Platform::Other, u"/a"_s, {u"/c/ffmpeg"_s}, u"ffmpeg"_s, QString()},
        LookupCase{
            "empty PATH", Platform::Other, QString(), {u"/a/ffmpeg"_s}, u"ffmpeg"_s, QString()},
        LookupCase{"Windows: current folder before PATH",
                   Platform::Windows,
                   u"C:\\bin"_s,
                   {u".\\ffmpeg.exe"_s, u"C:\\bin\\ffmpeg.exe"_s},
                   u"ffmpeg.exe"_s,
                   u".\\ffmpeg.exe"_s},
        LookupCase{"Windows: a name with an executable extension is tried as it is",
                   Platform::Windows,
                   u"C:\\bin;D:\\x\\"_s,
                   {u"D:\\x\\ffmpeg.exe"_s},
                   u"ffmpeg.exe"_s,
                   u"D:\\x\\ffmpeg.exe"_s},
        LookupCase{"Windows: a plain name is tried with each extension",
                   Platform::Windows,
                   u"C:\\bin"_s,
                   {u"C:\\bin\\ffmpeg.CMD"_s, u"C:\\bin\\ffmpeg"_s},
                   u"ffmpeg"_s,
                   u"C:\\bin\\ffmpeg.CMD"_s}));

struct PathCase {
    QString old_value;
    QString folder;
    QChar separator;
    QString expected;
    // Prints both inputs, since these cases carry no label of their own.
    friend void PrintTo(const PathCase& c, std::ostream* os) {
        *os << c.old_value.toStdString() << " + " << c.folder.toStdString();
    }
};

class PathPrefixTest : public testing::TestWithParam<PathCase> {};

TEST_P(PathPrefixTest, PutsTheFolderFirstOnce) {
    const PathCase& c = GetParam();
    EXPECT_EQ(path_with_folder_first(c.old_value, c.folder, c.separator), c.expected);
}

// The folder goes in front unless an entry already equals it character by character; an equal
// entry further back keeps its place. "/opt/ff/" with its slash and "c:\ff" in lower case count as
// different, so there the folder is added. An empty old value gives the folder alone: a separator
// left at the end would mean an empty entry, which Unix takes as the current folder.
INSTANTIATE_TEST_SUITE_P(
    All, PathPrefixTest,
    testing::Values(
        PathCase{u"/usr/bin:/bin"_s, u"/opt/ff"_s, u':', u"/opt/ff:/usr/bin:/bin"_s},
        PathCase{u"/usr/bin:/opt/ff"_s, u"/opt/ff"_s, u':', u"/usr/bin:/opt/ff"_s},
        PathCase{u"/usr/bin:/opt/ff/"_s, u"/opt/ff"_s, u':', u"/opt/ff:/usr/bin:/opt/ff/"_s},
        PathCase{QString(), u"/opt/ff"_s, u':', u"/opt/ff"_s},
        PathCase{u"C:\\Windows;c:\\ff"_s, u"C:\\ff"_s, u';', u"C:\\ff;C:\\Windows;c:\\ff"_s},
        PathCase{u"C:\\Windows;C:\\ff"_s, u"C:\\ff"_s, u';', u"C:\\Windows;C:\\ff"_s}));

TEST(PrependToPath, ChangesThisProcessPathForExistingFoldersOnly) {
    QTemporaryDir folder;
    qputenv("PATH", "/usr/bin:/bin");
    // Both refused inputs come first, while PATH still has its starting value, so one comparison
    // shows that neither changed it.
    prepend_to_path(folder.filePath(u"missing"_s));
    prepend_to_path(QString());
    EXPECT_EQ(qEnvironmentVariable("PATH"), u"/usr/bin:/bin"_s);
    prepend_to_path(folder.path());
    EXPECT_EQ(qEnvironmentVariable("PATH"), folder.path() + u":/usr/bin:/bin"_s);
    // The second call finds the folder in PATH already and must not add it twice.
    prepend_to_path(folder.path());
    EXPECT_EQ(qEnvironmentVariable("PATH"), folder.path() + u":/usr/bin:/bin"_s);
    // An unset PATH must give the folder alone, with no separator after it.
    qunsetenv("PATH");
    prepend_to_path(folder.path());
    EXPECT_EQ(qEnvironmentVariable("PATH"), folder.path());
}

TEST(SafeMkdir, CreatesTheWholeChainAndAcceptsAnExistingFolder) {
    QTemporaryDir root;
    // Four missing levels, with a blank and non-ASCII letters among them, so a helper that makes
    // only the last level would fail.
    const QString deep = root.filePath(u"a/b c/中文/d"_s);
    safe_mkdir(deep);
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_NO_THROW(safe_mkdir(deep));
}

TEST(SafeMkdir, FailsWhenAFileIsInTheWay) {
    QTemporaryDir root;
    // A regular file blocks the call in two ways: first as a parent of the wanted folder, then as
    // the wanted folder itself. Only a folder that exists is accepted, not just anything of that
    // name.
    test::write_file(root.filePath(u"taken"_s), "x");
    try {
        safe_mkdir(root.filePath(u"taken/sub"_s));
        // FAIL returns from the test and throws nothing, so the catch below cannot swallow it.
        FAIL() << "expected a failure";
    } catch (const FileError& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr("taken"));
    }
    EXPECT_THROW(safe_mkdir(root.filePath(u"taken"_s)), FileError);
}

TEST(ReplaceFile, MovesOverAnOlderFileAndReportsAFailure) {
    QTemporaryDir root;
    const QString finished = root.filePath(u"new 文件.part"_s);
    const QString target = root.filePath(u"out 文件.mp4"_s);
    test::write_file(finished, "new");
    test::write_file(target, "old");
    // The result is the error text, so an empty string means success.
    EXPECT_EQ(replace_file(finished, target), QString());
    EXPECT_EQ(test::read_file(target), QByteArray("new"));
    EXPECT_FALSE(QFileInfo::exists(finished));
    EXPECT_FALSE(replace_file(finished, target).isEmpty()); // nothing left to move
    // A failed replacement must not cost the user the older file: the target keeps its content.
    EXPECT_EQ(test::read_file(target), QByteArray("new"));
}

// Of two writers of one name only the first wins; the second file stays where it was, so that
// nothing is lost unseen. A link to nothing takes the name too.
TEST(MoveFileNoReplace, TakesAFreeNameOnlyAndLeavesATakenOne) {
    QTemporaryDir root;
    const QString first = root.filePath(u"first.part"_s);
    const QString second = root.filePath(u"second.part"_s);
    const QString target = root.filePath(u"out 文件.mp4"_s);
    test::write_file(first, "first");
    test::write_file(second, "second");
    // A default MoveResult stands for success; a taken name and any other failure have results of
    // their own, so a caller can tell them apart.
    EXPECT_EQ(move_file_no_replace(first, target), MoveResult{});
    EXPECT_EQ(move_file_no_replace(second, target), MoveResult::target_taken());
    EXPECT_EQ(test::read_file(target), QByteArray("first"));
    EXPECT_EQ(test::read_file(second), QByteArray("second"));
    EXPECT_FALSE(QFileInfo::exists(first));

    // QFileInfo::exists follows links and would call this name free, so the move has to look at
    // the name itself.
    const QString dangling = root.filePath(u"dangling.mp4"_s);
    ASSERT_TRUE(QFile::link(root.filePath(u"nowhere"_s), dangling));
    EXPECT_EQ(move_file_no_replace(second, dangling), MoveResult::target_taken());
    EXPECT_TRUE(QFileInfo::exists(second));
    // A missing source is neither success nor a taken name: the code is Failed, and the reason
    // must have text in it.
    const MoveResult gone = move_file_no_replace(root.filePath(u"gone"_s), root.filePath(u"x"_s));
    EXPECT_EQ(gone.code, MoveResult::Code::Failed);
    EXPECT_FALSE(gone.reason.isEmpty());
}

TEST(PrivateTempFolder, IsItsOwnPrivateFolderAndGoesWithEverythingInIt) {
    QString kept;
    {
        PrivateTempFolder one;
        PrivateTempFolder two;
        // Copied out of the block, because the folder is looked for again after its object is
        // gone.
        kept = one.path();
        EXPECT_NE(one.path(), two.path());
        const QFileInfo info(one.path());
        EXPECT_TRUE(info.isDir());
        // With no parent given, the folder lies directly in the system's temporary folder. Both
        // paths are cleaned so that a trailing slash makes no difference.
        EXPECT_EQ(QDir::cleanPath(info.absolutePath()), QDir::cleanPath(QDir::tempPath()));
#ifndef Q_OS_WIN
        // Masks out all but the group and other bits and expects none of them to be set: the
        // folder is open to its owner only.
        EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                        QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
                  QFile::Permissions());
#endif
        // A file one level down makes the destructor remove a whole tree; removing just an empty
        // folder would not be enough.
        test::write_file(QDir(one.path()).filePath(u"sub/TS_001.ass"_s), "x");
    }
    EXPECT_FALSE(QFileInfo::exists(kept));
}

#ifndef Q_OS_WIN
// A process killed outright cannot remove its temporary folder: the next one to make a temporary
// folder beside it does, while the folders of live processes and fresh unmarked ones stay.
TEST(PrivateTempFolder, TheNextProcessRemovesWhatAKilledOneLeft) {
    const QTemporaryDir parent;
    const QDir at(parent.path());
    // The child leaves through _exit, which runs no destructors. Its own work folder therefore
    // stays behind, and the copy of `parent` it got by fork does not delete the shared parent
    // folder.
    if (const pid_t child = fork(); child == 0) {
        const auto* left = new PrivateTempFolder(parent.path()); // never destroyed
        test::write_file(QDir(left->path()).filePath(u"names/clip.mp4"_s), "x");
        _exit(0);
    } else {
        int status = 0;
        // The child has to be over before the listing; until then its folder may be missing or
        // still belong to a live process.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Exactly one folder here proves that the child really left something, so its absence later is
    // the work of the cleanup.
    const QStringList killed = at.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(killed.size(), 1);
    // Folders of an older version carry no mark: only their age tells.
    at.mkpath(u"korvel-OLD123/sub"_s);
    // Just made and without a mark, so it may belong to a process that is only starting: it has to
    // survive.
    at.mkpath(u"korvel-NEW456"_s);
    // The access and the modification time, both 172800 seconds back. They are set after `sub` was
    // made, because creating an entry in a folder renews its modification time.
    const timeval two_days_ago[2] = {{::time(nullptr) - 2 * 86400, 0},
                                     {::time(nullptr) - 2 * 86400, 0}};
    ASSERT_EQ(
        ::utimes(QFile::encodeName(at.filePath(u"korvel-OLD123"_s)).constData(), two_days_ago), 0);

    // Making this folder is what sets off the cleanup: the killed child's folder and the
    // two-day-old one go, the fresh one stays.
    const PrivateTempFolder live(parent.path());
    QStringList expected{u"korvel-NEW456"_s, QFileInfo(live.path()).fileName()};
    expected.sort();
    // Files and hidden entries are listed too, so anything left lying beside the folders would
    // show.
    QStringList left = at.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, expected);
    // Called directly this time, by the very process that owns `live`, which must not take its own
    // folder for an abandoned one.
    remove_abandoned_work_folders(*HeldFolder::open(parent.path()), u"korvel-"_s);
    EXPECT_TRUE(QFileInfo(live.path()).isDir()) << "a live process's folder stays";
}
#endif

// The folders below an output folder that mirror the sources' are made where missing, never
// entered through a link, never outside the folder, and not taken from another user unasked.
TEST(HeldFolder, SubfoldersAreMadeButNeverALinkNorAnotherUsers) {
    const QTemporaryDir dir;
    const QDir at(dir.path());
    at.mkpath(u"out"_s);
    at.mkpath(u"elsewhere"_s);
    const std::shared_ptr<const HeldFolder> out = HeldFolder::open(at.filePath(u"out"_s));
    EXPECT_TRUE(out->subfolder(u"2024/05"_s)->path().endsWith(u"/out/2024/05"_s));
    EXPECT_TRUE(QFileInfo(at.filePath(u"out/2024/05"_s)).isDir());
    ASSERT_TRUE(QFile::link(at.filePath(u"elsewhere"_s), at.filePath(u"out/linked"_s)));
    // Two ways out of the folder: through a link inside it and through "..". Both must throw.
    for (const QString& relative : {u"linked/a"_s, u"../elsewhere"_s})
        EXPECT_THROW(out->subfolder(relative), FileError) << relative.toStdString();
    // A refused call must leave no trace either: nothing new beside `out`, and no `a` made behind
    // the link.
    EXPECT_EQ(at.entryList({u"*"_s}, QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{u"elsewhere"_s, u"out"_s}));
    EXPECT_TRUE(QDir(at.filePath(u"elsewhere"_s)).isEmpty());

    QString why;
    const std::optional<test::OtherUser> peer = test::other_user(why);
    if (!peer)
        GTEST_SKIP() << why.toStdString();
    test::share_folder(at.filePath(u"out"_s), dir.path());
    const QByteArray hers = QFile::encodeName(at.filePath(u"out/hers"_s));
    // This has to succeed first. If `hers` were missing, subfolder would simply make it, and the
    // refusal expected next would not come.
    ASSERT_EQ(test::run_as(*peer, [&] { return ::mkdir(hers.constData(), 0777); }), 0);
    EXPECT_THROW(out->subfolder(u"hers"_s), FileError);
    // The second argument is the caller's consent to use a folder that belongs to someone else.
    EXPECT_NO_THROW(out->subfolder(u"hers"_s, true));
}

// Files read whole: regular files only, within their limit, without waiting on a FIFO.
class BoundedRead : public testing::Test {
protected:
    QString at(const QString& name) const { return dir.filePath(name); }
    // The error text of reading the path with a limit of `max_bytes`; "" when it was read.
    static QString failure(const QString& path, qint64 max_bytes) {
        // Only FileReadError becomes text; an exception of another type goes on and fails the
        // test.
        try {
            read_bounded_file(path, {u"预设文件", max_bytes});
            return {};
        } catch (const FileReadError& e) {
            return QString::fromUtf8(e.what());
        }
    }
    // GoogleTest builds a new fixture for each test, so each starts with an empty folder, which is
    // removed with the fixture.
    QTemporaryDir dir;
};

TEST_F(BoundedRead, ReadsARegularFileUpToItsLimitAndFollowsLinks) {
    test::write_file(at(u"a.json"_s), "{}\n");
    ASSERT_TRUE(QFile::link(at(u"a.json"_s), at(u"link.json"_s)));
    // The file has 3 bytes and the limit is 3, so the limit itself is still allowed.
    EXPECT_EQ(read_bounded_file(at(u"link.json"_s), {u"预设文件", 3}), QByteArray("{}\n"));
}

#ifndef Q_OS_WIN
TEST_F(BoundedRead, RefusesWhatIsNoRegularFileOrTooLargeNamingFileAndLimit) {
    // This device never ends and reports no useful size, so it must be refused by its type before
    // any reading.
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, at(u"zero.json"_s)));
    // A plain open of a FIFO for reading waits for a writer, and none ever comes here: the wrong
    // way of opening would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(at(u"fifo.json"_s)).constData(), 0600), 0);
    // One byte over the limit used below, the smallest size that must be refused.
    test::write_file(at(u"big.json"_s), QByteArray(2 * MEBIBYTE + 1, ' '));
    ASSERT_TRUE(QFile::link(at(u"nowhere"_s), at(u"dangling.json"_s)));
    const struct {
        QString name;
        QString reason;
    } cases[] = {
        {u"zero.json"_s, u"不是普通文件"_s},
        {u"fifo.json"_s, u"不是普通文件"_s}, // returns at once: no writer is waited for
        {u"big.json"_s, u"文件超过 2 MB 的大小上限"_s},
        {u"dangling.json"_s, u"No such file or directory"_s},
        {QString(), u"不是普通文件"_s}, // the folder itself
    };
    for (const auto& c : cases) {
        const QString path = c.name.isEmpty() ? dir.path() : at(c.name);
        // The whole message is compared: the kind of file given in the limit, the path in native
        // notation, and the reason.
        EXPECT_EQ(failure(path, 2 * MEBIBYTE),
                  u"无法读取预设文件 %1：%2"_s.arg(QDir::toNativeSeparators(path), c.reason));
    }
    // The size is already checked on opening, by the same inclusive rule: the file is one byte too
    // large for the first limit and exactly fits the second.
    EXPECT_THROW(open_bounded_file(at(u"big.json"_s), {u"字体文件", 2 * MEBIBYTE}), FileReadError);
    EXPECT_NO_THROW(open_bounded_file(at(u"big.json"_s), {u"字体文件", 2 * MEBIBYTE + 1}));
}
#endif

#ifndef Q_OS_WIN
// In a folder others may write to, a file is read as one's own only under its own name and when
// it is one's own.
TEST_F(BoundedRead, AnOwnFileIsNoLinkAndBelongsToThisUserOrRoot) {
    test::write_file(at(u"a.json"_s), "{}");
    ASSERT_TRUE(QFile::link(at(u"a.json"_s), at(u"link.json"_s)));
    const ReadLimit limit{u"分片报告", MEBIBYTE};
    EXPECT_EQ(read_bounded_file(at(u"a.json"_s), limit, FileOwner::ThisUserOrRoot),
              QByteArray("{}"));
    try {
        // Link and target both belong to this user, so it is the link alone that is refused. The
        // same kind of link is followed when no owner is asked for.
        read_bounded_file(at(u"link.json"_s), limit, FileOwner::ThisUserOrRoot);
        FAIL() << "read through the link";
    } catch (const FileReadError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  u"无法读取分片报告 %1：是符号链接，不予读取"_s.arg(at(u"link.json"_s)));
    }

    QString why;
    const std::optional<test::OtherUser> peer = test::other_user(why);
    if (!peer)
        GTEST_SKIP() << why.toStdString();
    test::share_folder(at(u"shared"_s), dir.path());
    const QByteArray planted = QFile::encodeName(at(u"shared/planted.json"_s));
    ASSERT_EQ(test::run_as(*peer,
                           [&] {
                               // O_EXCL makes sure that the other user creates the file and so
                               // owns it. The result is 0 only when opening, writing both bytes
                               // and closing all worked.
                               const int fd =
                                   ::open(planted.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                               return fd >= 0 && ::write(fd, "{}", 2) == 2 && ::close(fd) == 0 ? 0
                                                                                               : 1;
                           }),
              0);
    // Reading it without an owner check works, which shows that the refusal below comes from the
    // owner and not from missing permissions.
    EXPECT_EQ(read_bounded_file(QFile::decodeName(planted), limit), QByteArray("{}"));
    try {
        read_bounded_file(QFile::decodeName(planted), limit, FileOwner::ThisUserOrRoot);
        FAIL() << "another user's file was taken as one's own";
    } catch (const FileReadError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  u"无法读取分片报告 %1：属于另一个用户（uid %2），不予采信"_s
                      .arg(QFile::decodeName(planted))
                      .arg(peer->uid));
    }
}
#endif

// A unit is used only when it divides the number evenly: 65536 is 64 times 1024, but 1000 is no
// multiple of 1024 and stays in bytes.
TEST(SizeLimitText, GivesTheLargestWholeUnit) {
    EXPECT_EQ(size_limit_text(256 * MEBIBYTE), u"256 MB"_s);
    EXPECT_EQ(size_limit_text(64 * 1024), u"64 KB"_s);
    EXPECT_EQ(size_limit_text(1000), u"1000 字节"_s);
}

} // namespace
