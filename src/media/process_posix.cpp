#include "media/process.h"

#include <QProcess>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace korvel {

void hidden_spawn_options([[maybe_unused]] QProcess& process) {
#ifdef Q_OS_LINUX
    // A program killed outright (SIGKILL, a lost terminal) cannot stop its children itself: the
    // kernel kills them instead. Runs in the child between fork and exec.
    process.setChildProcessModifier([parent = getpid()] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127); // the parent died before the request took hold
    });
#endif
}

void ChildProcess::terminate() {
    if (process_->state() != QProcess::NotRunning)
        process_->terminate(); // SIGTERM: ffmpeg closes its output cleanly
}

} // namespace korvel
