#pragma once

#include "base/settings.h"
#include "media/probe.h"
#include "timetext/file_clock.h"
#include "timetext/instant.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

namespace korvel {

// A run that cannot start; what() is the text shown to the user.
class RunRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A TXT list with fewer times than there are videos to stamp: the videos past its end would
// have no time.
class TxtListShort : public RunRefused {
public:
    TxtListShort(int times, int videos);
    int times() const { return times_; }
    int videos() const { return videos_; }

private:
    int times_;
    int videos_;
};

// The output folder is a link to another place or another user's: what lands there would not be
// the user's own. The window asks whether to use it still; the command line needs the setting
// output_folder_shared.
class SharedOutputFolder : public RunRefused {
public:
    SharedOutputFolder(const QString& folder, const QString& hazard);
    const QString& folder() const { return folder_; }
    const QString& hazard() const { return hazard_; }

private:
    QString folder_;
    QString hazard_;
};

// What a run works on, read and checked before it starts.
struct RunInputs {
    QStringList files; // every file of the list: their order sets the clocks and the folders
    QString outdir;
    Instant base;
    long long gap_seconds = 0;
    std::vector<Instant> txt_instants; // empty unless the mode is the TXT list
    // The positions in `files` the run processes, rising; empty for all of them. The others
    // only count for the clocks (a chain still reads their durations) and the folders.
    QList<int> picked;
    bool overwrite = false; // an output may replace a file of its name
    // The output folder may be a link or another user's: the user said so (see
    // SharedOutputFolder).
    bool accept_shared_outdir = false;
    ClockRules clock; // how the file-time mode reads each file's clocks
    // A start typed for a file, by position in `files` (shorter: the rest have none); it wins in
    // every mode, and in a chain the files after it chain on from it.
    std::vector<std::optional<Instant>> manual_starts;
    // How long a file plays where the front end has read it already, by position in `files`
    // (shorter: the rest unread); the run's progress weighs each file by its length.
    std::vector<std::optional<double>> durations_s;
    // What the front end has read of each file, by position (shorter, or a null entry: the run
    // probes the file itself). A file is probed once: the run takes these instead.
    std::vector<std::shared_ptr<const ProbeInfo>> probed;
    // The starts come from a plan: every picked file has its start in `manual_starts`, and the
    // run reads no file for another's clock.
    bool planned = false;
};

// The positions a run processes: `picked`, or every position.
QList<int> picked_positions(const RunInputs& inputs);

// What the settings give for every file's start: the mode, the start time (in the chain and
// fixed-start modes), the gap of hours:minutes:seconds (in the chain mode), the clock rules (read
// in every mode: an output's creation_time uses the footage zone) and in the TXT mode the times of
// a readable TXT file, read in that order. Throws RunRefused with the first failure's text.
StartPlanInputs read_start_plan(const JobSettings& settings);

// Checks the output folder: named, its name UTF-8, not a link nor another user's (unless
// `accept_shared` or the setting output_folder_shared says it may be: SharedOutputFolder), made
// where missing, and writable. Gives whether it was accepted as shared. Throws RunRefused.
bool check_output_folder(const QString& outdir, const JobSettings& settings,
                         bool accept_shared = false);

// Checks the user's inputs in order: videos listed, the output folder (check_output_folder), the
// stamp's style, then what read_start_plan reads. Throws RunRefused with the first failure's text.
RunInputs check_run_inputs(const QStringList& files, const JobSettings& settings,
                           bool accept_shared = false);

// In the TXT mode, throws TxtListShort when a processed video has no time in the list.
void check_txt_count(const RunInputs& inputs, const JobSettings& settings);

// A file to process whose output exists already.
struct ExistingOutput {
    int position = 0; // in RunInputs::files
    QString path;
};

// The processed files whose output (its primary form) exists already, in order.
std::vector<ExistingOutput> existing_outputs(const RunInputs& inputs, const JobSettings& settings);

// The text that refuses a run because of those outputs, naming them (the first ten at most).
QString existing_outputs_text(const std::vector<ExistingOutput>& existing);

// Refuses a run in which a file would overwrite its own source, or two files would write one
// output, naming the files. A soft-subtitle output beside its source is allowed even when the
// burn-in fallback would replace the source: that fallback alone is refused, by the file. Uses the
// settings as they are at the start; each file checks its own paths again when it starts.
void check_output_paths(const RunInputs& inputs, const JobSettings& settings);

} // namespace korvel
