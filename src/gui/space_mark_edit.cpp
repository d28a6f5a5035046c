#include "gui/space_mark_edit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace korvel {

namespace {

// The gap a line edit keeps between its contents rectangle and the first character.
constexpr int TEXT_INSET_PX = 2;
constexpr QChar MARK(0x2423); // OPEN BOX

} // namespace

SpaceMarkEdit::SpaceMarkEdit(QWidget* parent) : QLineEdit(parent) {}

void SpaceMarkEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    const QString shown = displayText();
    if (!shown.contains(u' ') || echoMode() != Normal)
        return;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                               .marginsRemoved(textMargins())
                               .adjusted(TEXT_INSET_PX, 0, -TEXT_INSET_PX, 0);
    const QFontMetrics metrics = fontMetrics();
    // A text that scrolls has no fixed place for its characters; it shows other text anyway.
    if (metrics.horizontalAdvance(shown) > contents.width() ||
        layoutDirection() != Qt::LeftToRight || !(alignment() & Qt::AlignLeft))
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const int mark_width = metrics.horizontalAdvance(MARK);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] != u' ')
            continue;
        const int left = contents.left() + metrics.horizontalAdvance(shown.left(i));
        const int width = metrics.horizontalAdvance(shown.mid(i, 1));
        const QRect cell(left + (width - mark_width) / 2, contents.top(), mark_width,
                         contents.height());
        painter.drawText(cell, Qt::AlignCenter, QString(MARK));
    }
}

} // namespace korvel
