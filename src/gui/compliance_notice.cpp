/*
 * Ties the notice dialog to the state file and the main window. The dialog's signals lead to
 * accept_notice, which records and then closes, or decline_notice, which closes the window.
 * compliance_win_ is a QPointer, so it turns null when the dialog deletes itself on closing.
 */
#include "gui/compliance_notice.h"

#include "base/compliance.h"
#include "base/settings.h"

#include <nlohmann/json.hpp>

namespace korvel {

ComplianceNotice::ComplianceNotice(QWidget* window, StateLocation state)
    : window_(window), state_(std::move(state)) {}

ComplianceNotice::~ComplianceNotice() {
    // The dialog's parent is the window, not this object, so it could otherwise outlive its owner.
    // Deleting null does nothing.
    delete compliance_win_.data();
}

void ComplianceNotice::maybe_show_compliance_notice() {
    if (!notice_accepted(load_state(state_)))
        show_compliance_dialog(true);
}

void ComplianceNotice::show_compliance_dialog(bool first_run) {
    if (compliance_win_ && compliance_win_->isVisible()) {
        compliance_win_->raise();
        compliance_win_->activateWindow();
        return;
    }
    // A dialog that is closed but still waiting for its deferred deletion is removed now, before
    // the pointer is reused.
    delete compliance_win_.data();
    auto* dialog = new ComplianceDialog(window_, first_run);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    compliance_win_ = dialog;
    connect(dialog, &ComplianceDialog::notice_accepted, this, [this] { accept_notice(); });
    connect(dialog, &ComplianceDialog::notice_declined, this, [this] { decline_notice(); });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    if (first_run)
        dialog->setFocus(Qt::ActiveWindowFocusReason);
}

void ComplianceNotice::accept_notice() {
    // The state is loaded afresh and marked, so its other entries are written back with it.
    nlohmann::ordered_json record = load_state(state_);
    mark_notice_accepted(record, local_time_now_text());
    save_state(state_, record);
    // accept() does not pass through reject(), so closing here sends no notice_declined.
    if (compliance_win_)
        compliance_win_->accept();
}

// Ends the program: closing the last window ends the event loop. Nothing is written.
void ComplianceNotice::decline_notice() {
    window_->close();
}

} // namespace korvel
