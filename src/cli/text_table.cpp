#include "cli/text_table.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel::cli {

namespace {

// The ranges of East Asian wide and full-width characters that tables meet: Hangul Jamo, the CJK
// blocks with their punctuation and Kana, Hangul syllables, compatibility ideographs, vertical
// and full-width forms, and the supplementary ideographs.
bool is_wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

} // namespace

int terminal_width(const QString& text) {
    int width = 0;
    for (const char32_t c : text.toUcs4())
        width += is_wide(c) ? 2 : 1;
    return width;
}

TextTable::TextTable(QStringList header) {
    rows_.push_back(std::move(header));
}

void TextTable::add_row(QStringList cells) {
    rows_.push_back(std::move(cells));
}

QString TextTable::text() const {
    std::vector<int> widths;
    for (const QStringList& row : rows_) {
        widths.resize(std::max(widths.size(), static_cast<std::size_t>(row.size())), 0);
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[static_cast<std::size_t>(i)] =
                std::max(widths[static_cast<std::size_t>(i)], terminal_width(row[i]));
    }
    QString text;
    for (const QStringList& row : rows_) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                line += u"  "_s;
            line += row[i];
            if (i + 1 < row.size())
                line += QString(widths[static_cast<std::size_t>(i)] - terminal_width(row[i]), u' ');
        }
        while (line.endsWith(u' '))
            line.chop(1);
        text += line + u'\n';
    }
    return text;
}

} // namespace korvel::cli
