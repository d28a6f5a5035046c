/*
 * Helpers that make labels and grids and escape titles for the window's frames.
 */
#include "gui/form_layout.h"

using namespace Qt::StringLiterals;

namespace korvel {

QLabel* add_label(QGridLayout* grid, const QString& text, int row, int column,
                  Qt::Alignment place) {
    auto* label = new QLabel(text);
    grid->addWidget(label, row, column, place);
    return label;
}

QGridLayout* frame_grid(QWidget* frame) {
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    return grid;
}

QString literal_ampersands(const QString& text) {
    QString escaped = text;
    // Qt reads "&&" as one literal ampersand, so "R&D" is passed on as "R&&D" and appears as
    // "R&D".
    return escaped.replace(u"&"_s, u"&&"_s);
}

} // namespace korvel
