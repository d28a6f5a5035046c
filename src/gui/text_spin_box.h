#pragma once

#include <QAbstractSpinBox>

namespace korvel {

struct NumberRange;

// A spin box over a number's text. It takes only text that can become a number of its kind, and
// announces a typed text only when it is a number within the range; a text left unfinished or out
// of range when editing ends goes back to the last good one. Its arrows (and the Up and Down
// keys) step within the range.
class TextSpinBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    // decimals: the digits after the point that a step writes (0 for whole numbers, which then
    // take no point either).
    TextSpinBox(double minimum, double maximum, double step, int decimals,
                QWidget* parent = nullptr);
    explicit TextSpinBox(const NumberRange& range, QWidget* parent = nullptr);

    QString text_value() const;
    // Shows a text without announcing it as typed; it becomes the last good text.
    void set_text_value(const QString& text);
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

signals:
    // A number within the range was typed.
    void text_typed(const QString& text);
    // A step has written its new text.
    void stepped();

protected:
    StepEnabled stepEnabled() const override;

private:
    void on_text_edited(const QString& text);
    void restore_unfinished();

    double minimum_;
    double maximum_;
    double step_;
    int decimals_;
    QString last_good_;
};

} // namespace korvel
