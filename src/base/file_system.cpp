/*
 * Connects the program to its host system: it finds executables and adjusts PATH, reads files
 * within a size limit, makes folders and moves finished files into place. Failed reads and folder
 * creation throw an error that carries the finished user text, while moves and the write test
 * return their failure as a value. A whole read goes through open_bounded_file, which refuses
 * unsuitable files before a byte is read, and the size is then checked again on the bytes that
 * arrived. PrivateTempFolder builds on the held and work folders of base/held_folder.h. The only
 * state changed for the whole process is PATH.
 */
#include "base/file_system.h"

#include "base/held_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// The one conversion of a path for std::filesystem: the system's wide form on Windows, the
// local 8-bit form (as Qt encodes file names) elsewhere.
std::filesystem::path fs_path(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// All three texts go in through one arg call, so a path that itself contains "%3" is not filled in
// a second time.
[[noreturn]] void fail_read(const QString& path, const ReadLimit& limit, const QString& reason) {
    throw FileReadError(
        u"无法读取%1 %2：%3"_s
            .arg(QString::fromUtf16(limit.kind), QDir::toNativeSeparators(path), reason)
            .toStdString());
}

[[noreturn]] void fail_too_large(const QString& path, const ReadLimit& limit) {
    fail_read(path, limit, u"文件超过 %1 的大小上限"_s.arg(size_limit_text(limit.max_bytes)));
}

QString not_regular_text() {
    return u"不是普通文件"_s;
}

QString link_text() {
    return u"是符号链接，不予读取"_s;
}

} // namespace

EnvLookup system_environment() {
    return [](const char* name) { return qEnvironmentVariable(name); };
}

// A first variable that is set to an empty text counts as unset, so the second one is still asked.
QString first_set(const EnvLookup& getenv, const char* first, const char* second) {
    const QString value = getenv(first);
    return value.isEmpty() ? getenv(second) : value;
}

// Needs a living QCoreApplication, from which Qt takes the executable's folder. The current folder
// is the one at the time of the call; a later change does not reach the returned value.
ProgramLocation current_program_location() {
    ProgramLocation location;
    location.executable_dir = QDir::cleanPath(QCoreApplication::applicationDirPath());
    location.current_dir = QDir::currentPath();
    location.packaged =
        QFileInfo(QDir(location.executable_dir).filePath(QString::fromUtf16(PACKAGED_MARKER)))
            .isFile();
    if (location.packaged) {
#if defined(Q_OS_MACOS)
        // Inside an application bundle: Contents/MacOS/<program> and Contents/Resources.
        location.resource_dir = QDir::cleanPath(location.executable_dir + u"/../Resources"_s);
#else
        location.resource_dir = location.executable_dir;
#endif
    }
    return location;
}

// Goes folder by folder and tries each candidate there before moving on, so folder order outweighs
// extension order. With ".COM;.EXE" on Windows, "tool" is tried as tool.COM and tool.EXE in one
// folder, then as both in the next.
QString find_executable(const ExecutableLookup& lookup, const QString& name) {
    const Platform p = lookup.platform;
    QStringList candidates{name};
    QStringList folders = lookup.path_value.split(path_list_separator(p), Qt::SkipEmptyParts);
    if (p == Platform::Windows) {
        // The Windows command search looks in the current folder first and tries the executable
        // extensions on a name that has none of them.
        QString pathext = lookup.pathext_value;
        if (pathext.isEmpty())
            pathext = u".COM;.EXE;.BAT;.CMD;.VBS;.JS;.WS;.MSC"_s;
        const QStringList exts = pathext.split(u';', Qt::SkipEmptyParts);
        // Only a listed extension counts as one: "tool.exe" is searched as it stands, while
        // "tool.1" still becomes "tool.1.COM" and so on.
        const bool has_ext = std::any_of(exts.begin(), exts.end(), [&](const QString& ext) {
            return name.endsWith(ext, Qt::CaseInsensitive);
        });
        if (!has_ext) {
            candidates.clear();
            for (const QString& ext : exts)
                candidates << name + ext;
        }
        if (!folders.contains(u"."_s))
            folders.prepend(u"."_s);
    }
    QStringList seen;
    for (const QString& folder : folders) {
        // Windows folder names ignore letter case, so C:\Tools and c:\tools are searched once;
        // elsewhere they stay two folders.
        const QString key = p == Platform::Windows ? folder.toLower() : folder;
        if (seen.contains(key))
            continue;
        seen << key;
        for (const QString& candidate : candidates) {
            QString path = path_join(p, folder, candidate);
            if (lookup.is_executable_file(path))
                return path;
        }
    }
    return {};
}

QString find_executable(const QString& name) {
    ExecutableLookup lookup;
    lookup.platform = host_platform();
    lookup.path_value = qEnvironmentVariable("PATH");
    lookup.pathext_value = qEnvironmentVariable("PATHEXT");
    // Folders are excluded by name because on Unix they usually carry the execute permission too.
    lookup.is_executable_file = [](const QString& path) {
        const QFileInfo info(path);
        return info.exists() && !info.isDir() && info.isExecutable();
    };
    return find_executable(lookup, name);
}

