#pragma once

#include "base/attachment.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

// Writing a soft-subtitle Matroska file inside this process: the source's streams copied as the
// ffmpeg program copies them, the stamp's ASS track first, fonts attached. A child process per
// short clip costs more than copying its bytes.
namespace korvel {

struct RemuxJob {
    QString source;
    QString ass_path;
    // The codec names of the source's subtitle tracks, all kept in their order; mov_text tracks
    // become SubRip, which Matroska holds.
    QStringList source_subtitles;
    // Replaces the source's recording time; "" removes it; nothing keeps it.
    std::optional<QString> creation_time;
    std::vector<FileAttachment> attachments;
    QString out_path;
};

enum class RemuxOutcome {
    done,
    stopped,
    // The source or the subtitle could not be read or copied here: the ffmpeg program may still
    // manage.
    input_failed,
    // The output could not be written (disk full, unwritable folder): ffmpeg would fail too.
    output_failed,
};

struct RemuxResult {
    RemuxOutcome outcome = RemuxOutcome::done;
    QString reason;
};

// Seconds of the source written so far.
using RemuxProgressFn = std::function<void(double)>;

// Whether this build can remux in-process at all.
bool remux_available();

// Writes job.out_path as Matroska; removes it unless the result is `done`. `stop` is checked
// throughout, also while a read or write waits.
RemuxResult remux_soft_subtitles(const RemuxJob& job, const RemuxProgressFn& progress = {},
                                 const std::atomic_bool* stop = nullptr);

} // namespace korvel
