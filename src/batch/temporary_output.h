#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace korvel {

// A temporary output beside its final name (see temporary_output_path), claimed by a lock file
// of this process (the name with ".lock"), so that a later run can tell what a dead run left
// from what a live run still writes.
class ClaimedTemporary {
public:
    // Throws FileError when every name tried is taken by a live run.
    explicit ClaimedTemporary(const QString& final_path);
    // Removes the temporary if it is still there, then the lock.
    ~ClaimedTemporary();
    ClaimedTemporary(const ClaimedTemporary&) = delete;
    ClaimedTemporary& operator=(const ClaimedTemporary&) = delete;

    const QString& path() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

// Removes the temporary outputs in `folder` whose run has ended without removing them: their lock
// is gone, or names a process that no longer lives. A live run's, here or in another program, are
// kept; so is anything that is not a file.
void remove_stale_temporaries(const QString& folder);

// The same, once per folder for the run that owns `run_key` (its private folder).
void remove_stale_temporaries_once(const QString& run_key, const QString& folder);

} // namespace korvel
