/*
 * Does the folder work by path: a held folder is a path that was checked when opened, with -1 for
 * its descriptor. A work folder takes a fresh name in its parent and then locks a mark file
 * inside; files are created there, moved out when finished, and the rest is deleted with the
 * object. The sweep tries the same lock on the work folders it finds in a parent and deletes those
 * whose owner has ended or, lacking a mark, those unchanged for a day.
 */
#include "base/held_folder.h"

#include "base/file_system.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

using namespace Qt::StringLiterals;

// Windows gives no handle-relative file calls to Qt programs: the paths stand for the folders,
// and links (symbolic links and junctions) are refused where the POSIX form refuses them.

namespace korvel {

namespace {

const QString owner_mark = u".owner"_s;
constexpr int NAME_TRIES = 100;
constexpr qint64 UNMARKED_AGE_S = 24 * 60 * 60;

[[noreturn]] void fail(const QString& text) {
    throw FileError(text.toStdString());
}

// Both tests are needed: a junction sends a folder elsewhere as a symbolic link does, but is a
// different kind of entry.
bool is_link(const QFileInfo& info) {
    return info.isSymLink() || info.isJunction();
}

std::unique_ptr<QLockFile> owner_lock(const QString& folder) {
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(owner_mark));
    lock->setStaleLockTime(0); // only a dead owner makes it stale, never its age
    return lock;
}

} // namespace

HeldFolder::HeldFolder(QString path, int fd) : path_(std::move(path)), fd_(fd) {}

HeldFolder::~HeldFolder() = default;

std::shared_ptr<const HeldFolder> HeldFolder::open(const QString& path, bool accept_shared) {
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!accept_shared && is_link(info))
        fail(u"文件夹 %1 是一个指向其他位置的链接，未使用"_s.arg(shown));
    if (!info.isDir())
        fail(u"无法打开文件夹 %1：不是文件夹"_s.arg(shown));
    return std::shared_ptr<const HeldFolder>(new HeldFolder(shown, -1));
}

// The second argument has no effect: links are refused either way, and owners are not examined in
// this form.
std::shared_ptr<const HeldFolder> HeldFolder::subfolder(const QString& relative, bool) const {
    QString folder = path_;
    for (const QString& part :
         QDir::fromNativeSeparators(relative).split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"."_s)
            continue;
        folder = QDir::toNativeSeparators(folder + u'\\' + part);
        if (part == u".."_s)
            fail(u"无法创建文件夹 %1：路径越出了输出文件夹"_s.arg(folder));
        // The result is not needed: mkdir() also fails for a folder that exists, and the check
        // below judges whatever now stands there.
        QDir().mkdir(folder);
        const QFileInfo info(folder);
        if (is_link(info) || !info.isDir())
            fail(u"无法使用文件夹 %1：它不是文件夹，或是一个链接"_s.arg(folder));
    }
    return std::shared_ptr<const HeldFolder>(new HeldFolder(folder, -1));
}

QString shared_folder_hazard(const QString& path) {
    const QFileInfo info(path);
    if (is_link(info))
        return u"它是一个指向其他位置的链接（%1），写入的文件会落到别处"_s.arg(
            QDir::toNativeSeparators(info.symLinkTarget()));
    return {};
}

struct WorkFolder::WindowsLock {
    std::unique_ptr<QLockFile> lock;
};

WorkFolder::WorkFolder(std::shared_ptr<const HeldFolder> parent, const QString& prefix)
    : parent_(std::move(parent)) {
    const QDir at(parent_->path());
    for (int i = 0; i < NAME_TRIES && name_.isEmpty(); ++i) {
        const QString name = new_work_folder_name(prefix);
        // name_ is set only once mkdir() has succeeded, so a name that someone else takes between
        // the two calls just leads to the next try.
        if (!at.exists(name) && at.mkdir(name))
            name_ = name;
    }
    if (name_.isEmpty())
        fail(u"无法在文件夹 %1 中创建临时文件夹"_s.arg(parent_->path()));
    // path() builds on name_, so the lock can be made only after the name is settled.
    windows_lock_ = std::make_unique<WindowsLock>(WindowsLock{owner_lock(path())});
    if (!windows_lock_->lock->tryLock(0)) {
        QDir(path()).removeRecursively();
        fail(u"无法在文件夹 %1 中创建临时文件夹"_s.arg(parent_->path()));
    }
}

WorkFolder::~WorkFolder() {
    // Windows does not delete a file that is held open this way, so the mark is released before
    // the folder goes.
    if (windows_lock_)
        windows_lock_->lock->unlock();
    // The constructor throws rather than leave name_ empty. With an empty name path() would mean
    // the parent, and this would delete everything in it.
    QDir(path()).removeRecursively();
}

QString WorkFolder::path() const {
    return QDir::toNativeSeparators(parent_->path() + u'\\' + name_);
}

QString WorkFolder::create_file(const QString& name) {
    QString file_path = QDir::toNativeSeparators(path() + u'\\' + name);
    QFile file(file_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(u"无法创建临时文件 %1：%2"_s.arg(file_path, file.errorString()));
    // No descriptor is kept, hence -1: the file closes when this function returns, and whoever
    // fills it opens it again by its path.
    files_[name] = -1;
    return file_path;
}

MoveResult WorkFolder::move_out(const QString& name, const HeldFolder& folder,
                                const QString& target, bool replace) const {
    const QString from = QDir(path()).filePath(name);
    const QString to = QDir(folder.path()).filePath(target);
    return replace ? MoveResult::from_reason(replace_file(from, to))
                   : move_file_no_replace(from, to);
}

void remove_abandoned_work_folders(const HeldFolder& parent, const QString& prefix) {
    const QFileInfoList entries =
        QDir(parent.path()).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!is_work_folder_name(entry.fileName(), prefix) || is_link(entry))
            continue;
        const QString folder = entry.absoluteFilePath();
        if (QFileInfo::exists(QDir(folder).filePath(owner_mark))) {
            const std::unique_ptr<QLockFile> lock = owner_lock(folder);
            if (!lock->tryLock(0))
                continue; // its run lives
            // Taking the lock was just the test; it is released so that the open mark does not
            // block the removal.
            lock->unlock();
        } else if (entry.lastModified().secsTo(QDateTime::currentDateTime()) < UNMARKED_AGE_S) {
            // An unmarked folder changed 86399 seconds ago stays; at 86400 it goes.
            continue;
        }
        QDir(folder).removeRecursively();
    }
}

} // namespace korvel
