#pragma once

class QWidget;

namespace korvel {

class Dialogs;
class FontPanel;
class InputListModel;
class PresetPanel;
class Settings;

// What "恢复默认设置" resets: every setting, and the parts that follow them.
struct ResetParts {
    QWidget* window = nullptr;
    Settings* settings = nullptr;
    InputListModel* inputs = nullptr;
    PresetPanel* presets = nullptr;
    FontPanel* fonts = nullptr;
};

// Asks, then puts every setting back to its default: the videos in the list stay, and the output
// folder follows them again. Gives whether it did.
bool reset_settings_to_defaults(const ResetParts& parts, Dialogs& dialogs);

} // namespace korvel
