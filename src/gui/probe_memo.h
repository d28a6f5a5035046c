#pragma once

#include "batch/run_plan.h"
#include "media/probe.h"

#include <QHash>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

namespace korvel {

// What was probed of each listed file, shared by the list's reading and the preview's, so that a
// file is probed once while the window runs: a second asker of a file that has not changed (its
// size and modification time) gets the first answer, waiting for it while it is being made. Any
// thread may ask.
class ProbeMemo {
public:
    // The probe of `listed` (the path as listed; a name that is not UTF-8 keeps its bytes),
    // made by `probe` when nothing is known of the file as it is now.
    std::shared_ptr<const ProbeInfo> get(const QString& listed,
                                         const std::function<ProbeInfo()>& probe);
    // How many probes were made.
    int made() const;

private:
    struct Known {
        std::optional<SourceStamp> stamp;
        std::shared_future<std::shared_ptr<const ProbeInfo>> answer;
    };
    mutable std::mutex lock_;
    QHash<QString, Known> known_;
    int made_ = 0;
};

} // namespace korvel
