/*
 * Stacks the main window's blocks and works out the size at which none of them has to scroll. The
 * constructor builds two parts, a page of settings blocks inside a scroll area and a pinned column
 * under it, and keeps both in members. full_size_hint() later asks each part for its own hint and
 * combines them, so it follows whatever the blocks need at that moment.
 */
#include "gui/main_view.h"

#include "gui/input_list_block.h"
#include "gui/lower_blocks.h"
#include "gui/output_block.h"
#include "gui/stamp_frames.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace korvel {

namespace {

QVBoxLayout* block_column(QWidget* parent = nullptr) {
    auto* column = parent ? new QVBoxLayout(parent) : new QVBoxLayout;
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(4);
    return column;
}

} // namespace

MainView::MainView(Settings& settings, const QStringList& font_names,
                   const std::function<void()>& on_change, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    settings_page_ = new QWidget;
    QVBoxLayout* settings_column = block_column(settings_page_);
    output = new OutputBlock(settings, on_change, settings_page_);
    inputs = new InputListBlock(settings_page_);
    stamp = new StampPanel(settings, font_names, on_change, settings_page_);
    custom_text = new CustomTextBlock(settings, on_change, settings_page_);
    settings_column->addWidget(output);
    settings_column->addWidget(inputs);
    settings_column->addWidget(stamp);
    settings_column->addWidget(custom_text);
    settings_column->addStretch(1);
    settings_area = new QScrollArea(this);
    settings_area->setFrameShape(QFrame::NoFrame);
    // The page grows with the window, and never shrinks below what its controls need.
    settings_area->setWidgetResizable(true);
    settings_area->setWidget(settings_page_);
    column->addWidget(settings_area, 1);

    // Made without a parent because this widget already has `column` as its layout; addLayout()
    // below takes ownership of it.
    QVBoxLayout* pinned = block_column();
    run = new RunBlock(this);
    progress = new ProgressBlock(this);
    pinned->addWidget(run);
    pinned->addWidget(progress);
    column->addLayout(pinned);
    pinned_ = pinned;
}

QSize MainView::full_size_hint() const {
    const QSize page = settings_page_->sizeHint();
    const QSize below = pinned_->sizeHint();
    // Room for the vertical scroll bar, should the window still come out too short.
    const int bar = settings_area->verticalScrollBar()->sizeHint().width();
    // The parts stand one above the other, so widths compete and heights add up: a page of 700x600
    // with a bar of 15 over a pinned part of 650x90 gives 715x690. The plain sum holds because
    // `column` has no margins or spacing.
    return {std::max(page.width() + bar, below.width()), page.height() + below.height()};
}

} // namespace korvel
