#pragma once

#include <QGroupBox>

class QPushButton;

namespace korvel {

class FileListWidget;

// Block "拖拽 / 列表（将文件或文件夹拖入此处）": the input list and its buttons.
class InputListBlock : public QGroupBox {
    Q_OBJECT
public:
    explicit InputListBlock(QWidget* parent = nullptr);

    FileListWidget* list_files;
    QPushButton* btn_add_files;
    QPushButton* btn_add_folder;
    QPushButton* btn_clear;
};

} // namespace korvel
