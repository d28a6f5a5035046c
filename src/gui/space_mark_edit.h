#pragma once

#include <QLineEdit>

namespace korvel {

// A line edit that marks each blank of its text with a faint "␣", so that a field holding a
// space does not look empty. The text itself is what was typed; the marks are only drawn.
class SpaceMarkEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit SpaceMarkEdit(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace korvel
