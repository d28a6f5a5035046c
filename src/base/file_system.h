#pragma once

#include "base/platform.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

class QTemporaryDir;

namespace korvel {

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

// ---- Files and folders ----

// A file or folder that could not be written or created; what() is the user's text.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Creates the folder with every missing parent; an existing folder is no error. Throws
// FileError with the reason otherwise.
void safe_mkdir(const QString& path);

// Moves a finished file over the target in one step (the target is replaced when it exists), so
// that readers of the target see the old file or the new one, never a part. Gives "" on success,
// else the system's reason.
QString replace_file(const QString& finished, const QString& target);

// Moves a finished file to the target name in one step only while no file has that name, so that
// of two writers of one name exactly one wins and the other's file is never lost unseen. Gives ""
// on success, else the reason (TARGET_TAKEN when the name is taken). File systems that can
// neither rename without replacing nor link fall back to a look before the rename.
QString move_file_no_replace(const QString& finished, const QString& target);
inline constexpr char16_t TARGET_TAKEN[] = u"同名文件已存在";

// Why files cannot be written into the folder: a small file is written there and removed again,
// and the disk must have `needed_bytes` free. "" when both hold, else the reason (the system's
// text, or the free space).
QString folder_write_failure(const QString& folder, qint64 needed_bytes = 0);

// A folder of its own in the system's temporary folder (or in `parent`), readable by this user
// only, removed with everything in it when the object goes. Two runs at once never share one.
class PrivateTempFolder {
public:
    // Throws FileError when the folder cannot be made.
    explicit PrivateTempFolder(const QString& parent = QString());
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    QString path() const; // in the system's notation

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

} // namespace korvel
