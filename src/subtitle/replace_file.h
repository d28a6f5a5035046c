#pragma once

#include <QString>

namespace korvel {

// Moves a finished file over the target in one step (the target is replaced when it exists), so
// that readers of the target see the old file or the new one, never a part. Gives "" on success,
// else the system's reason.
QString replace_file(const QString& finished, const QString& target);

} // namespace korvel
