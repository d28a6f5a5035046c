#pragma once

#include "base/move_result.h"

#include <QString>

#include <map>
#include <memory>

namespace korvel {

// A folder held open from the moment it was checked. What the program makes, writes and renames
// in it is done relative to the open folder, never through its path again, so that another user
// who renames the folder or puts a link in its place meanwhile cannot send a file elsewhere. On
// Windows the path stands for the folder.
class HeldFolder {
public:
    // Opens an existing folder. A link in its place, or a folder that belongs to another user
    // (see shared_folder_hazard), is refused unless `accept_shared`. Throws FileError naming the
    // folder and the reason.
    static std::shared_ptr<const HeldFolder> open(const QString& path, bool accept_shared = false);
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // As given, in native notation: for texts, and on Windows for the work itself.
    const QString& path() const { return path_; }
    int descriptor() const { return fd_; } // -1 on Windows

    // The folder `relative` below this one (its parts split at '/'), each missing part made. A
    // part that is a link or no folder is refused, and so is a part that belongs to another user
    // unless `accept_shared` (on Windows, where no owner is looked at, the flag does nothing).
    // Throws FileError.
    std::shared_ptr<const HeldFolder> subfolder(const QString& relative,
                                                bool accept_shared = false) const;

private:
    HeldFolder(QString path, int fd);

    QString path_;
    int fd_ = -1;
};

// Why a run's outputs would not be the user's own in this folder: it is a link to another place,
// or it belongs to another user, who may read, move or replace whatever lands in it. "" when
// neither holds or the folder does not exist. The user's and root's folders count as the user's,
// however many others may write into them: temporary outputs are written in a work folder there.
QString shared_folder_hazard(const QString& path);

// A folder of this user's alone (mode 0700) made inside another, where files are written before
// they take their final names: nobody else can put a file or a link into it, and since it lies in
// the same file system, its files move to their final names in one step. While the object lives
// the folder is marked live by a lock that ends with the process however it ends, so that a later
// run can tell what a killed run left (remove_abandoned_work_folders).
class WorkFolder {
public:
    // Names: `prefix` and six random letters or digits. Throws FileError.
    WorkFolder(std::shared_ptr<const HeldFolder> parent, const QString& prefix);
    // Removes everything left in it, then the folder.
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // In native notation; for texts, for the program's own files in a private temporary folder,
    // and on Windows for the work itself.
    QString path() const;

    // Makes the new file `name` in the folder and gives the name that opens that very file: on
    // Linux /proc/self/fd/N, whose descriptor stays open while the folder lives (a child whose
    // command line names it inherits it, see media/process.h); on Windows its path. Throws
    // FileError.
    QString create_file(const QString& name);

    // Moves the file `name` out of the folder to the name `target` in `folder` in one step.
    // Without `replace` a name that is taken stays as it is. Gives "" on success, else the reason
    // (TARGET_TAKEN when the name is taken).
    MoveResult move_out(const QString& name, const HeldFolder& folder, const QString& target,
                        bool replace) const;

private:
    std::shared_ptr<const HeldFolder> parent_;
    QString name_;
    int fd_ = -1;
    int lock_fd_ = -1;
    std::map<QString, int> files_; // the files made here, held open
    struct WindowsLock;
    std::unique_ptr<WindowsLock> windows_lock_;
};

// A new work folder's name: `prefix` and six random letters or digits.
QString new_work_folder_name(const QString& prefix);

// Whether `name` is one that new_work_folder_name gives for `prefix`.
bool is_work_folder_name(const QString& name, const QString& prefix);

// Whether this process asks about `key` for the first time: sweeps of a folder for what dead runs
// left run once per process, or once per run when the key names the run too.
bool first_sweep(const QString& key);

// Removes the work folders in `parent` named by `prefix` and six letters or digits that belong to
// this user and whose owner ended without removing them: their lock is free, or (folders of an
// older version) they are unmarked and untouched for a day. Live ones and other users' stay.
void remove_abandoned_work_folders(const HeldFolder& parent, const QString& prefix);

} // namespace korvel
