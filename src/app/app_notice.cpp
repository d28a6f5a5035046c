// The state file's notice: the check at start, the dialog, accepting and declining.
#include "app/app.h"

#include "base/compliance.h"
#include "gui/compliance_dialog.h"

#include <QMainWindow>

#include <nlohmann/json.hpp>

namespace korvel {

void App::maybe_show_compliance_notice() {
    if (!notice_accepted(load_state(state_)))
        show_compliance_dialog(true);
}

void App::show_compliance_dialog(bool first_run) {
    if (compliance_win_ && compliance_win_->isVisible()) {
        compliance_win_->raise();
        compliance_win_->activateWindow();
        return;
    }
    delete compliance_win_.data();
    auto* dialog = new ComplianceDialog(root_, first_run);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    compliance_win_ = dialog;
    QObject::connect(dialog, &ComplianceDialog::notice_accepted, &guard_,
                     [this] { accept_notice(); });
    QObject::connect(dialog, &ComplianceDialog::notice_declined, &guard_,
                     [this] { decline_notice(); });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    if (first_run)
        dialog->setFocus(Qt::ActiveWindowFocusReason);
}

void App::accept_notice() {
    nlohmann::ordered_json record = load_state(state_);
    mark_notice_accepted(record, local_time_now_text());
    save_state(state_, record);
    if (compliance_win_)
        compliance_win_->accept();
}

// Ends the program: closing the last window ends the event loop. Nothing is written.
void App::decline_notice() {
    root_->close();
}

} // namespace korvel
