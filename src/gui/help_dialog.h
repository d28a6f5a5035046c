#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QList>
#include <QString>

class QPushButton;
class QTextBrowser;

namespace korvel {

// A command of the menus and its key, as the help lists them.
struct CommandKey {
    QString command;
    QKeySequence key;
};

// The help text: how a batch of videos is stamped, step by step, then the keys.
QString help_html(const QList<CommandKey>& keys);

// "使用说明": the help text in a window of its own that leaves the main window usable.
class HelpDialog : public QDialog {
    Q_OBJECT
public:
    HelpDialog(QWidget* parent, const QList<CommandKey>& keys);

    QTextBrowser* text;
    QPushButton* btn_close;
};

} // namespace korvel
