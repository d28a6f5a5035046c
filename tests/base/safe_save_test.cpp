/*
 * Checks that a save puts a whole new file in place of the old one or changes nothing. The content
 * first goes to a temporary file in the target's folder, which is then renamed; the result is the
 * error text, empty on success. The simpler tests compare content, permissions and the folder's
 * entries before and after. The Linux tests stop a child process in the middle of a save, change
 * the folder under it, let it go on, and look where the file ended up.
 */
#include "base/safe_save.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#ifndef Q_OS_WIN
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <csignal>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#endif

#include <functional>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

class SafeSave : public testing::Test {
protected:
    QString at(const QString& name) const { return dir.filePath(name); }
    // Hidden is needed because the temporary files of a save begin with a dot, and System because
    // Qt lists links to nothing only with it. Without them a leftover could go unseen.
    QStringList entries(const QString& folder) const {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot);
    }
    QTemporaryDir dir;
};

TEST_F(SafeSave, ReplacesTheWholeFileAndLeavesNothingElse) {
    // Far longer than the new content, so writing over it in place without cutting it would leave
    // a tail of 'x'.
    test::write_file(at(u"a.json"_s), QByteArray(5000, 'x'));
    EXPECT_EQ(save_file_whole(at(u"a.json"_s), "new", SaveAccess::Private), QString());
    EXPECT_EQ(test::read_file(at(u"a.json"_s)), QByteArray("new"));
    // Empty content is a valid save and must leave an empty file; the listing below shows that the
    // file is there.
    EXPECT_EQ(save_file_whole(at(u"b.json"_s), "", SaveAccess::Shared), QString());
    EXPECT_EQ(test::read_file(at(u"b.json"_s)), QByteArray());
    EXPECT_EQ(entries(dir.path()), (QStringList{u"a.json"_s, u"b.json"_s}));
}

#ifndef Q_OS_WIN
// Uses lstat, so a link would be described itself and not what it leads to. The mask drops the
// file type and keeps the permission bits.
mode_t mode_of(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_mode & 07777;
}

TEST_F(SafeSave, PrivateFilesAreTheUsersAloneAndNarrowerPermissionsStay) {
    // The mask can only be read by setting it, so the second call puts the old one back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const struct {
        const char* label;
        SaveAccess access;
        int old_mode; // -1: no file of the name yet
        mode_t expected;
    } cases[] = {
        {"private_new", SaveAccess::Private, -1, 0600 & ~mask},
        {"private_over_open", SaveAccess::Private, 0666, 0600 & ~mask},
        {"private_over_narrow", SaveAccess::Private, 0400, 0400 & ~mask},
        {"shared_new", SaveAccess::Shared, -1, 0666 & ~mask},
        {"shared_over_narrow", SaveAccess::Shared, 0640, 0640 & ~mask},
    };
    for (const auto& c : cases) {
        const QString path = at(QString::fromLatin1(c.label));
        if (c.old_mode >= 0) {
            test::write_file(path, "old");
            // Set by chmod, because the umask does not narrow it as it would on creation. A file
            // of 0400 can still be replaced: a rename needs write permission on the folder, not on
            // the file.
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.old_mode)), 0);
        }
        EXPECT_EQ(save_file_whole(path, "new", c.access), QString()) << c.label;
        EXPECT_EQ(mode_of(path), c.expected) << c.label;
        EXPECT_EQ(test::read_file(path), QByteArray("new")) << c.label;
    }
}

// A link at the name is refused, whether it leads to a file, to nowhere or to a folder; what it
// leads to stays as it was, and so does the link.
TEST_F(SafeSave, RefusesALinkOrAFolderAtTheNameAndLeavesNothingBehind) {
    test::write_file(at(u"victim"_s), "the victim's own");
    ASSERT_TRUE(QDir().mkpath(at(u"folder"_s)));
    ASSERT_TRUE(QFile::link(at(u"victim"_s), at(u"to victim.json"_s)));
    ASSERT_TRUE(QFile::link(at(u"missing"_s), at(u"to nowhere.json"_s)));
    ASSERT_TRUE(QFile::link(at(u"folder"_s), at(u"to folder.json"_s)));
    // Compared with the listing at the end, so a temporary file left by any of the refused saves
    // would be found.
    const QStringList before = entries(dir.path());
    const struct {
        QString name;
        QString reason;
    } cases[] = {
        {u"to victim.json"_s, QString::fromUtf16(SAVE_THROUGH_LINK)},
        {u"to nowhere.json"_s, QString::fromUtf16(SAVE_THROUGH_LINK)},
        {u"to folder.json"_s, QString::fromUtf16(SAVE_THROUGH_LINK)},
        {u"folder"_s, u"该路径不是普通文件"_s},
        {u"no folder/a.json"_s, u"No such file or directory"_s},
    };
    for (const auto& c : cases)
        for (const SaveAccess access : {SaveAccess::Private, SaveAccess::Shared})
            EXPECT_EQ(save_file_whole(at(c.name), "planted?", access), c.reason)
                << c.name.toStdString();
    EXPECT_EQ(test::read_file(at(u"victim"_s)), QByteArray("the victim's own"));
    EXPECT_FALSE(QFileInfo::exists(at(u"missing"_s)));
    EXPECT_EQ(entries(at(u"folder"_s)), QStringList());
    EXPECT_TRUE(QFileInfo(at(u"to victim.json"_s)).isSymLink());
    EXPECT_EQ(entries(dir.path()), before);
}
#endif

