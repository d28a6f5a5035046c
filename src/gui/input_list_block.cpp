/*
 * Lays out the file table, its buttons and the line for planning problems, and turns clicks and
 * table events into signals. It never changes the list itself: whoever owns the list acts on the
 * requests, and the table shows the result through the model given to follow. Requests about
 * selected rows read the selection at the moment of the event and are not sent when it is empty.
 */
#include "gui/input_list_block.h"

#include "gui/file_table_model.h"
#include "gui/file_table_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// The height of the table, in rows; it is fixed, so a longer list scrolls.
constexpr int TABLE_ROWS = 5;
constexpr QRgb PROBLEM_COLOUR = 0xB00020;

} // namespace

InputListBlock::InputListBlock(QWidget* parent)
    : QGroupBox(u"拖拽 / 列表（将文件或文件夹拖入此处）"_s, parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);
    table_files = new FileTableView;
    table_files->setAccessibleName(u"文件列表"_s);
    grid->addWidget(table_files, 0, 0);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    btn_add_files = new QPushButton(u"添加文件"_s);
    btn_add_folder = new QPushButton(u"添加文件夹"_s);
    btn_clear = new QPushButton(u"清空"_s);
    btn_add_folder->setToolTip(u"添加一个文件夹里的全部视频（不进入子文件夹）。"_s);
    btn_clear->setToolTip(u"清空文件列表（不删除任何文件）。"_s);
    for (QPushButton* button : {btn_add_files, btn_add_folder, btn_clear})
        buttons->addWidget(button);
    // The stretch takes the spare height and keeps the three buttons together at the top.
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 1);

    // The order sets the chain's clocks and a run's order.
    auto* order = new QHBoxLayout;
    order->setSpacing(4);
    btn_up = new QPushButton(u"上移"_s);
    btn_down = new QPushButton(u"下移"_s);
    btn_sort_name = new QPushButton(u"按名称排序"_s);
    btn_sort_start = new QPushButton(u"按开始时间排序"_s);
    btn_up->setToolTip(u"把选中的文件上移一位；链式顺延按列表顺序接续计时。"_s);
    btn_down->setToolTip(u"把选中的文件下移一位；链式顺延按列表顺序接续计时。"_s);
    btn_sort_name->setToolTip(u"按文件名排序，名字里的数字按大小比较（2 排在 10 之前）。"_s);
    btn_sort_start->setToolTip(u"按表中的开始时间排序。"_s);
    for (QPushButton* button : {btn_up, btn_down, btn_sort_name, btn_sort_start})
        order->addWidget(button);
    lbl_plan_problem = new QLabel;
    lbl_plan_problem->setWordWrap(true);
    // The width hint is ignored so that a long message wraps in the space beside the buttons
    // instead of widening the window.
    lbl_plan_problem->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // palette() gives a read-only reference, so a copy is changed and set again.
    QPalette palette = lbl_plan_problem->palette();
    palette.setColor(QPalette::WindowText, QColor(PROBLEM_COLOUR));
    lbl_plan_problem->setPalette(palette);
    order->addWidget(lbl_plan_problem, 1);
    // The row spans both columns. Spare width goes to column 0, so the table grows and the buttons
    // beside it keep their width.
    grid->addLayout(order, 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    // The block keeps the height its contents ask for; extra height in the window goes elsewhere.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(btn_add_files, &QPushButton::clicked, this, &InputListBlock::add_files_requested);
    connect(btn_add_folder, &QPushButton::clicked, this, &InputListBlock::add_folder_requested);
    connect(btn_clear, &QPushButton::clicked, this, &InputListBlock::clear_requested);
    connect(btn_sort_name, &QPushButton::clicked, this, &InputListBlock::sort_by_name_requested);
    connect(btn_sort_start, &QPushButton::clicked, this, &InputListBlock::sort_by_start_requested);
    // The step is captured by value because the pair is gone after its turn of the loop, long
    // before a click. -1 moves the rows towards the top of the list, 1 towards its end.
    for (const auto& [button, step] : {std::pair{btn_up, -1}, std::pair{btn_down, 1}})
        connect(button, &QPushButton::clicked, this, [this, step = step] {
            if (const QList<int> rows = table_files->selected_rows(); !rows.isEmpty())
                emit step_rows_requested(rows, step);
        });
    // These three are passed on unchanged, signal to signal.
    connect(table_files, &FileTableView::paths_dropped, this, &InputListBlock::paths_dropped);
    connect(table_files, &FileTableView::rows_dragged, this, &InputListBlock::move_rows_requested);
    connect(table_files, &FileTableView::chosen_row_changed, this, &InputListBlock::row_chosen);
    connect(table_files, &FileTableView::remove_selected_requested, this, [this] {
        if (const QList<int> rows = table_files->selected_rows(); !rows.isEmpty())
            emit remove_rows_requested(rows);
    });
    connect(table_files, &FileTableView::clear_manual_requested, this, [this] {
        if (const QList<int> rows = table_files->selected_rows(); !rows.isEmpty())
            emit clear_manual_requested(rows);
    });
}

// The view does not take ownership of the model, so the caller keeps the table alive while it is
// shown.
void InputListBlock::follow(FileTableModel& table) {
    table_files->setModel(&table);
    // The header has its height once it has its columns.
    table_files->setFixedHeight(table_files->height_for_rows(TABLE_ROWS));
    // The signal reports later changes only, so the present problem is set by hand first.
    lbl_plan_problem->setText(table.plan_problem());
    connect(&table, &FileTableModel::plan_problem_changed, lbl_plan_problem, &QLabel::setText);
}

} // namespace korvel
