/*
 * Carries the preset commands between the settings, the preset store and the dialogs. Each command
 * passes the selected name or the typed one to the store and gets back an outcome, which
 * show_preset_outcome() turns into a new list, a new selection and a message. The preset applied
 * last is remembered in the state file, apart from the selection held in the settings.
 */
#include "gui/preset_panel.h"

#include "gui/dialogs.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace korvel {

PresetPanel::PresetPanel(QWidget* window, Settings& settings, const StateLocation& state,
                         Dialogs& dialogs)
    : window_(window), settings_(settings), presets_(state), dialogs_(dialogs) {}

QStringList PresetPanel::refresh_preset_list() {
    QStringList names = presets_.list_presets();
    emit names_changed(names);
    return names;
}

void PresetPanel::select_last_preset() {
    const nlohmann::ordered_json state = load_state(presets_.location());
    const auto last = state.find("last_preset");
    // A missing or non-string entry counts as no preset; get<std::string>() would throw on another
    // type.
    if (last == state.end() || !last->is_string())
        return;
    const QString name = QString::fromStdString(last->get<std::string>());
    // Only the selection is set; no values are applied here. A name that is no longer stored
    // leaves the selection as it was.
    if (presets_.list_presets().contains(name))
        settings_.var_preset_sel.set(name);
}

void PresetPanel::forget_last_preset() {
    settings_.var_preset_sel.set(QString());
    nlohmann::ordered_json state = load_state(presets_.location());
    // erase() gives the number of keys removed, so the state file is written only if a name was
    // noted.
    if (state.erase("last_preset") > 0)
        save_state(presets_.location(), state);
}

void PresetPanel::show_preset_outcome(const PresetOutcome& outcome) {
    // The list is refreshed before the selection, so that a newly saved name is on offer when it
    // gets selected; the message comes last, over a row that is already up to date.
    if (outcome.refresh_list)
        refresh_preset_list();
    if (outcome.selection)
        settings_.var_preset_sel.set(*outcome.selection);
    const PresetMessage& message = outcome.message;
    switch (message.box) {
    case PresetMessage::Box::None:
        break;
    case PresetMessage::Box::Information:
        dialogs_.info(window_, message.title, message.text);
        break;
    case PresetMessage::Box::Warning:
        dialogs_.warning(window_, message.title, message.text);
        break;
    case PresetMessage::Box::Error:
        dialogs_.error(window_, message.title, message.text);
        break;
    }
}

void PresetPanel::on_preset_apply_selected() {
    // The callback runs inside apply_selected(), so applied() is emitted before any message about
    // the outcome appears.
    show_preset_outcome(presets_.apply_selected(settings_.var_preset_sel.text(), settings_,
                                                [this] { emit applied(); }));
}

void PresetPanel::on_preset_save_as() {
    const PresetNamePrompt prompt = preset_name_prompt(settings_.var_preset_sel.text());
    const std::optional<QString> typed =
        dialogs_.ask_text(window_, prompt.title, prompt.prompt, prompt.initial_text);
    show_preset_outcome(presets_.save_as(typed, settings_));
}

void PresetPanel::on_preset_save_overwrite() {
    const PresetOutcome outcome =
        presets_.save_overwrite(settings_.var_preset_sel.text(), settings_);
    // This outcome is dropped unshown, because on_preset_save_as() asks for the name and shows an
    // outcome of its own.
    if (outcome.ask_for_name) {
        on_preset_save_as();
        return;
    }
    show_preset_outcome(outcome);
}

void PresetPanel::on_preset_delete() {
    show_preset_outcome(presets_.delete_selected(
        settings_.var_preset_sel.text(), [this](const QString& title, const QString& text) {
            return dialogs_.ask_yes_no(window_, title, text);
        }));
}

} // namespace korvel
