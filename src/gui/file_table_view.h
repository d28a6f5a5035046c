#pragma once

#include <QList>
#include <QStringList>
#include <QTableView>

class QAction;

namespace korvel {

// The file table: files and folders can be dropped on it, its rows dragged to another place, the
// selected rows removed by the Delete key or its context menu, and their typed starts cleared.
class FileTableView : public QTableView {
    Q_OBJECT
public:
    explicit FileTableView(QWidget* parent = nullptr);

    // Sizes the columns to their content, the file column taking the rest.
    void setModel(QAbstractItemModel* model) override;

    // The file column's texts, top to bottom.
    QStringList entries() const;
    // The row whose file column shows `text`; -1 for none.
    int row_of(const QString& text) const;
    QList<int> selected_rows() const;
    // The row a person is looking at: the current row while it is selected, else the first
    // selected one; -1 when no row is selected.
    int chosen_row() const;
    // The height that shows the header and this many rows.
    int height_for_rows(int rows) const;

    QAction* act_remove_selected; // the context menu's "移除所选", also offered by the menu bar

signals:
    void paths_dropped(const QStringList& paths);
    // The rows dragged within the table, to stand before the row now at `before`.
    void rows_dragged(const QList<int>& rows, int before);
    void remove_selected_requested();
    void clear_manual_requested();
    // The selection or the current row changed; chosen_row() tells the row now looked at.
    void chosen_row_changed(int row);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    // Where a drop at `pos` of the viewport puts the dragged rows.
    int drop_row(const QPoint& pos) const;
};

} // namespace korvel