#ifdef Q_OS_LINUX
// A save midway: a child process saves a large file, and is stopped the moment its temporary file
// appears in the folder, while `act` runs (as another user who watches a shared folder would).
// Gives the child's exit code, -1 when the save could not be caught midway.
int save_stopped_midway(const QString& path, const std::function<void()>& act) {
    // The watch has to stand before the child starts, or the creation of the temporary file could
    // be missed. IN_CLOEXEC keeps the descriptor out of the child.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    EXPECT_GE(::inotify_add_watch(watch, QFile::encodeName(QFileInfo(path).path()).constData(),
                                  IN_CREATE),
              0);
    // These three arrays own the text that argv points into, so they must live until the child has
    // been started.
    const QByteArray program = KORVEL_SAVE_CHILD_PATH;
    const QByteArray target = QFile::encodeName(path);
    // Large enough for the writing to take a while, which gives time to stop the child before it
    // renames the file.
    const QByteArray size = QByteArray::number(64 * 1024 * 1024);
    char* const argv[] = {const_cast<char*>(program.constData()),
                          const_cast<char*>(target.constData()),
                          const_cast<char*>(size.constData()), nullptr};
    pid_t child = -1;
    EXPECT_EQ(::posix_spawn(&child, program.constData(), nullptr, nullptr, argv, environ), 0);
    bool caught = false;
    for (bool seen = false; !seen;) {
        pollfd ready{watch, POLLIN, 0};
        // After ten seconds without an event the wait is given up; `caught` is still false, so the
        // result is -1.
        if (::poll(&ready, 1, 10000) <= 0)
            break;
        // The events are read in place as structs, so the buffer needs their alignment.
        alignas(inotify_event) char buffer[4096];
        const ssize_t length = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < length && !seen;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events differ in length: a fixed head, then `len` bytes of name with padding. One
            // read can bring several, so the step must count both parts.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len == 0 || !QByteArray(event->name).startsWith(".korvel-save-"))
                continue;
            seen = true;
            int status = 0;
            ::kill(child, SIGSTOP);
            ::waitpid(child, &status, WUNTRACED);
            // Still under its temporary name: the save has not renamed it yet.
            const QByteArray temporary =
                QFile::encodeName(QFileInfo(path).path()) + '/' + QByteArray(event->name);
            struct stat info {};
            // The child may have finished the rename before the signal reached it. Then the
            // temporary name is gone, `act` is not run, and the caller gets -1 instead of a result
            // that proves nothing. The child is continued in either case, or the last wait would
            // never end.
            caught = ::lstat(temporary.constData(), &info) == 0;
            if (caught)
                act();
            ::kill(child, SIGCONT);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(watch);
    // A child ended by a signal has no exit code and counts as -1 too.
    return caught && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SafeSave, ALinkPlantedAtTheNameWhileTheFileIsWrittenIsReplacedNotFollowed) {
    test::write_file(at(u"victim"_s), "the victim's own");
    const QString target = at(u"state.json"_s);
    // The link appears after the save has begun, so a check made only at the start cannot see it.
    // The rename has to replace the link itself, which leaves `victim` as it was and a regular
    // file at the name.
    ASSERT_EQ(
        save_stopped_midway(target, [&] { ASSERT_TRUE(QFile::link(at(u"victim"_s), target)); }), 0);
    EXPECT_EQ(test::read_file(at(u"victim"_s)), QByteArray("the victim's own"));
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(QFileInfo(target).size(), 64 * 1024 * 1024);
    EXPECT_EQ(entries(dir.path()), (QStringList{u"state.json"_s, u"victim"_s}));
}

TEST_F(SafeSave, AFolderSwappedForALinkWhileTheFileIsWrittenIsNotWrittenThrough) {
    const QString folder = at(u"shared"_s);
    const QString elsewhere = at(u"elsewhere"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The folder moves away with the temporary file in it, and its old path now leads to
    // `elsewhere`. The save must finish in the folder it began in, so the report turns up under
    // `moved`; going by the path again would lead through the link.
    ASSERT_EQ(save_stopped_midway(folder + u"/report.json"_s,
                                  [&] {
                                      ASSERT_TRUE(QDir().rename(folder, at(u"moved"_s)));
                                      ASSERT_TRUE(QFile::link(elsewhere, folder));
                                  }),
              0);
    EXPECT_EQ(entries(elsewhere), QStringList());
    EXPECT_EQ(entries(at(u"moved"_s)), QStringList{u"report.json"_s});
    EXPECT_EQ(QFileInfo(at(u"moved/report.json"_s)).size(), 64 * 1024 * 1024);
}
#endif

} // namespace
