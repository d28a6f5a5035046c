/*
 * Shows the file table and turns gestures on it into signals; it does not move or remove rows
 * itself. Drags are told apart by their data: table rows end in rows_dragged with the place to put
 * them, local files in paths_dropped. The row being looked at is worked out again whenever the
 * selection or the current cell changes, and then announced.
 */
#include "gui/file_table_view.h"

#include "gui/drop_targets.h"
#include "gui/file_table_model.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>

#include <QMimeData>
#include <QScrollBar>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel {

FileTableView::FileTableView(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // Drops belong between rows, so the indicator is to be a line there and not a frame around a
    // cell.
    setDragDropOverwriteMode(false);
    setDropIndicatorShown(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle); // a long path keeps its folder's start and its name
    setAlternatingRowColors(true);
    // Fixed heights keep all rows at the default size, which height_for_rows() multiplies by.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    act_remove_selected = new QAction(u"移除所选"_s, this);
    connect(act_remove_selected, &QAction::triggered, this,
            &FileTableView::remove_selected_requested);
    auto* clear_manual = new QAction(u"清除手动时间"_s, this);
    connect(clear_manual, &QAction::triggered, this, &FileTableView::clear_manual_requested);
    addActions({act_remove_selected, clear_manual});
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void FileTableView::setModel(QAbstractItemModel* model) {
    // The base class goes first: a column's resize mode can be set only once the header has its
    // sections from the model.
    QTableView::setModel(model);
    QHeaderView* header = horizontalHeader();
    header->setMinimumSectionSize(fontMetrics().horizontalAdvance(u"文件"_s) + 16);
    for (int column = 0; column < FILE_COLUMN_COUNT; ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(static_cast<int>(FileColumn::File), QHeaderView::Stretch);
}

QStringList FileTableView::entries() const {
    QStringList texts;
    if (!model())
        return texts;
    for (int row = 0; row < model()->rowCount(); ++row)
        texts << model()->index(row, static_cast<int>(FileColumn::File)).data().toString();
    return texts;
}

// `text` has to be in the form the cell shows, which can differ from the stored entry where a path
// holds bytes that are not UTF-8.
int FileTableView::row_of(const QString& text) const {
    return static_cast<int>(entries().indexOf(text));
}

// Needs a selection model, so a model must have been set; chosen_row() checks for one before it
// calls this.
QList<int> FileTableView::selected_rows() const {
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    // The selection model lists rows in no promised order; sorting makes the first one the topmost
    // for chosen_row().
    std::sort(rows.begin(), rows.end());
    return rows;
}

int FileTableView::chosen_row() const {
    if (!selectionModel())
        return -1;
    const QModelIndex current = currentIndex();
    // The current row need not be selected, for example after a Ctrl+click has just taken it out
    // of the selection.
    if (current.isValid() && selectionModel()->isRowSelected(current.row()))
        return current.row();
    const QList<int> rows = selected_rows();
    return rows.isEmpty() ? -1 : rows.first();
}

void FileTableView::selectionChanged(const QItemSelection& selected,
                                     const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    emit chosen_row_changed(chosen_row());
}

// The current cell can move while the selection stays the same, so this handler announces too. One
// click may therefore send the signal twice, even with the same row.
void FileTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    emit chosen_row_changed(chosen_row());
}

int FileTableView::height_for_rows(int rows) const {
    // Room for the horizontal scroll bar is counted even while it is hidden, so that it covers no
    // row when it appears.
    return horizontalHeader()->sizeHint().height() + rows * verticalHeader()->defaultSectionSize() +
           horizontalScrollBar()->sizeHint().height() + 2 * frameWidth();
}

int FileTableView::drop_row(const QPoint& pos) const {
    // The upper half of a row means before it, the lower half after it: if row 2 spans y 40 to 59,
    // a drop at 55 gives 3. Below the last row the result is the row count, the end of the table.
    const QModelIndex at = indexAt(pos);
    if (!at.isValid())
        return model() ? model()->rowCount() : 0;
    const QRect cell = visualRect(at);
    return pos.y() > cell.center().y() ? at.row() + 1 : at.row();
}

void FileTableView::dragEnterEvent(QDragEnterEvent* event) {
    if (!FileTableModel::dragged_rows(event->mimeData()).isEmpty() ||
        carries_files(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileTableView::dragMoveEvent(QDragMoveEvent* event) {
    if (FileTableModel::dragged_rows(event->mimeData()).isEmpty() &&
        !carries_files(event->mimeData())) {
        event->ignore();
        return;
    }
    // The indicator line between rows, drawn by the base class.
    QTableView::dragMoveEvent(event);
    // Has to follow the base class, whose own check of the drag against the model can leave the
    // event ignored.
    event->acceptProposedAction();
}

void FileTableView::dropEvent(QDropEvent* event) {
    const QList<int> rows = FileTableModel::dragged_rows(event->mimeData());
    if (!rows.isEmpty()) {
        // Copy, so that the drag's end removes nothing: the model has moved the rows.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        emit rows_dragged(rows, drop_row(event->position().toPoint()));
        // The base class's dropEvent() is not called, so the dragging state and the drawn
        // indicator are cleared here.
        setState(QAbstractItemView::NoState);
        viewport()->update();
        return;
    }
    if (!carries_files(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit paths_dropped(dropped_paths(event->mimeData()));
    setState(QAbstractItemView::NoState);
    viewport()->update();
}

void FileTableView::keyPressEvent(QKeyEvent* event) {
    // While a cell's editor is open, Delete belongs to its text and must not remove files.
    if (event->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState) {
        emit remove_selected_requested();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace korvel
