#pragma once

#include "media/probe.h"
#include "timetext/file_clock.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace korvel {

// A file's facts from what was probed of it, its modification time and its camera's sidecar
// file (both read here).
FileFacts file_facts(const QString& path, const ProbeInfo& info);

// What was read of one file: its probe (kept for the run, so that no file is probed twice) and
// its facts.
struct ReadFile {
    std::shared_ptr<const ProbeInfo> probed;
    FileFacts facts;
};

// Reads every file once (probe, stat and sidecar), up to `workers` at a time, in list order of the
// result. `probe` is probe_media when empty.
std::vector<ReadFile>
read_files(const QString& ffprobe, const QStringList& files, int workers,
           const std::function<ProbeInfo(const QString&, const QString&)>& probe = {});

} // namespace korvel
