#pragma once

#include "batch/pipeline.h"
#include "batch/run_plan.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace korvel {

// The plan a run of the window reads: the settings and every file's start as the run's plan gives
// them. Each file reads it as it starts; the window puts a new plan in when the user changes a
// setting during the run, so the files not yet started follow it, while a file under way keeps
// what it read. A file whose source differs from what was planned (its size or modification time)
// is refused.
class LivePlan : public SettingsSource {
public:
    struct Snapshot {
        JobSettings settings;
        FontChoices fonts;
        std::vector<std::optional<Instant>> starts; // by position in the run's list of files
        // Each file as planned, by position: its path as listed and its size and time then.
        QStringList sources;
        std::vector<SourceStamp> stamps;
        // Why the settings give no start now (a setting that does not read); "" when they do.
        QString problem;
    };

    explicit LivePlan(Snapshot first);

    // Takes the place of the plan for the files that start from now on.
    void replace(Snapshot next);
    std::shared_ptr<const Snapshot> current() const;

    JobSettings job_settings() override;
    FontChoices font_choices_all() override;
    FileStart file_start(const FileTask& task) override;

private:
    mutable std::mutex lock_;
    std::shared_ptr<const Snapshot> current_;
};

} // namespace korvel
