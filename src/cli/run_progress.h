#pragma once

#include "batch/run_tally.h"

#include <QString>

namespace korvel::cli {

// Shows a run's tally on the terminal: a total bar with the time left and a bar per file under
// way when the output is a terminal, else one line per finished file.
class RunProgress {
public:
    using Clock = RunTally::Clock;

    explicit RunProgress(bool interactive) : interactive_(interactive) {}

    // Lines to print for good (the finished files); the message goes into the tally.
    QString handle(const ProgressMessage& message, Clock::time_point now);

    // The live block of bars (interactive only; "" otherwise), one line per row, each ending in LF.
    QString block(Clock::time_point now) const;

    const RunTally& tally() const { return tally_; }

private:
    QString file_label(int index) const;

    bool interactive_;
    RunTally tally_;
};

// "[#####.....]" of the given width.
QString progress_bar(int percent, int width);
// Seconds as "MM:SS", or "H:MM:SS" from one hour on.
QString clock_text(long long seconds);

} // namespace korvel::cli
