/*
 * Shows time formats in a combo box's list together with what they give right now.
 * format_with_example builds the joined text, and the delegate measures and draws it in two pieces
 * so that the examples start in one column. The model's data is only read, so choosing an item
 * still yields the bare format.
 */
#include "gui/format_examples.h"

#include "timetext/instant.h"
#include "timetext/strftime.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// The first two characters, both spaces, also serve as the gap between the widest format and the
// column of examples.
constexpr QStringView ARROW = u"  →  ";

// Draws an item's format with its example, the examples lined up in a column; the item's own
// text stays the bare format, which the field shows and the setting stores once it is chosen.
class ExampleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale&) const override {
        return format_with_example(value.toString());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        // initStyleOption has filled the text through displayText, so this is the format, the
        // arrow and the example in one string. It is cleared so that the style paints just the
        // background and selection, and the text is drawn by hand below.
        const QString shown = item.text;
        item.text.clear();
        const QWidget* widget = item.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        const QRect text_area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
        const QString format = index.data().toString();
        const QPalette::ColorRole role =
            item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
        painter->save();
        painter->setPen(item.palette.color(QPalette::Normal, role));
        painter->setFont(item.font);
        // The same margin that Qt's common style leaves beside item text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect inner = text_area.adjusted(margin, 0, -margin, 0);
        painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, format);
        // The two are equally long when the format could not be formatted; then there is no
        // example to draw. Otherwise the rest, trimmed, starts with the arrow.
        if (shown.size() > format.size()) {
            const QRect example = inner.adjusted(format_column(item, index), 0, 0, 0);
            painter->drawText(example, Qt::AlignLeft | Qt::AlignVCenter,
                              shown.mid(format.size()).trimmed());
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString format = index.data().toString();
        const QString shown = format_with_example(format);
        const QFontMetrics metrics(option.font);
        const int aligned = format_column(option, index) +
                            metrics.horizontalAdvance(shown.mid(format.size()).trimmed());
        // The base hint measures the joined text, but a short format's example still starts after
        // the widest one and may reach further right. Four average characters leave room for the
        // margins.
        size.setWidth(std::max(size.width(), aligned + 4 * metrics.averageCharWidth()));
        return size;
    }

private:
    // Where the examples start: after the widest format and the arrow's room.
    static int format_column(const QStyleOptionViewItem& option, const QModelIndex& index) {
        const QFontMetrics metrics(option.font);
        int widest = 0;
        // Every row is measured on each call, for painting and for size hints alike, which suits a
        // short list only.
        for (int row = 0; row < index.model()->rowCount(index.parent()); ++row)
            widest = std::max(widest,
                              metrics.horizontalAdvance(index.sibling(row, 0).data().toString()));
        return widest + metrics.horizontalAdvance(ARROW.left(2).toString());
    }
};

} // namespace

QString format_with_example(const QString& format) {
    try {
        // Only the formatter gets the trimmed text. The result begins with the format exactly as
        // given, since the delegate cuts it at format.size().
        return format + ARROW.toString() + format_instant(local_now(), format.trimmed());
    } catch (const FormatError&) {
        return format;
    }
}

// Call this once the items are in: the row count and the width are taken from the list as it
// stands.
void show_format_examples(QComboBox* combo) {
    // setItemDelegate takes no ownership; the combo box deletes the delegate as its parent.
    combo->setItemDelegate(new ExampleDelegate(combo));
    // Every format in view at once: the list is short.
    combo->setMaxVisibleItems(std::max(combo->maxVisibleItems(), combo->count()));
    QAbstractItemView* view = combo->view();
    // The list is wider than the field, so that no example is cut off.
    view->setMinimumWidth(view->sizeHintForColumn(0) +
                          view->verticalScrollBar()->sizeHint().width() + 2 * view->frameWidth());
}

} // namespace korvel
