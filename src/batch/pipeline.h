#pragma once

#include "base/held_folder.h"
#include "base/machine.h"
#include "base/settings.h"
#include "batch/output_plan.h"
#include "batch/progress.h"
#include "fonts/font_choice.h"
#include "fonts/font_folders.h"
#include "media/probe.h"
#include "media/remux.h"
#include "media/tools.h"
#include "subtitle/font_resolution.h"
#include "timetext/instant.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace korvel {

struct FileTask;

// What a file reads as it starts: the settings, and its start as the run's plan gives it then.
struct FileStart {
    JobSettings settings;
    std::optional<Instant> start;
    QString refusal; // why the file must not start now: it has no start, or its source changed
};

// Where a run reads its settings. A file reads them when it starts, so that a later file of the
// same run sees the settings as they are then. The command line answers with its fixed copy; the
// desktop program with the plan it made again after each change (see LivePlan).
class SettingsSource {
public:
    virtual ~SettingsSource() = default;
    virtual JobSettings job_settings() = 0;
    virtual FontChoices font_choices_all() = 0;
    // The settings and start of a file that starts now, or why it must not start; by default
    // the task's own start.
    virtual FileStart file_start(const FileTask& task);
};

// Writes a soft-subtitle Matroska file in this process (remux_soft_subtitles, or a stand-in).
using InProcessMuxFn = std::function<RemuxResult(const RemuxJob&, const RemuxProgressFn&,
                                                 const std::atomic_bool* stop)>;

// The in-process mux where this build has one; empty otherwise, and the ffmpeg program muxes.
InProcessMuxFn default_in_process_mux();

class MemoryBudget;

// What a front end gives every run it starts, made once: the tools, how a font's family is named
// and a file is probed, the machine the files share, and how the soft mode writes its MKV and a
// font file is found (tests hand in others).
struct RunEnvironment {
    ToolPair tools;
    QString temp_dir; // where each run makes its private folder; "" for the system's
    FontFamilyFn family_name;
    // How a file the run was handed no reading of is probed; probe_media when empty.
    ProbeFn probe;
    MachineResources machine = system_machine_resources();
    // The soft mode's first way to write its MKV; the ffmpeg program is the second, for a
    // source this one cannot read. Empty: the ffmpeg program alone.
    InProcessMuxFn mux_in_process = default_in_process_mux();
    // Finds a font file in the system's font folders by its name (the system default's font).
    std::function<QString(const QString& file_name)> find_font_file = find_font_by_file_name;
};

// What every file of a run shares.
struct RunContext {
    RunEnvironment environment;
    QString temp_dir; // the run's own: the per-index ASS files and the font cache live there
    QString outdir;
    SourceFolders folders;              // of every file handed to the run (for mirrored folders)
    SettingsSource* settings = nullptr; // each file's settings and start as it starts
    MessageSink* queue = nullptr;       // its progress, its warnings
    const Flag* stop = nullptr;
    bool overwrite = false; // an output may replace a file of its name
    // The output folder as the run opened it, once checked: every output is written relative to
    // it. Without it each file opens `outdir` itself.
    std::shared_ptr<const HeldFolder> out_folder = {};
    // The user accepted an output folder that is a link or another user's (see HeldFolder).
    bool accept_shared_outdir = false;
    // The memory the files under way may take together (none: no bound), of this machine; a
    // file that alone would need more than its share of the machine's memory is refused.
    MemoryBudget* memory = nullptr;
    int memory_share_percent = 25;
};

struct FileTask {
    int index = 0; // from 1
    QString source;
    Instant start;
    // What the run has just probed of the file, if it has (shared, not copied: g++ 12 takes the
    // move of an optional holding Qt strings for a read of uninitialised memory).
    std::shared_ptr<const ProbeInfo> probed;
    int position = -1; // in the run's list of files (RunInputs::files); -1 when not known
};

// Refused: the file was not started, for a reason of its own; unlike a failure it does not halt
// the run.
enum class FileOutcome { Succeeded, Failed, Stopped, Refused };

struct FileResult {
    FileOutcome outcome = FileOutcome::Failed;
    QString error; // for a failure: the text the user sees
};

// Stamps one video: probes it, writes its ASS file and produces the output by the output mode,
// muxed as a soft subtitle (with the AVI re-encode and the burn-in fallback) or burned in. Every
// write goes to a temporary file in a work folder of its own inside the output's folder (see
// ClaimedTemporary), which takes its final name only on success, so a failed or stopped file never
// leaves a partial file or damages an earlier output.
FileResult process_file(const FileTask& task, const RunContext& run);

} // namespace korvel
