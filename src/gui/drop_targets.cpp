#include "gui/drop_targets.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

bool carries_files(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

template <typename Event> void accept_files(Event* event) {
    if (carries_files(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace

QStringList dropped_paths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << QDir::toNativeSeparators(url.toLocalFile());
    return paths;
}

FolderDropEdit::FolderDropEdit(QWidget* parent) : QLineEdit(parent) {
    setAcceptDrops(true);
}

void FolderDropEdit::dragEnterEvent(QDragEnterEvent* event) {
    accept_files(event);
}

void FolderDropEdit::dragMoveEvent(QDragMoveEvent* event) {
    accept_files(event);
}

void FolderDropEdit::dropEvent(QDropEvent* event) {
    if (!carries_files(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit paths_dropped(dropped_paths(event->mimeData()));
}

FileListWidget::FileListWidget(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    auto* remove = new QAction(u"移除所选"_s, this);
    connect(remove, &QAction::triggered, this, &FileListWidget::remove_selected_requested);
    addAction(remove);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

QStringList FileListWidget::entries() const {
    QStringList texts;
    for (int row = 0; row < count(); ++row)
        texts << item(row)->text();
    return texts;
}

void FileListWidget::dragEnterEvent(QDragEnterEvent* event) {
    accept_files(event);
}

void FileListWidget::dragMoveEvent(QDragMoveEvent* event) {
    accept_files(event);
}

void FileListWidget::dropEvent(QDropEvent* event) {
    if (!carries_files(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit paths_dropped(dropped_paths(event->mimeData()));
}

void FileListWidget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        emit remove_selected_requested();
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace korvel
