/*
 * Asks first, then puts the defaults into the settings and brings the output folder, presets and
 * fonts into line with them.
 */
#include "gui/settings_reset.h"

#include "base/settings.h"
#include "gui/dialogs.h"
#include "gui/font_panel.h"
#include "gui/input_list_model.h"
#include "gui/preset_panel.h"

using namespace Qt::StringLiterals;

namespace korvel {

bool reset_settings_to_defaults(const ResetParts& parts, Dialogs& dialogs) {
    if (!dialogs.ask_yes_no(parts.window, u"恢复默认设置"_s,
                            u"将所有设置恢复为默认值，已添加的文件保持不变。确定吗？"_s))
        return false;
    for (const SettingRow& row : setting_rows())
        (parts.settings->*row.var).set_value(row.default_value());
    // The output folder follows the inputs again.
    InputListModel& inputs = *parts.inputs;
    inputs.type_outdir(QString());
    // An empty list has no first entry to take a folder from.
    if (!inputs.entries().isEmpty())
        inputs.auto_set_outdir_from_source(inputs.entries().first());
    parts.presets->forget_last_preset();
    // Called after the loop, when the settings already hold their defaults.
    parts.fonts->on_toggle_font_cn_only();
    return true;
}

} // namespace korvel
