#pragma once

#include <QLineEdit>
#include <QListWidget>

class QMimeData;

namespace korvel {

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

// The input list: files and folders can be dropped on it, and the selected entries removed by the
// Delete key or its context menu.
class FileListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit FileListWidget(QWidget* parent = nullptr);

    QStringList entries() const;

signals:
    void paths_dropped(const QStringList& paths);
    void remove_selected_requested();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace korvel
