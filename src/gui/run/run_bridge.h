#pragma once

#include "batch/pipeline.h"
#include "gui/interface_thread.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <mutex>

namespace korvel {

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

// A run's messages on their way to the interface thread: posted from any thread, they are handed
// to `take` there in the order they were posted, by a call queued in the event loop of `context`.
// The poster never waits, and nothing runs while the run says nothing. A message that comes while
// `take` is still at work (showing a box) waits until it returns.
class InterfaceMessages : public MessageSink {
public:
    InterfaceMessages(QObject* context, std::function<void(const ProgressMessage&)> take);

    void post(ProgressMessage message) override;

private:
    void deliver();

    QPointer<QObject> context_;
    std::function<void(const ProgressMessage&)> take_;
    MessageQueue waiting_;
    std::atomic<bool> scheduled_{false};
    bool delivering_ = false; // on the interface thread only
};

} // namespace korvel
