#pragma once

#include <QGroupBox>
#include <QStringList>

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

    // The preset names on offer; the selection stays what the setting holds.
    void show_preset_names(const QStringList& names);
    // "保持原格式" applies to burned-in outputs only.
    void refresh_keep_ext_state();

    FolderDropEdit* ent_outdir;
    QPushButton* btn_pick_outdir;
    QPushButton* btn_open_preview;
    QCheckBox* chk_keep_ext;
    QCheckBox* chk_keep_structure;
    QComboBox* cbo_preset;
    QPushButton* btn_preset_save_as;
    QPushButton* btn_preset_overwrite;
    QPushButton* btn_preset_delete;

signals:
    void pick_outdir_requested();
    void outdir_dropped(const QStringList& paths);
    // The user typed into the output folder's entry (not a write by the program).
    void outdir_typed(const QString& text);
    void open_preview_requested();
    void preset_chosen();
    void save_preset_as_requested();
    void overwrite_preset_requested();
    void delete_preset_requested();

private:
    Settings& settings_;
};

} // namespace korvel
