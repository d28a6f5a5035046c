#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <optional>

namespace korvel {

class SettingVar;
class TextSpinBox;

// The X and Y boxes of the stamp's place. They show the settings' custom place, or a place
// derived for the video the preview shows (where a preset puts the stamp there, or a custom place
// set on a video of another size carried over to it), which the settings never hold. An edit, a
// step or leaving a box writes the numbers both boxes show as the custom place, so that the user
// goes on from the place seen.
class PlaceSpins : public QObject {
    Q_OBJECT
public:
    PlaceSpins(TextSpinBox* x, TextSpinBox* y, SettingVar& x_var, SettingVar& y_var,
               QObject* parent = nullptr);

    // None shows the settings' numbers.
    void show_derived(std::optional<QPoint> place);
    const std::optional<QPoint>& derived() const { return derived_; }

signals:
    // The boxes' numbers were written into the settings.
    void edited();

private:
    void show();
    void write();

    QPointer<TextSpinBox> x_;
    QPointer<TextSpinBox> y_;
    SettingVar& x_var_;
    SettingVar& y_var_;
    std::optional<QPoint> derived_;
    bool writing_ = false;
};

} // namespace korvel
