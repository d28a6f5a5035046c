#pragma once

#include "fonts/font_catalogue.h"

#include <QObject>
#include <QStringList>

class QWidget;

namespace korvel {

class Dialogs;
class Settings;

// The fonts the stamp can be drawn with: the catalogue found at start and the files picked since,
// the list on offer (Chinese fonts only, or all), and the commands that change them.
class FontPanel : public QObject {
    Q_OBJECT
public:
    FontPanel(QWidget* window, Settings& settings, FontCatalogue catalogue, Dialogs& dialogs);

    const FontCatalogue& catalogue() const { return fonts_; }
    // The fonts on offer, as the setting "只显示中文字体" chooses them.
    const FontChoices& font_choices() const;
    QStringList offered_names() const;

    // The box "只显示中文字体" changed: the list follows, and a choice it no longer offers
    // becomes the system's default font.
    void on_toggle_font_cn_only();
    // A font file chosen in a chooser is listed and chosen.
    void pick_font_file();

signals:
    void offered_changed(const QStringList& names, const QString& chosen);
    // The command may have changed the chosen font.
    void changed();

private:
    void show_font_choices();

    QWidget* window_;
    Settings& settings_;
    FontCatalogue fonts_;
    Dialogs& dialogs_;
};

} // namespace korvel
