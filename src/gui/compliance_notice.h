#pragma once

#include "base/state_file.h"
#include "gui/compliance_dialog.h"

#include <QObject>
#include <QPointer>

namespace korvel {

// The notice about the permitted use: shown at start until this version was accepted, and on
// demand; accepting notes it in the state file, declining the first-run notice ends the program.
class ComplianceNotice : public QObject {
    Q_OBJECT
public:
    ComplianceNotice(QWidget* window, StateLocation state);
    ~ComplianceNotice() override;
    ComplianceNotice(const ComplianceNotice&) = delete;
    ComplianceNotice& operator=(const ComplianceNotice&) = delete;

    // The dialog while it is open.
    ComplianceDialog* compliance_dialog() const { return compliance_win_; }

    void maybe_show_compliance_notice();
    // Opens the dialog, or brings the open one to the front.
    void show_compliance_dialog(bool first_run = false);

private:
    void accept_notice();
    void decline_notice();

    QWidget* window_;
    StateLocation state_;
    QPointer<ComplianceDialog> compliance_win_;
};

} // namespace korvel
