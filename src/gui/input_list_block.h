#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QPushButton;

namespace korvel {

class FileListWidget;
class InputListModel;

// Block "拖拽 / 列表（将文件或文件夹拖入此处）": the input list and its buttons.
class InputListBlock : public QGroupBox {
    Q_OBJECT
public:
    explicit InputListBlock(QWidget* parent = nullptr);

    // Shows the model's entries and their marks from now on; the model starts empty, as the list
    // does.
    void follow(const InputListModel& model);

    FileListWidget* list_files;
    QPushButton* btn_add_files;
    QPushButton* btn_add_folder;
    QPushButton* btn_clear;

signals:
    void add_files_requested();
    void add_folder_requested();
    void clear_requested();
    void paths_dropped(const QStringList& paths);
    // The rows selected when the Delete key or the context menu asked to remove them.
    void remove_rows_requested(const QList<int>& rows);
};

} // namespace korvel
