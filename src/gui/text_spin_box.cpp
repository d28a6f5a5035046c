/*
 * A spin box that holds its value as text, so a number keeps the form in which it was typed.
 * Typing runs through validate(), and acceptable text becomes last_good_ and is announced by
 * text_typed(); steps compute a rounded number and announce stepped(). When editing ends on
 * anything else, last_good_ is put back.
 */
#include "gui/text_spin_box.h"

#include "base/setting_values.h"
#include "base/settings.h"

#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace korvel {

TextSpinBox::TextSpinBox(double minimum, double maximum, double step, int decimals, QWidget* parent)
    : QAbstractSpinBox(parent), minimum_(minimum), maximum_(maximum), step_(step),
      decimals_(decimals) {
    setKeyboardTracking(true);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TextSpinBox::on_text_edited);
    // Before the owners' own slots, which then see the restored text.
    connect(this, &QAbstractSpinBox::editingFinished, this, &TextSpinBox::restore_unfinished);
}

TextSpinBox::TextSpinBox(const NumberRange& range, QWidget* parent)
    : TextSpinBox(range.minimum, range.maximum, range.step, range.decimals, parent) {}

QString TextSpinBox::text_value() const {
    return lineEdit()->text();
}

void TextSpinBox::set_text_value(const QString& text) {
    // Taken without validation, so the caller answers for the text. setText() does not emit
    // textEdited, so no text_typed() follows.
    last_good_ = text;
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

void TextSpinBox::stepBy(int steps) {
    double value = minimum_;
    try {
        value = read_real(text_value()) + steps * step_;
    } catch (const SettingReadError&) {
        // A text that is no number steps from the bottom of the range.
    }
    // With a range of 0 to 20 and a step of 1, two steps up from "19" give 21, held at 20. Text
    // that is no number yields the minimum itself, as no step is added.
    value = std::clamp(value, minimum_, maximum_);
    const double scale = std::pow(10.0, decimals_);
    value = std::round(value * scale) / scale;
    set_text_value(QString::number(value, 'f', decimals_));
    emit stepped();
}

QValidator::State TextSpinBox::validate(QString& input, int&) const {
    const QString allowed =
        decimals_ > 0 ? QStringLiteral("0123456789+-.eE ") : QStringLiteral("0123456789+- ");
    for (const QChar c : input)
        if (!allowed.contains(c))
            return QValidator::Invalid;
    try {
        const double value =
            decimals_ > 0 ? read_real(input) : static_cast<double>(read_int(input));
        // Out of range counts as unfinished, not invalid: with 8 to 512, the "3" on the way to
        // "32" must stay typable.
        return value >= minimum_ && value <= maximum_ ? QValidator::Acceptable
                                                      : QValidator::Intermediate;
    } catch (const SettingReadError&) {
        return QValidator::Intermediate; // on its way to a number: "", "-", "1e"
    }
}

void TextSpinBox::fixup(QString& input) const {
    input = last_good_;
}

void TextSpinBox::on_text_edited(const QString& text) {
    QString copy = text;
    int pos = 0;
    if (validate(copy, pos) != QValidator::Acceptable)
        return;
    last_good_ = text;
    emit text_typed(text);
}

void TextSpinBox::restore_unfinished() {
    QString text = text_value();
    int pos = 0;
    if (validate(text, pos) != QValidator::Acceptable)
        set_text_value(last_good_);
}

QAbstractSpinBox::StepEnabled TextSpinBox::stepEnabled() const {
    if (!isEnabled() || isReadOnly())
        return StepNone;
    // Both arrows stay enabled at the ends of the range; stepBy() clamps there and still emits
    // stepped().
    return StepUpEnabled | StepDownEnabled;
}

} // namespace korvel
