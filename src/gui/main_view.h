#pragma once

#include <QWidget>

#include <functional>

class QScrollArea;

namespace korvel {

class CustomTextBlock;
class InputListBlock;
class OutputBlock;
class ProgressBlock;
class RunBlock;
class Settings;
class StampPanel;

// The main window's content: the settings blocks stacked from top to bottom in a scroll area,
// which scrolls where the screen is too short for them, and below it, always in view, the run
// buttons and the progress. Extra height goes below the last block. Every control is bound to its
// setting; `on_change` is the common command of the controls whose change redraws the preview.
class MainView : public QWidget {
    Q_OBJECT
public:
    MainView(Settings& settings, const QStringList& font_names,
             const std::function<void()>& on_change, QWidget* parent = nullptr);

    // The size that shows every block without scrolling.
    QSize full_size_hint() const;

    OutputBlock* output;
    InputListBlock* inputs;
    StampPanel* stamp;
    CustomTextBlock* custom_text;
    QScrollArea* settings_area;
    RunBlock* run;
    ProgressBlock* progress;

private:
    QWidget* settings_page_;
    QLayout* pinned_;
};

} // namespace korvel
