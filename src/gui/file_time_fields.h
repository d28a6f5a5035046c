#pragma once

#include <QList>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QWidget;

namespace korvel {

class Settings;

// The controls of how files give their own clock: the footage's zone, the clock correction, the
// name pattern and how creation_time is read, each bound to its setting and marked while its
// text cannot be read.
struct FileTimeFields {
    QComboBox* zone = nullptr;
    QLineEdit* clock_offset = nullptr;
    QLineEdit* name_pattern = nullptr;
    QComboBox* creation_time_as = nullptr;
    // What only the file-time mode reads: every control above but the zone (which also gives
    // the outputs' creation_time), with its label.
    QList<QWidget*> file_time_only;
};

// Adds the four controls to `grid`, two to a row from `row` on, each field in `field_column`
// and `field_column` + 2 with its label before it.
FileTimeFields add_file_time_fields(QGridLayout* grid, int row, int field_column,
                                    Settings& settings);

} // namespace korvel