QString path_with_folder_first(const QString& path_value, const QString& folder, QChar separator) {
    // Compares whole entries, so /opt/tools2 in the list does not pass for /opt/tools. An empty
    // PATH gives the folder alone: a trailing separator would add an empty entry, which Unix
    // shells read as the current folder.
    if (!path_value.isEmpty() && path_value.split(separator).contains(folder))
        return path_value;
    return path_value.isEmpty() ? folder : folder + separator + path_value;
}

void prepend_to_path(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QString old_value = qEnvironmentVariable("PATH");
    const QString new_value =
        path_with_folder_first(old_value, folder, path_list_separator(host_platform()));
    if (new_value == old_value)
        return;
#if defined(Q_OS_WIN)
    _wputenv_s(L"PATH", reinterpret_cast<const wchar_t*>(new_value.utf16()));
#else
    qputenv("PATH", new_value.toLocal8Bit());
#endif
}

// Picks the largest unit that divides the size exactly, so the text never rounds: 16777216 gives
// "16 MB", 1572864 gives "1536 KB" and 1536 stays "1536 字节".
QString size_limit_text(qint64 bytes) {
    if (bytes >= MEBIBYTE && bytes % MEBIBYTE == 0)
        return u"%1 MB"_s.arg(bytes / MEBIBYTE);
    if (bytes >= 1024 && bytes % 1024 == 0)
        return u"%1 KB"_s.arg(bytes / 1024);
    return u"%1 字节"_s.arg(bytes);
}

std::unique_ptr<QFile> open_bounded_file(const QString& path, const ReadLimit& limit,
                                         FileOwner owner) {
    auto file = std::make_unique<QFile>();
    const bool own = owner == FileOwner::ThisUserOrRoot;
#ifdef Q_OS_WIN
    // Must come before the isFile check, which follows links and would accept one that points to a
    // regular file.
    if (own && QFileInfo(path).isSymLink())
        fail_read(path, limit, link_text());
    if (!QFileInfo(path).isFile())
        fail_read(path, limit, QFileInfo::exists(path) ? not_regular_text() : u"文件不存在"_s);
    file->setFileName(path);
    if (!file->open(QIODevice::ReadOnly))
        fail_read(path, limit, file->errorString());
#else
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | (own ? O_NOFOLLOW : 0));
    // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a link, hence the
    // text of its own for that code.
    if (fd < 0)
        fail_read(path, limit,
                  own && errno == ELOOP
                      ? link_text()
                      : QString::fromLocal8Bit(std::generic_category().message(errno)));
    // Kind and owner are read from the open descriptor, not from the path, so they describe the
    // very file that will be read even if the name is given to another file meanwhile.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        fail_read(path, limit, not_regular_text());
    }
    if (own && status.st_uid != ::geteuid() && status.st_uid != 0) {
        ::close(fd);
        fail_read(path, limit, u"属于另一个用户（uid %1），不予采信"_s.arg(status.st_uid));
    }
    // AutoCloseHandle hands the descriptor to the QFile. Until this call succeeds, each failing
    // branch has to close it before fail_read throws.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail_read(path, limit, file->errorString());
    }
#endif
    if (file->size() > limit.max_bytes)
        fail_too_large(path, limit);
    return file;
}

QByteArray read_bounded_file(const QString& path, const ReadLimit& limit, FileOwner owner) {
    const std::unique_ptr<QFile> file = open_bounded_file(path, limit, owner);
    // One byte more than allowed tells a file that grew past the limit.
    QByteArray bytes = file->read(limit.max_bytes + 1);
    // A failed read can return no or fewer bytes, so without this check it would look like an
    // empty or short file.
    if (file->error() != QFileDevice::NoError)
        fail_read(path, limit, file->errorString());
    if (bytes.size() > limit.max_bytes)
        fail_too_large(path, limit);
    return bytes;
}

void safe_mkdir(const QString& path) {
    if (path.isEmpty())
        throw FileError("无法创建文件夹：路径为空");
    std::error_code ec;
    std::filesystem::create_directories(fs_path(path), ec);
    // The second look covers a path that exists as something other than a folder without an error
    // code having been set.
    if (ec || !QFileInfo(path).isDir()) {
        const QString reason = ec ? QString::fromLocal8Bit(ec.message()) : u"同名的文件已存在"_s;
        throw FileError(
            u"无法创建文件夹 %1：%2"_s.arg(QDir::toNativeSeparators(path), reason).toStdString());
    }
}

// On POSIX systems both names must lie in the same file system, since rename does not copy;
// otherwise the system's reason comes back and the finished file stays where it was.
QString replace_file(const QString& finished, const QString& target) {
    std::error_code ec;
    std::filesystem::rename(fs_path(finished), fs_path(target), ec);
    return ec ? QString::fromLocal8Bit(ec.message()) : QString();
}

