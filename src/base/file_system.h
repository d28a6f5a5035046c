#pragma once

#include "base/move_result.h"
#include "base/platform.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

class QFile;

namespace korvel {

class WorkFolder;

// A file or folder that could not be read, written or created; what() is the user's text.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- Environment ----

// Reads an environment variable; "" when it is unset. Rules that read the environment take one of
// these, so that tests hand in their own.
using EnvLookup = std::function<QString(const char* name)>;

// This process's environment.
EnvLookup system_environment();

// The first of two variables that is set, else "".
QString first_set(const EnvLookup& getenv, const char* first, const char* second);

// ---- Where the program runs ----

// What the program knows about where it runs. The program counts as packaged when a file named
// PACKAGED_MARKER lies beside its executable; the packaging script puts it there.
struct ProgramLocation {
    bool packaged = false;
    QString resource_dir;   // packaged only: the bundle's resource folder
    QString executable_dir; // the folder of the running executable, absolute
    QString current_dir;    // the current working folder
};

inline constexpr char16_t PACKAGED_MARKER[] = u"korvel-stamp.packaged";

ProgramLocation current_program_location();

// ---- The executable search path ----

// The operating system's command search, as data.
struct ExecutableLookup {
    Platform platform = Platform::Other;
    QString path_value;    // the value of PATH
    QString pathext_value; // Windows only: the value of PATHEXT ("" gives the system default)
    std::function<bool(const QString& path)> is_executable_file; // exists, may run, not a folder
};

QString find_executable(const ExecutableLookup& lookup, const QString& name);
QString find_executable(const QString& name); // with this process's environment

// The PATH value with `folder` in front, or the old value when it already lists the folder
// exactly (letter case and trailing separators count).
QString path_with_folder_first(const QString& path_value, const QString& folder, QChar separator);

// Puts an existing folder first on this process's PATH, so that every child started later finds
// the tools there. Does nothing for an empty text or a missing folder; never fails.
void prepend_to_path(const QString& folder);

// ---- Reading whole files ----

// A kind of file the program reads whole, and the largest size it reads of that kind.
struct ReadLimit {
    const char16_t* kind; // the file's kind as error texts name it, e.g. "预设文件"
    qint64 max_bytes;
};

inline constexpr qint64 MEBIBYTE = 1024 * 1024;
inline constexpr ReadLimit PRESET_FILE_LIMIT{u"预设文件", MEBIBYTE};
inline constexpr ReadLimit STATE_FILE_LIMIT{u"状态文件", MEBIBYTE};
inline constexpr ReadLimit LAST_SETTINGS_LIMIT{u"设置文件", MEBIBYTE};
inline constexpr ReadLimit TIME_LIST_LIMIT{u"时间列表文件", 16 * MEBIBYTE};
// Large CJK collections reach about 120 MB.
inline constexpr ReadLimit FONT_FILE_LIMIT{u"字体文件", 256 * MEBIBYTE};

// A file that cannot be read within its limit; what() names the file, its kind and the reason.
class FileReadError : public FileError {
public:
    using FileError::FileError;
};

// Whose files a read takes. In a folder that others may write to, a file is trusted only when it
// is this user's (or root's) under its own name: a link there, or a file of another user, may
// have been put there by that user.
enum class FileOwner {
    Anyone,        // links followed
    ThisUserOrRoot // a link at the name is refused, not followed (Windows: the owner is not read)
};

// Opens a regular file for reading. A FIFO, a device or a folder is refused without waiting for
// a writer; so is a file larger than the limit, and one the owner rule refuses. Throws
// FileReadError.
std::unique_ptr<QFile> open_bounded_file(const QString& path, const ReadLimit& limit,
                                         FileOwner owner = FileOwner::Anyone);

// The whole of a regular file of at most the limit's size (also when it grows while read).
// Throws FileReadError.
QByteArray read_bounded_file(const QString& path, const ReadLimit& limit,
                             FileOwner owner = FileOwner::Anyone);

// The limit as error texts give it: "16 MB".
QString size_limit_text(qint64 bytes);

// Creates the folder with every missing parent; an existing folder is no error. Throws
// FileError with the reason otherwise.
void safe_mkdir(const QString& path);

// Moves a finished file over the target in one step (the target is replaced when it exists), so
// that readers of the target see the old file or the new one, never a part. Gives "" on success,
// else the system's reason.
QString replace_file(const QString& finished, const QString& target);

// Moves a finished file to the target name in one step only while no file has that name, so that
// of two writers of one name exactly one wins and the other's file is never lost unseen. File
// systems that can neither rename without replacing nor link fall back to a look before the
// rename.
MoveResult move_file_no_replace(const QString& finished, const QString& target);

#if !defined(Q_OS_WIN)
// The same for names relative to open folders (AT_FDCWD for the current folder), so that a path
// that another user could change is never resolved again.
MoveResult move_no_replace_at(int from_folder, const QByteArray& from, int to_folder,
                              const QByteArray& to);
#endif

// Why files cannot be written into the folder: a small file is written there and removed again,
// and the disk must have `needed_bytes` free. "" when both hold, else the reason (the system's
// text, or the free space).
QString folder_write_failure(const QString& folder, qint64 needed_bytes = 0);

// A folder of its own in the system's temporary folder (or in `parent`), readable by this user
// only, removed with everything in it when the object goes. Two runs at once never share one.
// The first one a process makes in a folder removes those that killed processes left there (see
// remove_abandoned_work_folders).
class PrivateTempFolder {
public:
    // Throws FileError when the folder cannot be made.
    explicit PrivateTempFolder(const QString& parent = QString());
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    QString path() const; // in the system's notation

private:
    std::unique_ptr<WorkFolder> dir_;
};

} // namespace korvel
