/*
 * Builds the notice window around a read-only text and reports the answer by signal, leaving the
 * consequences to the receiver. The accept button only emits notice_accepted and does not close
 * the dialog; declining goes through reject(), which closes first and then signals. first_run_
 * decides on the decline button, the modality and the handling of Escape.
 */
#include "gui/compliance_dialog.h"

#include "base/compliance.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvel {

ComplianceDialog::ComplianceDialog(QWidget* parent, bool first_run)
    : QDialog(parent), btn_decline(nullptr), first_run_(first_run) {
    setWindowTitle(u"合规与使用声明"_s);
    resize(720, 520);
    setMinimumSize(560, 420);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(0);
    column->addWidget(new QLabel(u"请在使用前阅读以下内容："_s));
    column->addSpacing(8);
    auto* text = new QPlainTextEdit;
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->document()->setDocumentMargin(8);
    text->setPlainText(compliance_text());
    text->setReadOnly(true);
    column->addWidget(text, 1);
    column->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch(1);
    if (first_run_) {
        btn_decline = new QPushButton(u"不同意并退出"_s);
        // QDialog sends the close box through reject() too, so both ways out share one path.
        connect(btn_decline, &QPushButton::clicked, this, &ComplianceDialog::reject);
        buttons->addWidget(btn_decline);
    }
    btn_accept = new QPushButton(u"我已阅读并同意"_s);
    btn_accept->setDefault(true);
    connect(btn_accept, &QPushButton::clicked, this, &ComplianceDialog::notice_accepted);
    buttons->addWidget(btn_accept);
    column->addLayout(buttons);

    if (first_run_)
        setWindowModality(Qt::ApplicationModal);
}

// The close box and Escape: in first-run mode they decline.
void ComplianceDialog::reject() {
    // With WA_DeleteOnClose the closed dialog is deleted later, from the event loop, so members
    // and signals can still be used below.
    QDialog::reject();
    if (first_run_)
        emit notice_declined();
}

// Escape would end the program in first-run mode: only the button and the close box decline.
void ComplianceDialog::keyPressEvent(QKeyEvent* event) {
    // Accepting the event without acting swallows the key; the base class would answer it with
    // reject().
    if (first_run_ && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace korvel
