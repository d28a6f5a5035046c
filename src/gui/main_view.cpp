#include "gui/main_view.h"

#include "gui/input_list_block.h"
#include "gui/lower_blocks.h"
#include "gui/output_block.h"
#include "gui/stamp_frames.h"

#include <QVBoxLayout>

namespace korvel {

MainView::MainView(Settings& settings, const QStringList& font_names,
                   const std::function<void()>& on_change, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(4);
    output = new OutputBlock(settings, on_change, this);
    inputs = new InputListBlock(this);
    stamp = new StampTab(settings, font_names, on_change, this);
    custom_text = new CustomTextBlock(settings, on_change, this);
    run = new RunBlock(this);
    progress = new ProgressBlock(this);
    column->addWidget(output);
    column->addWidget(inputs);
    column->addWidget(stamp, 1);
    column->addWidget(custom_text);
    column->addWidget(run);
    column->addWidget(progress);
}

} // namespace korvel
