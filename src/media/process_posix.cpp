#include "media/process.h"

#include <QProcess>

namespace korvel {

void hidden_spawn_options(QProcess&) {}

void ChildProcess::terminate() {
    if (process_->state() != QProcess::NotRunning)
        process_->terminate(); // SIGTERM: ffmpeg closes its output cleanly
}

} // namespace korvel
