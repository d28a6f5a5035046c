#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace korvel::cli {

// How many terminal columns a text takes: East Asian wide and full-width characters take two.
int terminal_width(const QString& text);

// Rows of cells printed with their columns lined up in a terminal, two spaces apart, the last
// column unpadded.
class TextTable {
public:
    explicit TextTable(QStringList header);
    void add_row(QStringList cells);
    QString text() const;

private:
    std::vector<QStringList> rows_; // the header first
};

} // namespace korvel::cli
