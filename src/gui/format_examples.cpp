#include "gui/format_examples.h"

#include "timetext/instant.h"
#include "timetext/strftime.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollBar>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// Draws an item's format with its example; the item's own text stays the bare format, which the
// field shows and the setting stores once the item is chosen.
class ExampleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale&) const override {
        return format_with_example(value.toString());
    }
};

} // namespace

QString format_with_example(const QString& format) {
    try {
        return format + u"  →  "_s + format_instant(local_now(), format.trimmed());
    } catch (const FormatError&) {
        return format;
    }
}

void show_format_examples(QComboBox* combo) {
    combo->setItemDelegate(new ExampleDelegate(combo));
    QAbstractItemView* view = combo->view();
    // The list is wider than the field, so that no example is cut off.
    view->setMinimumWidth(view->sizeHintForColumn(0) +
                          view->verticalScrollBar()->sizeHint().width() + 2 * view->frameWidth());
}

} // namespace korvel
