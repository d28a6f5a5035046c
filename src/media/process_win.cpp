#include "media/process.h"

#include <QProcess>

#include <windows.h>

namespace korvel {

void hidden_spawn_options(QProcess& process, const QStringList&) {
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
        if (args->startupInfo == nullptr)
            return; // without a start-up record no options are used
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = SW_HIDE;
        args->flags |= CREATE_NO_WINDOW;
    });
}

void ChildProcess::terminate() {
    // Console programs ignore the close request QProcess::terminate() sends on Windows.
    if (process_->state() != QProcess::NotRunning)
        process_->kill();
}

} // namespace korvel
