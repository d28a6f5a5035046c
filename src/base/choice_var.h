#pragma once

#include "base/choices.h"
#include "base/settings.h"

#include <optional>
#include <stdexcept>

namespace korvel {

// A choice setting seen as its enum: the setting keeps the label (what the window shows and
// presets store), the program reads and writes the choice.
template <typename Choice> class ChoiceVar {
public:
    // Throws std::logic_error when the setting is not a choice of this enum.
    explicit ChoiceVar(SettingVar& var) : var_(&var) {
        const SettingRow* row = setting_row(var);
        if (row == nullptr || row->choice != choice_table<Choice>())
            throw std::logic_error("ChoiceVar over a setting of another type: " +
                                   var.name().toStdString());
    }

    SettingVar& var() const { return *var_; }

    // The choice the label stands for; nothing for a text that is none of the labels.
    std::optional<Choice> get() const {
        for (const ChoiceLabel<Choice>& entry : choice_labels(Choice{}))
            if (var_->text() == QStringView(entry.label))
                return entry.value;
        return std::nullopt;
    }
    // Throws SettingReadError naming the allowed labels for a text that is none of them.
    Choice value() const { return parse_choice<Choice>(var_->text()); }
    Choice value_or(Choice fallback) const { return get().value_or(fallback); }

    void set(Choice value) const { var_->set(choice_label(value)); }

private:
    SettingVar* var_;
};

} // namespace korvel
