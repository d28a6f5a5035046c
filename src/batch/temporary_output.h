#pragma once

#include "base/held_folder.h"

#include <QString>

#include <memory>

namespace korvel {

// The beginning of the names of the work folders that temporary outputs are written in.
inline constexpr char16_t WORK_FOLDER_PREFIX[] = u".korvel-work-";

// A temporary output, written under its final name in a work folder of its own inside the
// output's folder (see WorkFolder): nobody else can put a link where the writer writes, and the
// finished file takes its final name in one step. A later run can tell what a killed run left.
class ClaimedTemporary {
public:
    // Throws FileError, which names the output folder as unwritable.
    ClaimedTemporary(std::shared_ptr<const HeldFolder> folder, const QString& final_name);

    // The name the writer writes to: it opens the file made for it and nothing else.
    const QString& path() const { return path_; }

    // Moves the written file to its final name; without `overwrite` a taken name stays as it is.
    MoveResult move_into_place(bool overwrite) const;

private:
    std::shared_ptr<const HeldFolder> folder_;
    QString final_name_;
    std::unique_ptr<WorkFolder> work_;
    QString path_;
};

// Removes what runs that ended without cleaning up left in `folder`: their work folders, and the
// temporary files beside the outputs of older versions whose lock is gone or names a process that
// no longer lives. A live run's stay, here or in another program, and so does what belongs to
// another user or is no file.
void remove_stale_temporaries(const HeldFolder& folder);

// The same, once per folder for the run that owns `run_key` (its private folder).
void remove_stale_temporaries_once(const QString& run_key, const HeldFolder& folder);

} // namespace korvel
