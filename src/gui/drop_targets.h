#pragma once

#include <QLineEdit>

class QMimeData;

namespace korvel {

// Whether a drag carries at least one local file or folder.
bool carries_files(const QMimeData* data);
// The local files and folders a drop carries, in its order, in the system's notation.
QStringList dropped_paths(const QMimeData* data);

// The output folder entry: besides typing, a folder can be dropped on it.
class FolderDropEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FolderDropEdit(QWidget* parent = nullptr);

signals:
    void paths_dropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace korvel
