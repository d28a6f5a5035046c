/*
 * Lets a line edit take local files and folders dragged onto it. The enter, move and drop handlers
 * share one test for local URLs, and a drop leaves as a signal, so the edit's own text is not
 * touched here.
 */
#include "gui/drop_targets.h"

#include "input/file_names.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace korvel {

bool carries_files(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

namespace {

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
    // A mixed drop is taken for its local entries alone: two files and one web address give two
    // paths.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << QDir::toNativeSeparators(local_file_name(url));
    return paths;
}

FolderDropEdit::FolderDropEdit(QWidget* parent) : QLineEdit(parent) {
    setAcceptDrops(true);
}

void FolderDropEdit::dragEnterEvent(QDragEnterEvent* event) {
    accept_files(event);
}

// Answers as on entering; QLineEdit's own handler would judge the move by whether it carries text.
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

} // namespace korvel
