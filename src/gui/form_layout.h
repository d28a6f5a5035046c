#pragma once

#include <QGridLayout>
#include <QLabel>

namespace korvel {

class Settings;
class TextSpinBox;

// The places of a grid cell: left, right, centred or stretched across the cell.
inline constexpr Qt::Alignment LEFT = Qt::AlignLeft | Qt::AlignVCenter;
inline constexpr Qt::Alignment RIGHT = Qt::AlignRight | Qt::AlignVCenter;
inline constexpr Qt::Alignment CENTRED = Qt::AlignCenter;
inline constexpr Qt::Alignment STRETCHED = Qt::AlignVCenter;

// A label in a grid cell.
QLabel* add_label(QGridLayout* grid, const QString& text, int row, int column,
                  Qt::Alignment place = LEFT);

// A grid with the spacing every frame of the main window uses.
QGridLayout* frame_grid(QWidget* frame);

// A group-box title shows every "&" as typed, not as a mnemonic mark.
QString literal_ampersands(const QString& text);

} // namespace korvel
