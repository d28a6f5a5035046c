#pragma once

#include "base/settings.h"
#include "base/state_file.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>

namespace korvel {

inline constexpr int PRESET_NAME_MAX_LENGTH = 60;

// Turns what the user typed into a preset name that is safe as a file name: runs of forbidden
// characters become one "_", runs of white space one blank, the ends are trimmed, an empty name
// becomes "未命名", and the name is cut to 60 characters.
QString sanitize_preset_name(const QString& text);

// Reads a preset file; throws JsonFileError when it is unreadable, not UTF-8 or not JSON.
nlohmann::ordered_json read_preset_file(const QString& path);

// What the window shows after a preset command.
struct PresetMessage {
    enum class Box { None, Information, Warning, Error };
    Box box = Box::None;
    QString title;
    QString text;
};

struct PresetOutcome {
    PresetMessage message;
    bool refresh_list = false;        // the preset list changed or may have changed
    std::optional<QString> selection; // the new text of the preset selection, when it changes
    bool ask_for_name = false;        // nothing was selected: save under a new name instead
};

// The question before saving under a new name.
struct PresetNamePrompt {
    QString title;
    QString prompt;
    QString initial_text;
};
PresetNamePrompt preset_name_prompt(const QString& selection);

// The named presets: one file "NAME.json" each, in the folder "presets" beside the state file.
class PresetStore {
public:
    explicit PresetStore(StateLocation location);

    const StateLocation& location() const { return location_; }

    // The presets folder, created when missing (a failure to create it is left to the callers
    // that write there).
    QString preset_dir() const;
    QString preset_path(const QString& text) const;
    // The stored names: "默认" first, the rest by their lower-cased form, code point by code point.
    QStringList list_presets() const;

    // Applies the selected preset and notes it in the state file as the last one applied.
    PresetOutcome apply_selected(const QString& selection, Settings& settings,
                                 const std::function<void()>& on_applied = {}) const;
    // Saves under the typed name (nullopt: the prompt was cancelled), replacing any preset of the
    // same name.
    PresetOutcome save_as(const std::optional<QString>& typed_name, const Settings& settings) const;
    PresetOutcome save_overwrite(const QString& selection, const Settings& settings) const;
    // Deletes the selected preset once confirm(title, text) agrees.
    PresetOutcome delete_selected(
        const QString& selection,
        const std::function<bool(const QString& title, const QString& text)>& confirm) const;

    // The plain operations under the commands; they throw with the user's text.
    QString save(const QString& text, const Settings& settings) const; // gives the stored name
    bool remove(const QString& text) const; // false when there was no such preset

private:
    PresetOutcome save_reporting(const QString& text, const Settings& settings,
                                 const QString& saved_lead, const QString& failed_lead) const;

    StateLocation location_;
};

} // namespace korvel
