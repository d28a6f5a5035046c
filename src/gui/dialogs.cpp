#include "gui/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

QString filter_text(const QList<FileFilter>& filters) {
    QStringList parts;
    for (const FileFilter& filter : filters)
        parts << filter.name + u" ("_s + filter.patterns.join(u' ') + u')';
    return parts.join(u";;"_s);
}

} // namespace

void MessageBoxDialogs::info(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

void MessageBoxDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

void MessageBoxDialogs::error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

bool MessageBoxDialogs::ask_yes_no(QWidget* parent, const QString& title, const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

QStringList MessageBoxDialogs::pick_files(QWidget* parent, const QString& title,
                                          const QList<FileFilter>& filters) {
    return QFileDialog::getOpenFileNames(parent, title, QString(), filter_text(filters));
}

QString MessageBoxDialogs::pick_file(QWidget* parent, const QString& title,
                                     const QList<FileFilter>& filters) {
    return QFileDialog::getOpenFileName(parent, title, QString(), filter_text(filters));
}

QString MessageBoxDialogs::pick_folder(QWidget* parent, const QString& title) {
    return QFileDialog::getExistingDirectory(parent, title);
}

QString MessageBoxDialogs::pick_colour(QWidget* parent, const QString& title,
                                       const QString& initial) {
    const QColor start = QColor::fromString(initial);
    const QColor picked =
        QColorDialog::getColor(start.isValid() ? start : QColor(Qt::white), parent, title);
    return picked.isValid() ? picked.name(QColor::HexRgb).toUpper() : QString();
}

std::optional<QString> MessageBoxDialogs::ask_text(QWidget* parent, const QString& title,
                                                   const QString& prompt, const QString& initial) {
    bool ok = false;
    QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace korvel
