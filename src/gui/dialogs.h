#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace korvel {

// One filter of a file chooser: its name and its patterns ("Video", {"*.mp4", "*.mov"}).
struct FileFilter {
    QString name;
    QStringList patterns;
};

// Every message box and chooser of the desktop program goes through here, so that tests can
// answer them. A cancelled chooser gives an empty answer.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void info(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) = 0;

    // Several existing files, in the chooser's order.
    virtual QStringList pick_files(QWidget* parent, const QString& title,
                                   const QList<FileFilter>& filters) = 0;
    // One existing file.
    virtual QString pick_file(QWidget* parent, const QString& title,
                              const QList<FileFilter>& filters) = 0;
    virtual QString pick_folder(QWidget* parent, const QString& title) = 0;
    // A colour as "#RRGGBB".
    virtual QString pick_colour(QWidget* parent, const QString& title, const QString& initial) = 0;
    // A line of text; nothing when the user cancels.
    virtual std::optional<QString> ask_text(QWidget* parent, const QString& title,
                                            const QString& prompt, const QString& initial) = 0;
};

// The real, modal message boxes and choosers.
class MessageBoxDialogs : public Dialogs {
public:
    void info(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;
    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override;
    QStringList pick_files(QWidget* parent, const QString& title,
                           const QList<FileFilter>& filters) override;
    QString pick_file(QWidget* parent, const QString& title,
                      const QList<FileFilter>& filters) override;
    QString pick_folder(QWidget* parent, const QString& title) override;
    QString pick_colour(QWidget* parent, const QString& title, const QString& initial) override;
    std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& prompt,
                                    const QString& initial) override;
};

} // namespace korvel
