#pragma once

#include "base/job_options.h"
#include "base/platform.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace korvel {

// The output's extension, dot included, for a source extension and an output mode.
QString decide_out_ext(const QString& source_ext, OutputMode mode, bool keep_ext);

// Audio arguments by the output's container: AAC for MP4/M4V/MOV (they cannot take every source
// codec as it is), MP3 for AVI, a plain copy otherwise.
QStringList audio_opts_for_out(const QString& out_path);

// "TS_001.ass" and so on in the given folder: ASCII whatever the source is called.
QString ascii_ass_path(int index, const QString& temp_dir);

// The deepest folder shared by all files of a run (every path absolute, in the platform's
// notation), found once for the whole run. On Windows either slash separates and letter case does
// not count.
class SourceFolders {
public:
    SourceFolders() = default;
    explicit SourceFolders(const QStringList& all_files, Platform platform = host_platform());

    // The folder components of `source`, one of the files, below the shared folder. Empty when
    // the source lies in that folder, when the run has one file, or when the files share nothing
    // (Windows drives differ).
    QStringList subfolders_of(const QString& source) const;

private:
    Platform platform_ = host_platform();
    bool shared_ = false;
    QStringList root_; // the shared folder's components
};

QStringList keep_structure_subfolders(Platform platform, const QStringList& all_files,
                                      const QString& source);

// The run's files as SourceFolders takes them: made absolute.
SourceFolders run_source_folders(const QStringList& all_files);

// Where a file's output goes: its folder (the run's output folder, or a mirrored subfolder), the
// output path, and in the soft-subtitle mode the burn-in path used when muxing fails.
struct OutputPaths {
    QString folder;
    QString primary;
    std::optional<QString> fallback;
};

OutputPaths plan_output_paths(const QString& source, const QString& outdir,
                              const SourceFolders& folders, const OutputOptions& output);
// The same for a single file: the run's folders are read anew on each call, so a loop over the
// run's files takes run_source_folders once instead.
OutputPaths plan_output_paths(const QString& source, const QString& outdir,
                              const QStringList& all_files, const OutputOptions& output);

// Whether two paths name the same file (links resolved where the file or its folder exists;
// letter case ignored on Windows and macOS).
bool same_file_path(const QString& a, const QString& b, Platform platform = host_platform());
// The form in which same_file_path compares a path.
QString path_identity(const QString& path, Platform platform = host_platform());

} // namespace korvel
