#pragma once

#include <QGroupBox>
#include <QList>
#include <QPoint>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvel {

class PlaceSpins;
class Settings;
class SettingVar;
class TextSpinBox;

using ChangeFn = std::function<void()>;

// The 13 date-time formats the format combo box offers.
QStringList offered_time_formats();

// Frame "批量模式 & 起始/间隔": how start instants are assigned, and how files give their own.
// Each field is enabled in the modes that read it.
class BatchModeFrame : public QGroupBox {
    Q_OBJECT
public:
    BatchModeFrame(Settings& settings, const ChangeFn& on_change, QWidget* parent = nullptr);
    QPushButton* btn_pick_txt;

signals:
    void pick_txt_requested();
};

// Frame "时间与格式": running or static clock, the format and the weekday. The formats on offer
// show what they give today.
class TimeFormatFrame : public QGroupBox {
    Q_OBJECT
public:
    TimeFormatFrame(Settings& settings, const ChangeFn& on_change, QWidget* parent = nullptr);
};

// Frame "位置与样式（时间戳）": position, font and the look of the stamp.
class StyleFrame : public QGroupBox {
    Q_OBJECT
public:
    StyleFrame(Settings& settings, const QStringList& font_names, const ChangeFn& on_change,
               QWidget* parent = nullptr);

    // The fonts on offer, with the chosen one in the box.
    void show_font_names(const QStringList& names, const QString& chosen);
    // X and Y show a place derived for the shown video without writing it into the settings
    // (see PlaceSpins); none shows the settings' numbers.
    void show_derived_place(std::optional<QPoint> place);
    // The spacing in pixels applies while its check box is on (the strength of the pixelation
    // follows its own box by itself).
    void refresh_spacing_state();

    QComboBox* cbo_pos;
    TextSpinBox* sb_x;
    TextSpinBox* sb_y;
    QPushButton* btn_pick_font;
    QComboBox* cbo_font;
    QCheckBox* chk_font_cn_only;
    QPushButton* btn_pick_color;
    QPushButton* btn_pick_outline;
    TextSpinBox* sb_spacing;

signals:
    void position_preset_chosen();
    // An edit, a step, focus leaving, or the Return key in the X or Y box; the numbers both boxes
    // show are in the settings then.
    void position_typed();
    void pick_font_requested();
    void chinese_only_toggled();
    void pick_colour_requested();
    void pick_outline_colour_requested();

private:
    Settings& settings_;
    PlaceSpins* place_;
    QList<QWidget*> spacing_controls_;
};

// Frame "输出模式（极速选项）": soft subtitle or burn-in, and how many videos at once.
class OutputModeFrame : public QGroupBox {
    Q_OBJECT
public:
    OutputModeFrame(Settings& settings, const ChangeFn& on_change, QWidget* parent = nullptr);

    QCheckBox* chk_embed_font; // a soft subtitle carries the stamp's font; soft subtitles only
};

// The four frames of the stamp's settings, one below the other.
class StampPanel : public QWidget {
    Q_OBJECT
public:
    StampPanel(Settings& settings, const QStringList& font_names, const ChangeFn& on_change,
               QWidget* parent = nullptr);

    BatchModeFrame* batch_mode;
    TimeFormatFrame* time_format;
    StyleFrame* style;
    OutputModeFrame* output_mode;
};

} // namespace korvel
