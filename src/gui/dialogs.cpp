/*
 * Answers the Dialogs interface with Qt's modal boxes and choosers. The three file and folder
 * pickers share choose(), which sets up one QFileDialog, runs it and returns the selected paths;
 * the single-path pickers take the first of them. On systems without a chooser of their own,
 * choose() also switches to Qt's dialog and adjusts its columns and size before showing it.
 */
#include "gui/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// Builds the form Qt parses, with the patterns in brackets and separated by spaces: "Video" with
// *.mp4 and *.mov gives "Video (*.mp4 *.mov)".
QStringList filter_texts(const QList<FileFilter>& filters) {
    QStringList texts;
    for (const FileFilter& filter : filters)
        texts << filter.name + u" ("_s + filter.patterns.join(u' ') + u')';
    return texts;
}

// Windows and macOS have their own choosers, readable and in the system's language; elsewhere
// Qt's chooser is the one the program can size and that Qt's catalogue puts into Chinese.
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
constexpr bool SYSTEM_CHOOSER = true;
#else
constexpr bool SYSTEM_CHOOSER = false;
#endif

// Room for long file names beside the size, type and date columns.
constexpr QSize CHOOSER_SIZE_PX(900, 560);
constexpr int CHOOSER_SCREEN_PERCENT = 90;

// The detail columns (size, type, date) follow their texts, so that none is cut short; the name
// column takes the rest.
void fit_columns(const QFileDialog& dialog) {
    // The view is looked up by the object name Qt gives it inside its own dialog. If it is not
    // found, the columns keep their defaults.
    auto* view = dialog.findChild<QTreeView*>(u"treeView"_s);
    if (!view)
        return;
    QHeaderView* header = view->header();
    // The last column would otherwise stretch as well and share the free width with the name
    // column.
    header->setStretchLastSection(false);
    // This sets every column, so the exception for column 0 has to follow it.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
}

void size_chooser(QFileDialog& dialog, const QWidget* parent) {
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    QSize size = CHOOSER_SIZE_PX;
    // On a screen with 1280x600 available the bound is 1152x540, so the chooser becomes 900x540;
    // on a large screen it keeps 900x560.
    if (screen)
        size = size.boundedTo(screen->availableSize() * CHOOSER_SCREEN_PERCENT / 100);
    // The minimum is applied last and wins over the screen bound, so the dialog's controls still
    // fit on a very small screen.
    dialog.resize(size.expandedTo(dialog.minimumSizeHint()));
}

// The chooser's answer: the chosen paths, none when cancelled.
QStringList choose(QWidget* parent, const QString& title, QFileDialog::FileMode mode,
                   const QList<FileFilter>& filters = {}) {
    QFileDialog dialog(parent, title);
    dialog.setFileMode(mode);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!filters.isEmpty())
        dialog.setNameFilters(filter_texts(filters));
    if (!SYSTEM_CHOOSER) {
        // Must come before the two calls below: it makes Qt create its own widgets, and without
        // them there is no tree view to fit.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        fit_columns(dialog);
        size_chooser(dialog, parent);
    }
    // exec() runs a nested event loop, so other events of the program are still handled while the
    // chooser is open.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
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
    // Closing the box or pressing Escape does not give Yes, so it counts as no.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

QStringList MessageBoxDialogs::pick_files(QWidget* parent, const QString& title,
                                          const QList<FileFilter>& filters) {
    return choose(parent, title, QFileDialog::ExistingFiles, filters);
}

QString MessageBoxDialogs::pick_file(QWidget* parent, const QString& title,
                                     const QList<FileFilter>& filters) {
    // value(0) of an empty list is an empty string, which is how a cancelled choice reaches the
    // caller.
    return choose(parent, title, QFileDialog::ExistingFile, filters).value(0);
}

QString MessageBoxDialogs::pick_folder(QWidget* parent, const QString& title) {
    return choose(parent, title, QFileDialog::Directory).value(0);
}

QString MessageBoxDialogs::pick_colour(QWidget* parent, const QString& title,
                                       const QString& initial) {
    const QColor start = QColor::fromString(initial);
    const QColor picked =
        QColorDialog::getColor(start.isValid() ? start : QColor(Qt::white), parent, title);
    // HexRgb leaves out any alpha and writes lower case, so #ff8800 is returned as #FF8800.
    return picked.isValid() ? picked.name(QColor::HexRgb).toUpper() : QString();
}

std::optional<QString> MessageBoxDialogs::ask_text(QWidget* parent, const QString& title,
                                                   const QString& prompt, const QString& initial) {
    // ok tells an accepted empty line from a cancelled prompt; the returned text is empty in both
    // cases.
    bool ok = false;
    QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace korvel
