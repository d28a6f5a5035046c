#include "media/process.h"

#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace korvel {

void hidden_spawn_options(QProcess& process, const QStringList& args) {
    // Runs in the child between fork and exec: system calls only.
    process.setChildProcessModifier([parent = getpid(), handed = named_descriptors(args)] {
#ifdef Q_OS_LINUX
        // A program killed outright (SIGKILL, a lost terminal) cannot stop its children itself:
        // the kernel kills them instead.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127); // the parent died before the request took hold
#else
        (void)parent;
#endif
        for (const int fd : handed)
            fcntl(fd, F_SETFD, 0); // kept open across exec
    });
}

void ChildProcess::terminate() {
    if (process_->state() != QProcess::NotRunning)
        process_->terminate(); // SIGTERM: ffmpeg closes its output cleanly
}

} // namespace korvel
