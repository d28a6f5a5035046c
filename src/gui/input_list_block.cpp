#include "gui/input_list_block.h"

#include "gui/drop_targets.h"
#include "gui/input_list_model.h"
#include "input/file_names.h"

#include <QColor>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

constexpr int LIST_LINES = 4;
constexpr QRgb UNREADABLE_COLOUR = 0xB00020;

} // namespace

InputListBlock::InputListBlock(QWidget* parent)
    : QGroupBox(u"拖拽 / 列表（将文件或文件夹拖入此处）"_s, parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    list_files = new FileListWidget;
    list_files->setUniformItemSizes(true);
    const int line = list_files->fontMetrics().height() + 2;
    list_files->setFixedHeight(LIST_LINES * line + 2 * list_files->frameWidth() + 4);
    row->addWidget(list_files, 1);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    btn_add_files = new QPushButton(u"添加文件"_s);
    btn_add_folder = new QPushButton(u"添加文件夹"_s);
    btn_clear = new QPushButton(u"清空"_s);
    for (QPushButton* button : {btn_add_files, btn_add_folder, btn_clear})
        buttons->addWidget(button);
    buttons->addStretch(1);
    row->addLayout(buttons);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(btn_add_files, &QPushButton::clicked, this, &InputListBlock::add_files_requested);
    connect(btn_add_folder, &QPushButton::clicked, this, &InputListBlock::add_folder_requested);
    connect(btn_clear, &QPushButton::clicked, this, &InputListBlock::clear_requested);
    connect(list_files, &FileListWidget::paths_dropped, this, &InputListBlock::paths_dropped);
    connect(list_files, &FileListWidget::remove_selected_requested, this, [this] {
        QList<int> rows;
        for (QListWidgetItem* item : list_files->selectedItems())
            rows << list_files->row(item);
        if (!rows.isEmpty())
            emit remove_rows_requested(rows);
    });
}

void InputListBlock::follow(const InputListModel& model) {
    // Items are added and taken one by one, so that the others keep their state of the last run.
    connect(&model, &InputListModel::added, list_files, [this, &model] {
        const QStringList& entries = model.entries();
        for (qsizetype row = list_files->count(); row < entries.size(); ++row)
            list_files->addItem(display_path(entries[row])); // bytes not UTF-8 as U+FFFD
    });
    connect(&model, &InputListModel::rows_removed, list_files, [this](const QList<int>& rows) {
        for (const int row : rows)
            delete list_files->takeItem(row);
    });
    connect(&model, &InputListModel::cleared, list_files, &QListWidget::clear);
    connect(&model, &InputListModel::marked_unreadable, list_files,
            [this, &model](const QString& entry) {
                QListWidgetItem* item =
                    list_files->item(static_cast<int>(model.entries().indexOf(entry)));
                if (!item)
                    return;
                item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
                item->setForeground(QColor(UNREADABLE_COLOUR));
                item->setToolTip(unreadable_text(entry));
                item->setData(Qt::AccessibleDescriptionRole, unreadable_text(entry));
            });
}

} // namespace korvel