namespace {

#if defined(Q_OS_WIN)

MoveResult move_no_replace_native(const QString& finished, const QString& target) {
    const auto wide = [](const QString& path) {
        return reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16());
    };
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
    if (MoveFileExW(wide(finished), wide(target), MOVEFILE_WRITE_THROUGH))
        return {};
    const DWORD error = GetLastError();
    // Either code means that the name is taken, which callers receive as a result of its own and
    // not as a system text.
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return MoveResult::target_taken();
    return MoveResult::from_reason(
        QString::fromLocal8Bit(std::system_category().message(static_cast<int>(error))));
}

#else

MoveResult move_failure(int error) {
    return error == EEXIST
               ? MoveResult::target_taken()
               : MoveResult{MoveResult::Code::Failed, QString::fromLocal8Bit(std::strerror(error))};
}

// Both systems' calls follow the same convention: 0 on success, else -1 with the reason in errno,
// which the caller reads next.
int rename_no_replace(int from_folder, const char* from, int to_folder, const char* to) {
#if defined(Q_OS_MACOS)
    return renameatx_np(from_folder, from, to_folder, to, RENAME_EXCL);
#else
    return renameat2(from_folder, from, to_folder, to, RENAME_NOREPLACE);
#endif
}

MoveResult move_no_replace_native(const QString& finished, const QString& target) {
    // AT_FDCWD resolves relative names against the current folder; absolute paths ignore it.
    return move_no_replace_at(AT_FDCWD, QFile::encodeName(finished), AT_FDCWD,
                              QFile::encodeName(target));
}

#endif

} // namespace

MoveResult move_file_no_replace(const QString& finished, const QString& target) {
    return move_no_replace_native(finished, target);
}

#if !defined(Q_OS_WIN)

// Tries three ways, the strongest first: a rename that refuses a taken name, a hard link, then a
// check and a plain rename. A later way is reached only when the error says that the earlier one
// is not supported here.
MoveResult move_no_replace_at(int from_folder, const QByteArray& from, int to_folder,
                              const QByteArray& to) {
    if (rename_no_replace(from_folder, from.constData(), to_folder, to.constData()) == 0)
        return {};
    // These codes mean that the kernel or the file system lacks the exclusive rename. Any other,
    // EEXIST among them, is the final answer.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return move_failure(errno);
    // A second name for the file fails when the target exists; the first name then goes.
    if (::linkat(from_folder, from.constData(), to_folder, to.constData(), 0) == 0) {
        ::unlinkat(from_folder, from.constData(), 0);
        return {};
    }
    // Here EPERM counts as "no hard links", which is how Linux reports a file system without them,
    // so it leads on to the last way.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return move_failure(errno);
    // FAT and the like know neither: only a look before the rename is left. A link to nothing
    // takes the name too.
    struct stat status {};
    if (::fstatat(to_folder, to.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return MoveResult::target_taken();
    if (::renameat(from_folder, from.constData(), to_folder, to.constData()) != 0)
        return move_failure(errno);
    return {};
}

#endif

QString folder_write_failure(const QString& folder, qint64 needed_bytes) {
    QTemporaryFile probe(QDir(folder).filePath(u".korvel-write-test-XXXXXX"_s));
    if (!probe.open())
        return probe.errorString();
    // Real bytes are written because a full disk may still allow an empty file to be created. The
    // flush matters as well: QFile buffers writes, so the write alone can succeed before the
    // system has seen the data.
    const QByteArray block(4096, '\0');
    if (probe.write(block) != block.size() || !probe.flush())
        return probe.errorString();
    probe.close();
    const QStorageInfo disk(folder);
    // Skipped when no size was asked for or the storage cannot be determined. The division drops
    // the fraction, so 300.7 MB free is shown as 300.
    if (disk.isValid() && needed_bytes > 0 && disk.bytesAvailable() < needed_bytes)
        return u"磁盘空间不足（剩余 %1 MB）"_s.arg(disk.bytesAvailable() / (1024 * 1024));
    return {};
}

namespace {

// The private temporary folders' names: the prefix and six letters or digits.
const QString temp_folder_prefix = u"korvel-"_s;

} // namespace

PrivateTempFolder::PrivateTempFolder(const QString& parent) {
    try {
        // The system's temporary folder is root's and may be a link (macOS).
        const std::shared_ptr<const HeldFolder> held =
            HeldFolder::open(parent.isEmpty() ? QDir::tempPath() : parent, true);
        // The sweep comes before this object makes its own folder and runs only for the first
        // object with this parent path in the process.
        if (first_sweep(held->path()))
            remove_abandoned_work_folders(*held, temp_folder_prefix);
        dir_ = std::make_unique<WorkFolder>(held, temp_folder_prefix);
    } catch (const FileError& e) {
        // Puts the temporary folder in front of whatever reason the steps above gave, keeping the
        // error type that callers catch.
        throw FileError(u"无法创建临时文件夹：%1"_s.arg(QString::fromUtf8(e.what())).toStdString());
    }
}

// Defined here because the header only declares WorkFolder, and unique_ptr needs the complete type
// to delete it.
PrivateTempFolder::~PrivateTempFolder() = default;

QString PrivateTempFolder::path() const {
    return dir_->path();
}

} // namespace korvel
