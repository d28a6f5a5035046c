#pragma once

#include "batch/pipeline.h"
#include "gui/interface_thread.h"

#include <QPointer>
#include <QWidget>

#include <mutex>

namespace korvel {

class Dialogs;

// The window's settings as a run reads them: on the interface thread, so that a change made
// during a run reaches the files that start after it. When the run is stopped while it waits
// (the window may be waiting for the run), the last settings read stand in.
class WindowSettingsSource : public SettingsSource {
public:
    WindowSettingsSource(InterfaceThread& interface_thread, std::function<JobSettings()> read,
                         std::function<FontChoices()> fonts, const Flag* stop);

    JobSettings job_settings() override;
    FontChoices font_choices_all() override;

private:
    InterfaceThread& interface_thread_;
    std::function<JobSettings()> read_;
    std::function<FontChoices()> fonts_;
    const Flag* stop_;
    std::mutex last_lock_;
    JobSettings last_;
    std::optional<FontChoices> last_fonts_;
};

// A run's warning, shown as a box over `parent` on the interface thread while the worker that
// gives it waits; a stopped run waits no longer, and a box not yet shown is then dropped.
WarnFn warn_on_interface_thread(InterfaceThread& interface_thread, Dialogs& dialogs,
                                QWidget* parent, const Flag* stop);

} // namespace korvel
