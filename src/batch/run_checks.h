#pragma once

#include "base/settings.h"
#include "timetext/instant.h"

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace korvel {

// A run that cannot start; what() is the text shown to the user.
class RunRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a run works on, read and checked before it starts.
struct RunInputs {
    QStringList files;
    QString outdir;
    Instant base;
    long long gap_seconds = 0;
    std::vector<Instant> txt_instants; // empty unless the mode is the TXT list
};

// Checks the user's inputs in order: videos listed, an output folder named (and created), a
// readable start time, a gap of hours:minutes:seconds, and in the TXT mode a readable TXT file.
// Throws RunRefused with the first failure's text.
RunInputs check_run_inputs(const QStringList& files, const JobSettings& settings);

// Refuses a run in which a file would overwrite its own source, or two files would write one
// output, naming the files. A soft-subtitle output beside its source is allowed even when the
// burn-in fallback would replace the source: that fallback alone is refused, by the file. Uses the
// settings as they are at the start; each file checks its own paths again when it starts.
void check_output_paths(const RunInputs& inputs, const JobSettings& settings);

} // namespace korvel
