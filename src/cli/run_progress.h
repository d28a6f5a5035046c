#pragma once

#include "batch/progress.h"

#include <QString>

#include <chrono>
#include <map>

namespace korvel::cli {

// Follows a run's messages for the terminal: a total bar with the time left and a bar per file
// under way when the output is a terminal, else one line per finished file.
class RunProgress {
public:
    using Clock = std::chrono::steady_clock;

    RunProgress(bool interactive, Clock::time_point start);

    // Lines to print for good (finished files, the probing notice). Updates the state.
    QString handle(const ProgressMessage& message, Clock::time_point now);

    // The live block of bars (interactive only; "" otherwise), one line per row, each ending in LF.
    QString block(Clock::time_point now) const;

    int total_percent() const;

private:
    QString file_label(int index) const;

    bool interactive_;
    Clock::time_point start_;
    int count_ = 0;
    std::map<int, QString> names_;
    std::map<int, int> percents_;
    std::map<int, bool> active_; // files with progress and not yet done
};

// "[#####.....]" of the given width.
QString progress_bar(int percent, int width);
// Seconds as "MM:SS", or "H:MM:SS" from one hour on.
QString clock_text(long long seconds);

} // namespace korvel::cli
