#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QLabel;
class QPushButton;

namespace korvel {

class FileTableModel;
class FileTableView;

// Block "拖拽 / 列表（将文件或文件夹拖入此处）": the file table, its buttons and the line that says
// why no start can be planned.
class InputListBlock : public QGroupBox {
    Q_OBJECT
public:
    explicit InputListBlock(QWidget* parent = nullptr);

    // Shows the table from now on.
    void follow(FileTableModel& table);

    FileTableView* table_files;
    QPushButton* btn_add_files;
    QPushButton* btn_add_folder;
    QPushButton* btn_clear;
    QPushButton* btn_up;
    QPushButton* btn_down;
    QPushButton* btn_sort_name;
    QPushButton* btn_sort_start;
    QLabel* lbl_plan_problem;

signals:
    void add_files_requested();
    void add_folder_requested();
    void clear_requested();
    void paths_dropped(const QStringList& paths);
    // The rows selected when the Delete key or the context menu asked to remove them.
    void remove_rows_requested(const QList<int>& rows);
    // The selected rows, one place up (-1) or down (+1).
    void step_rows_requested(const QList<int>& rows, int step);
    // Rows dragged to stand before the row now at `before`.
    void move_rows_requested(const QList<int>& rows, int before);
    void sort_by_name_requested();
    void sort_by_start_requested();
    // The rows whose typed starts the context menu takes away.
    void clear_manual_requested(const QList<int>& rows);
    // The row looked at in the table; -1 for none.
    void row_chosen(int row);
};

} // namespace korvel
