#pragma once

#include <QAbstractSpinBox>

namespace korvel {

// A spin box whose text is whatever the user typed, numbers outside the range and text that is
// no number included; only its arrows (and the Up and Down keys) step, and they keep to the range.
class TextSpinBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    // decimals: the digits after the point that a step writes (0 for whole numbers).
    TextSpinBox(double minimum, double maximum, double step, int decimals,
                QWidget* parent = nullptr);

    QString text_value() const;
    // Shows a text without announcing it as typed.
    void set_text_value(const QString& text);
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

signals:
    void text_typed(const QString& text);
    // A step has written its new text.
    void stepped();

protected:
    StepEnabled stepEnabled() const override;

private:
    double minimum_;
    double maximum_;
    double step_;
    int decimals_;
};

} // namespace korvel
