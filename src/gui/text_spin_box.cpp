#include "gui/text_spin_box.h"

#include "base/settings.h"

#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace korvel {

TextSpinBox::TextSpinBox(double minimum, double maximum, double step, int decimals, QWidget* parent)
    : QAbstractSpinBox(parent), minimum_(minimum), maximum_(maximum), step_(step),
      decimals_(decimals) {
    setKeyboardTracking(true);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TextSpinBox::text_typed);
}

QString TextSpinBox::text_value() const {
    return lineEdit()->text();
}

void TextSpinBox::set_text_value(const QString& text) {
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
    value = std::clamp(value, minimum_, maximum_);
    const double scale = std::pow(10.0, decimals_);
    value = std::round(value * scale) / scale;
    set_text_value(QString::number(value, 'f', decimals_));
    emit stepped();
}

QValidator::State TextSpinBox::validate(QString&, int&) const {
    return QValidator::Acceptable;
}

void TextSpinBox::fixup(QString&) const {}

QAbstractSpinBox::StepEnabled TextSpinBox::stepEnabled() const {
    if (!isEnabled() || isReadOnly())
        return StepNone;
    return StepUpEnabled | StepDownEnabled;
}

} // namespace korvel
