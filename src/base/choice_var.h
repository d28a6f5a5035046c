#pragma once

#include "base/choices.h"
#include "base/settings.h"

#include <optional>
#include <stdexcept>

namespace korvel {

// A choice setting seen as its enum: the setting holds the choice, the window shows and presets
// store its label.
template <typename Choice> class ChoiceVar {
public:
    // Throws std::logic_error when the setting is not a choice of this enum.
    explicit ChoiceVar(SettingVar& var) : var_(&var) {
        if (var.type().choice != choice_table<Choice>())
            throw std::logic_error("ChoiceVar over a setting of another type: " +
                                   var.name().toStdString());
    }

    SettingVar& var() const { return *var_; }

    // Always a choice: a setting holds one of its choices.
    std::optional<Choice> get() const { return value(); }
    Choice value() const { return var_->get<Choice>(); }
    Choice value_or(Choice) const { return value(); }

    void set(Choice value) const { var_->set_value(static_cast<long long>(value)); }

private:
    SettingVar* var_;
};

} // namespace korvel
