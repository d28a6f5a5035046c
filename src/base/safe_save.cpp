#include "base/safe_save.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#if defined(Q_OS_WIN)
#include <QSaveFile>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

QString not_regular_text() {
    return u"该路径不是普通文件"_s;
}

} // namespace

#if defined(Q_OS_WIN)

// Windows keeps a user's files in folders others cannot write, so the look before the save is
// enough there.
QString save_file_whole(const QString& path, const QByteArray& bytes, SaveAccess) {
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction())
        return QString::fromUtf16(SAVE_THROUGH_LINK);
    if (info.exists() && !info.isFile())
        return not_regular_text();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}

#else

namespace {

QString errno_text(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; gives the error of the close, 0 when it succeeded.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

int write_all(int fd, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written,
                                  static_cast<std::size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        written += n;
    }
    return 0;
}

// Creates a temporary file of a new name in the folder, never opening an existing one or a link.
int create_temporary(int folder, mode_t mode, QByteArray& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".korvel-save-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16) +
               ".tmp";
        const int fd = ::openat(folder, name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

QString save_file_whole(const QString& path, const QByteArray& bytes, SaveAccess access) {
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.fileName());
    if (name.isEmpty() || name == "." || name == "..")
        return not_regular_text();
    // Every step after this one works in the folder opened here, whatever its path names later.
    const Descriptor folder(
        ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return errno_text(errno);

    mode_t mode = access == SaveAccess::Private ? 0600 : 0666;
    struct stat old {};
    if (::fstatat(folder.get(), name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(old.st_mode))
            return QString::fromUtf16(SAVE_THROUGH_LINK);
        if (!S_ISREG(old.st_mode))
            return not_regular_text();
        mode &= old.st_mode;
    } else if (errno != ENOENT) {
        return errno_text(errno);
    }

    QByteArray temporary;
    Descriptor file(create_temporary(folder.get(), mode, temporary));
    if (file.get() < 0)
        return errno_text(errno);
    int error = write_all(file.get(), bytes);
    if (error == 0 && ::fsync(file.get()) != 0)
        error = errno;
    if (const int closed = file.close(); error == 0)
        error = closed;
    // A rename replaces a link at the name itself and never follows it.
    if (error == 0 &&
        ::renameat(folder.get(), temporary.constData(), folder.get(), name.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(folder.get(), temporary.constData(), 0);
        return errno_text(error);
    }
    // The new name survives a power cut only once the folder is on the disk too.
    ::fsync(folder.get());
    return {};
}

#endif

} // namespace korvel
