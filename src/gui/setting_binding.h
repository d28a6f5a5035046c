#pragma once

#include "base/choice_var.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace korvel {

class SettingVar;
class TextSpinBox;

// Each binding keeps a control and a setting in step: every edit of the control is written into
// the setting at once, and a write by the program (a preset, a chooser) shows in the control.
void bind_line_edit(QLineEdit* edit, SettingVar& var);
// A colour field: it takes only what can become "#RRGGBB", writes a complete colour only, and
// goes back to the setting's colour when editing ends on an unfinished one.
void bind_colour_edit(QLineEdit* edit, SettingVar& var);
void bind_check_box(QCheckBox* box, SettingVar& var);
// Editable combo boxes write what is typed and what is chosen; read-only ones what is chosen.
void bind_combo(QComboBox* combo, SettingVar& var);
// An editable combo box whose first item names the default that the empty text stands for:
// choosing that item (or typing its text) writes "", and "" shows it.
void bind_combo_default_first(QComboBox* combo, SettingVar& var);

// What is wrong with a setting's text, in the user's words; "" when it can be read.
using ProblemFn = std::function<QString(const QString&)>;
// Marks `shown` (a field, or the combo box holding `edit`) while the setting's text has a
// problem: the text turns red, a warning sign shows in `edit`, and the tooltip leads with the
// problem. The text itself stays as typed. `edit` is `shown` or one of its children.
void mark_unreadable(QWidget* shown, QLineEdit* edit, SettingVar& var, ProblemFn problem);

// The forms of the choice bindings below that need no enum type.
void bind_radio(QRadioButton* button, SettingVar& var, std::function<bool()> is_on,
                std::function<void()> write);
// The combo box offers `labels`; `write` takes the index chosen, `index` gives the one to show.
void bind_indexed_combo(QComboBox* combo, SettingVar& var, const QStringList& labels,
                        std::function<void(int)> write, std::function<int()> index);

// The radio button writes `value` and is checked while the setting holds it.
template <typename Choice>
void bind_radio(QRadioButton* button, ChoiceVar<Choice> choice, Choice value) {
    bind_radio(
        button, choice.var(), [choice, value] { return choice.get() == value; },
        [choice, value] { choice.set(value); });
}

// The combo box offers the choice's labels in their order, writes the one chosen and shows the
// setting's.
template <typename Choice> void bind_combo(QComboBox* combo, ChoiceVar<Choice> choice) {
    std::vector<Choice> values;
    for (const ChoiceLabel<Choice>& entry : choice_labels(Choice{}))
        values.push_back(entry.value);
    bind_indexed_combo(
        combo, choice.var(), choice_label_list<Choice>(),
        [choice, values](int index) { choice.set(values.at(static_cast<std::size_t>(index))); },
        [choice, values] {
            const auto at = std::find(values.begin(), values.end(), choice.get());
            return at == values.end() ? -1 : static_cast<int>(at - values.begin());
        });
}
void bind_spin(TextSpinBox* spin, SettingVar& var);

// Calls `fn` whenever a key is released in the widget.
void on_key_release(QWidget* widget, std::function<void()> fn);

// Widths given in characters (the width of "0") of the widget's font.
int chars_width(const QWidget* widget, int chars);
void set_width_chars(QWidget* widget, int chars);     // fixed
void set_min_width_chars(QWidget* widget, int chars); // grows with its cell

} // namespace korvel
