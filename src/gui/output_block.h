#pragma once

#include <QGroupBox>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace korvel {

class FolderDropEdit;
class Settings;

// Block "输入 / 输出": the output folder, its options, and the row of parameter presets.
class OutputBlock : public QGroupBox {
    Q_OBJECT
public:
    OutputBlock(Settings& settings, const std::function<void()>& on_change,
                QWidget* parent = nullptr);

    FolderDropEdit* ent_outdir;
    QPushButton* btn_pick_outdir;
    QPushButton* btn_open_preview;
    QCheckBox* chk_keep_ext;
    QCheckBox* chk_keep_structure;
    QComboBox* cbo_preset;
    QPushButton* btn_preset_save_as;
    QPushButton* btn_preset_overwrite;
    QPushButton* btn_preset_delete;
};

} // namespace korvel
