#pragma once

#include <QWidget>

#include <functional>

namespace korvel {

class CustomTextBlock;
class InputListBlock;
class OutputBlock;
class ProgressBlock;
class RunBlock;
class Settings;
class StampTab;

// The main window's content: six blocks stacked from top to bottom; the notebook takes the extra
// height. Every control is bound to its setting; `on_change` is the common command of the
// controls whose change redraws the preview.
class MainView : public QWidget {
    Q_OBJECT
public:
    MainView(Settings& settings, const QStringList& font_names,
             const std::function<void()>& on_change, QWidget* parent = nullptr);

    OutputBlock* output;
    InputListBlock* inputs;
    StampTab* stamp;
    CustomTextBlock* custom_text;
    RunBlock* run;
    ProgressBlock* progress;
};

} // namespace korvel
