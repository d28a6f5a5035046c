#pragma once

#include <QDialog>

class QPushButton;

namespace korvel {

// The notice about the permitted use. In first-run mode it holds the program until the user
// accepts; declining, or closing it, ends the program. In normal mode it only shows the text.
class ComplianceDialog : public QDialog {
    Q_OBJECT
public:
    ComplianceDialog(QWidget* parent, bool first_run);

    bool first_run() const { return first_run_; }
    QPushButton* btn_accept;
    QPushButton* btn_decline; // first-run mode only, else nullptr

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

signals:
    void notice_accepted();
    void notice_declined();

private:
    bool first_run_;
};

} // namespace korvel
