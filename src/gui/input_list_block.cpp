#include "gui/input_list_block.h"

#include "gui/drop_targets.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

constexpr int LIST_LINES = 4;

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
}

} // namespace korvel
