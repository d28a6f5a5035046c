#pragma once

#include <QString>

#include <functional>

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
void bind_check_box(QCheckBox* box, SettingVar& var);
// The radio button writes `value` and is checked while the setting holds it.
void bind_radio(QRadioButton* button, SettingVar& var, const QString& value);
// Editable combo boxes write what is typed and what is chosen; read-only ones what is chosen.
void bind_combo(QComboBox* combo, SettingVar& var);
void bind_spin(TextSpinBox* spin, SettingVar& var);

// Calls `fn` whenever a key is released in the widget.
void on_key_release(QWidget* widget, std::function<void()> fn);

// Widths given in characters (the width of "0") of the widget's font.
int chars_width(const QWidget* widget, int chars);
void set_width_chars(QWidget* widget, int chars);     // fixed
void set_min_width_chars(QWidget* widget, int chars); // grows with its cell

} // namespace korvel
