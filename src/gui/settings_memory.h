#pragma once

#include "base/debouncer.h"
#include "base/state_file.h"
#include "presets/last_settings.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>

class QWidget;

namespace korvel {

class InputListModel;
class Settings;

// Keeps the settings, the output folder the user chose and the window's place from one start of
// the program to the next: read once at start, written a moment after each change and once more
// when it goes.
class SettingsMemory : public QObject {
    Q_OBJECT
public:
    static constexpr int SAVE_DELAY_MS = 1000;

    SettingsMemory(QWidget* window, Settings& settings, InputListModel& inputs,
                   StateLocation state);
    // Saves once more when it was watching.
    ~SettingsMemory() override;
    SettingsMemory(const SettingsMemory&) = delete;
    SettingsMemory& operator=(const SettingsMemory&) = delete;

    // Reads the file into the settings and the output folder; gives the window's place and what
    // could not be read, for the window to show.
    LastSettingsRead restore();
    // From now on a change of a setting or of the window's place is saved SAVE_DELAY_MS after
    // the last one.
    void watch();
    void save_now();
    bool save_pending() const { return saver_.pending(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SessionExtras extras() const;
    QRect current_place() const;

    QPointer<QWidget> window_;
    Settings& settings_;
    InputListModel& inputs_;
    StateLocation state_;
    // The window's place the last time it was neither maximized nor minimized.
    std::optional<QRect> normal_place_;
    Debouncer saver_;
    bool watching_ = false;
};

// The note for the user after reading the last settings; "" when all went well.
QString last_settings_note(const LastSettingsRead& read);

} // namespace korvel
