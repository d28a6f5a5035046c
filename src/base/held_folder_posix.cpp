/*
 * Keeps folders open by descriptor, so that files are made, moved and removed in the very folder
 * that was checked, even if its path is renamed or replaced meanwhile. A held folder opened by
 * path leads to subfolders that are held folders of their own. A work folder made inside one keeps
 * a locked mark file while it lives; files are created in it and moved out when finished, and its
 * destructor deletes what remains. A sweep of the same parent tries that lock to tell a living
 * owner's folder from an abandoned one.
 */
#include "base/held_folder.h"

#include "base/file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

constexpr char OWNER_MARK[] = ".owner";
constexpr char NEW_OWNER_MARK[] = ".owner-new";
constexpr int NAME_TRIES = 100;
// An unmarked work folder of an older version counts as abandoned when untouched this long.
constexpr std::time_t UNMARKED_AGE_S = 24 * 60 * 60;

QString errno_text(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void fail(const QString& text) {
    throw FileError(text.toStdString());
}

QByteArray native(const QString& name) {
    return QFile::encodeName(name);
}

bool is_own(const struct stat& status) {
    return status.st_uid == ::geteuid();
}

// Root can read and change a folder whoever owns it, so one that belongs to root counts like the
// user's own.
bool counts_as_users(const struct stat& status) {
    return is_own(status) || status.st_uid == 0;
}

QString user_name(uid_t uid) {
    // The entry lies in storage that a later getpwuid() call may overwrite, so the name is copied
    // out at once. A uid without an entry, say 1234, is shown as "UID 1234".
    if (const passwd* entry = ::getpwuid(uid))
        return QString::fromLocal8Bit(entry->pw_name);
    return u"UID %1"_s.arg(uid);
}

QString owner_hazard(const struct stat& status) {
    return u"它属于另一个用户（%1），写入其中的文件可能被其读取、移走或替换"_s.arg(
        user_name(status.st_uid));
}

// Opens `name` in the folder `at` as a folder, never through a link.
int open_folder_at(int at, const QByteArray& name) {
    // For a link the call fails with ELOOP or ENOTDIR, depending on the system; subfolder() tests
    // for both.
    return ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The names in an open folder (without . and ..).
QList<QByteArray> entries_of(int fd) {
    QList<QByteArray> names;
    // closedir() also closes the descriptor under it, so it gets a duplicate and the caller's `fd`
    // stays open. The duplicate shares its read position with `fd`, hence the rewinddir() below:
    // without it a second listing would start at the end and find nothing.
    const int own = ::dup(fd);
    if (own < 0)
        return names;
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    return names;
}

// Removes everything in the open folder, folders in it too, never following a link.
void empty_folder(int fd) {
    for (const QByteArray& name : entries_of(fd)) {
        // Without AT_REMOVEDIR a folder is refused, with EISDIR on Linux and EPERM on other
        // systems. Those two errors lead on to the recursion; another failure leaves the entry
        // where it is.
        if (::unlinkat(fd, name.constData(), 0) == 0 || (errno != EISDIR && errno != EPERM))
            continue;
        const int inner = open_folder_at(fd, name);
        if (inner < 0)
            continue;
        empty_folder(inner);
        ::close(inner);
        ::unlinkat(fd, name.constData(), AT_REMOVEDIR);
    }
}

// Empties the folder open as `fd` and removes it as `name` of `parent` if that still is the same
// folder: another user may have moved it and put something else under its name.
void remove_folder_named(int parent, const QByteArray& name, int fd) {
    // Emptying goes through the descriptor and so reaches the held folder wherever it was moved;
    // only the final removal depends on the name.
    empty_folder(fd);
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 &&
        ::fstatat(parent, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_file(held, named))
        ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
}

QString descriptor_path(int fd) {
#ifdef Q_OS_LINUX
    // Leads to the open file itself rather than to its name, e.g. /proc/self/fd/7 for descriptor
    // 7, and works only while that descriptor is open.
    return u"/proc/self/fd/%1"_s.arg(fd);
#else
    return u"/dev/fd/%1"_s.arg(fd);
#endif
}

} // namespace

HeldFolder::HeldFolder(QString path, int fd) : path_(std::move(path)), fd_(fd) {}

HeldFolder::~HeldFolder() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::shared_ptr<const HeldFolder> HeldFolder::open(const QString& path, bool accept_shared) {
    const QString shown = QDir::toNativeSeparators(path);
    // O_NOFOLLOW covers just the last part of the path; links in the folders above it are still
    // followed.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (accept_shared ? 0 : O_NOFOLLOW);
    const int fd = ::open(native(path).constData(), flags);
    if (fd < 0) {
        // Kept before shared_folder_hazard() runs, whose own system calls may overwrite errno.
        const int error = errno;
        if (!accept_shared)
            if (const QString hazard = shared_folder_hazard(path); !hazard.isEmpty())
                fail(u"无法使用文件夹 %1：%2"_s.arg(shown, hazard));
        fail(u"无法打开文件夹 %1：%2"_s.arg(shown, errno_text(error)));
    }
    // Checked on the folder as opened: it cannot change between the check and the use.
    struct stat status {};
    if (!accept_shared && ::fstat(fd, &status) == 0 && !counts_as_users(status)) {
        ::close(fd);
        fail(u"无法使用文件夹 %1：%2"_s.arg(shown, owner_hazard(status)));
    }
    return std::shared_ptr<const HeldFolder>(new HeldFolder(shown, fd));
}

std::shared_ptr<const HeldFolder> HeldFolder::subfolder(const QString& relative,
                                                        bool accept_shared) const {
    // Empty parts drop out, so "/a//b" means a/b below this folder and not an absolute path.
    const QStringList parts = QDir::fromNativeSeparators(relative).split(u'/', Qt::SkipEmptyParts);
    // `at` is where the next part is looked up, at first fd_ itself; `opened` is the last
    // descriptor made here, closed once the next open has been tried. Keeping them apart leaves
    // fd_ open for this object. For "a/b", a is opened in fd_, b in a, then a is closed and b is
    // returned.
    int at = fd_;
    QString shown = path_;
    int opened = -1;
    for (const QString& part : parts) {
        if (part == u"."_s)
            continue;
        shown = QDir::toNativeSeparators(shown + u'/' + part);
        const QByteArray name = native(part);
        // Refused wherever it stands, even in "a/..", which would end inside again.
        if (part == u".."_s)
            fail(u"无法创建文件夹 %1：路径越出了输出文件夹"_s.arg(shown));
        // An existing entry of that name is accepted here; the open that follows decides whether
        // it is a real folder. `accept_shared` lifts just the owner check below, not the refusal
        // of links.
        if (::mkdirat(at, name.constData(), 0777) != 0 && errno != EEXIST)
            fail(u"无法创建文件夹 %1：%2"_s.arg(shown, errno_text(errno)));
        const int next = open_folder_at(at, name);
        const int error = errno;
        if (opened >= 0)
            ::close(opened);
        if (next < 0)
            fail(error == ELOOP || error == ENOTDIR
                     ? u"无法使用文件夹 %1：它不是文件夹，或是一个链接"_s.arg(shown)
                     : u"无法打开文件夹 %1：%2"_s.arg(shown, errno_text(error)));
        struct stat status {};
        if (!accept_shared && ::fstat(next, &status) == 0 && !counts_as_users(status)) {
            ::close(next);
            fail(u"无法使用文件夹 %1：%2"_s.arg(shown, owner_hazard(status)));
        }
        at = opened = next;
    }
    // With no part to descend into, the result is this folder again. It needs a descriptor of its
    // own, since both objects close theirs.
    if (opened < 0) {
        opened = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (opened < 0)
            fail(u"无法打开文件夹 %1：%2"_s.arg(shown, errno_text(errno)));
    }
    return std::shared_ptr<const HeldFolder>(new HeldFolder(shown, opened));
}

// An empty text means that no hazard was found, also when the path cannot be examined; open() then
// reports its own error.
QString shared_folder_hazard(const QString& path) {
    struct stat status {};
    if (::lstat(native(path).constData(), &status) != 0)
        return {};
    if (S_ISLNK(status.st_mode))
        return u"它是一个指向其他位置的链接（%1），写入的文件会落到别处"_s.arg(
            QDir::toNativeSeparators(QFileInfo(path).symLinkTarget()));
    if (S_ISDIR(status.st_mode) && !counts_as_users(status))
        return owner_hazard(status);
    return {};
}

struct WorkFolder::WindowsLock {};

WorkFolder::WorkFolder(std::shared_ptr<const HeldFolder> parent, const QString& prefix)
    : parent_(std::move(parent)) {
    const int at = parent_->descriptor();
    for (int i = 0; i < NAME_TRIES && fd_ < 0; ++i) {
        const QString name = new_work_folder_name(prefix);
        if (::mkdirat(at, native(name).constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            fail(u"无法在文件夹 %1 中创建临时文件夹：%2"_s.arg(parent_->path(), errno_text(errno)));
        }
        name_ = name;
        fd_ = open_folder_at(at, native(name));
    }
    if (fd_ < 0)
        fail(u"无法在文件夹 %1 中创建临时文件夹"_s.arg(parent_->path()));
    // A folder made above passes: it is the user's own, and 0700 & 077 is 0. One with mode 0750
    // leaves 050 and is refused.
    struct stat status {};
    // Between the making and the opening another user may have put something in its place.
    if (::fstat(fd_, &status) != 0 || !is_own(status) || (status.st_mode & 077) != 0) {
        ::close(fd_);
        fd_ = -1;
        fail(u"文件夹 %1 中的临时文件夹被替换了，未使用"_s.arg(parent_->path()));
    }
    // The mark takes its name only once it is locked: a sweep never finds it free while we live.
    lock_fd_ =
        ::openat(fd_, NEW_OWNER_MARK, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock_fd_ < 0 || ::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0 ||
        ::renameat(fd_, NEW_OWNER_MARK, fd_, OWNER_MARK) != 0) {
        // Read before the cleanup, whose calls may overwrite errno.
        const QString reason = errno_text(errno);
        remove_folder_named(at, native(name_), fd_);
        ::close(fd_);
        fd_ = -1;
        fail(u"无法在文件夹 %1 中创建临时文件夹：%2"_s.arg(parent_->path(), reason));
    }
}

WorkFolder::~WorkFolder() {
    for (const auto& [name, fd] : files_)
        ::close(fd);
    if (fd_ >= 0) {
        remove_folder_named(parent_->descriptor(), native(name_), fd_);
        ::close(fd_);
    }
    // Given up last: until its mark is deleted a sweep finds the folder locked, and after that too
    // recently changed to remove.
    if (lock_fd_ >= 0)
        ::close(lock_fd_);
}

QString WorkFolder::path() const {
    return QDir::toNativeSeparators(parent_->path() + u'/' + name_);
}

QString WorkFolder::create_file(const QString& name) {
    // Nobody else can reach the folder, so the file may take the usual mode for an output.
    const int fd = ::openat(fd_, native(name).constData(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        fail(u"无法创建临时文件 %1：%2"_s.arg(QDir::toNativeSeparators(path() + u'/' + name),
                                              errno_text(errno)));
    // Stays open until destruction, also after move_out(), because the returned path works through
    // it.
    files_[name] = fd;
    return descriptor_path(fd);
}

MoveResult WorkFolder::move_out(const QString& name, const HeldFolder& folder,
                                const QString& target, bool replace) const {
    const QByteArray from = native(name);
    const QByteArray to = native(target);
    const int to_fd = folder.descriptor();
    // renameat() replaces an existing target in one step. It cannot cross file systems; that
    // failure, like others, comes back as the reason and is not thrown.
    if (replace)
        return MoveResult::from_reason(::renameat(fd_, from.constData(), to_fd, to.constData()) == 0
                                           ? QString()
                                           : errno_text(errno));
    return move_no_replace_at(fd_, from, to_fd, to);
}

void remove_abandoned_work_folders(const HeldFolder& parent, const QString& prefix) {
    const int at = parent.descriptor();
    for (const QByteArray& name : entries_of(at)) {
        if (!is_work_folder_name(QFile::decodeName(name), prefix))
            continue;
        struct stat status {};
        if (::fstatat(at, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(status.st_mode) || !is_own(status))
            continue;
        const int fd = open_folder_at(at, name);
        if (fd < 0)
            continue;
        bool abandoned = false;
        // The lock is free only when its owner has ended; it is held while the folder goes.
        const int lock = ::openat(fd, OWNER_MARK, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        // A mark that exists but cannot be opened leaves the folder alone. With no mark the age
        // decides: 86400 seconds since the last change still keeps it, 86401 does not. This also
        // spares a new folder whose constructor has not yet renamed its mark.
        if (lock >= 0)
            abandoned = ::flock(lock, LOCK_EX | LOCK_NB) == 0;
        else if (errno == ENOENT)
            abandoned = std::time(nullptr) - status.st_mtime > UNMARKED_AGE_S;
        if (abandoned)
            remove_folder_named(at, name, fd);
        if (lock >= 0)
            ::close(lock);
        ::close(fd);
    }
}

} // namespace korvel
