// The preset row: list, apply, save, overwrite, delete.
#include "app/app.h"

#include "gui/dialogs.h"
#include "gui/main_view.h"
#include "gui/output_block.h"

#include <QComboBox>
#include <QMainWindow>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace korvel {

// Signals are blocked so that refilling the combo does not pass for a choice. If the name in the
// setting is no longer listed, findText gives -1 and the combo shows no entry, while the setting
// keeps its text.
QStringList App::refresh_preset_list() {
    QStringList names = presets_.list_presets();
    QComboBox* combo = view_->output->cbo_preset;
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(names);
    // The list changes, the selection does not.
    combo->setCurrentIndex(combo->findText(settings_.var_preset_sel.text()));
    return names;
}

// Carries out what a preset command reports, in a fixed order: the list first, so that it can hold
// a new name before that name is selected, and the message last, when the row is up to date. An
// outcome without a selection leaves the setting alone.
void App::show_preset_outcome(const PresetOutcome& outcome) {
    if (outcome.refresh_list)
        refresh_preset_list();
    if (outcome.selection)
        settings_.var_preset_sel.set(*outcome.selection);
    const PresetMessage& message = outcome.message;
    switch (message.box) {
    case PresetMessage::Box::None:
        break;
    case PresetMessage::Box::Information:
        dialogs_.info(root_, message.title, message.text);
        break;
    case PresetMessage::Box::Warning:
        dialogs_.warning(root_, message.title, message.text);
        break;
    case PresetMessage::Box::Error:
        dialogs_.error(root_, message.title, message.text);
        break;
    }
}

void App::on_preset_apply_selected() {
    show_preset_outcome(presets_.apply_selected(settings_.var_preset_sel.text(), settings_,
                                                [this] { on_any_change(); }));
}

// The typed text is handed on as it comes, absent or not; save_as has to deal with an absent name.
void App::on_preset_save_as() {
    const PresetNamePrompt prompt = preset_name_prompt(settings_.var_preset_sel.text());
    const std::optional<QString> typed =
        dialogs_.ask_text(root_, prompt.title, prompt.prompt, prompt.initial_text);
    show_preset_outcome(presets_.save_as(typed, settings_));
}

void App::on_preset_save_overwrite() {
    const PresetOutcome outcome =
        presets_.save_overwrite(settings_.var_preset_sel.text(), settings_);
    // This outcome is dropped in favour of the one from on_preset_save_as, so the user sees a
    // single result.
    if (outcome.ask_for_name) {
        on_preset_save_as();
        return;
    }
    show_preset_outcome(outcome);
}

void App::on_preset_delete() {
    show_preset_outcome(presets_.delete_selected(settings_.var_preset_sel.text(),
                                                 [this](const QString& title, const QString& text) {
                                                     // The question is passed in as a function, so the
                                                     // preset code gets its yes or no without knowing the
                                                     // dialogs.
                                                     return dialogs_.ask_yes_no(root_, title, text);
                                                 }));
}

} // namespace korvel
