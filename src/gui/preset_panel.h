#pragma once

#include "presets/preset_store.h"

#include <QObject>
#include <QStringList>

class QWidget;

namespace korvel {

class Dialogs;
class Settings;

// The row of parameter presets: the list on offer and the commands apply, save as, overwrite
// and delete, with their questions and messages.
class PresetPanel : public QObject {
    Q_OBJECT
public:
    PresetPanel(QWidget* window, Settings& settings, const StateLocation& state, Dialogs& dialogs);

    const PresetStore& store() const { return presets_; }

    // Reads the stored names and offers them (names_changed); gives them.
    QStringList refresh_preset_list();
    // Selects the preset applied last, as the state file notes it, while it is still stored.
    void select_last_preset();
    // Selects none, and the next start selects none either.
    void forget_last_preset();
    void on_preset_apply_selected();
    void on_preset_save_as();
    void on_preset_save_overwrite();
    void on_preset_delete();

signals:
    void names_changed(const QStringList& names);
    // A preset's values were written into the settings.
    void applied();

private:
    void show_preset_outcome(const PresetOutcome& outcome);

    QWidget* window_;
    Settings& settings_;
    PresetStore presets_;
    Dialogs& dialogs_;
};

} // namespace korvel
