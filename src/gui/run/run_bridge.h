#pragma once

#include "batch/pipeline.h"
#include "gui/interface_thread.h"

#include <QPointer>
#include <QWidget>

namespace korvel {

class Dialogs;

// A run's warning, shown as a box over `parent` on the interface thread while the worker that
// gives it waits; a stopped run waits no longer, and a box not yet shown is then dropped.
WarnFn warn_on_interface_thread(InterfaceThread& interface_thread, Dialogs& dialogs,
                                QWidget* parent, const Flag* stop);

} // namespace korvel
