#include "app/app.h"
#include "app/app_menus.h"

#include "gui/dialogs.h"
#include "gui/font_panel.h"
#include "gui/input_list_model.h"
#include "gui/preset_panel.h"
#include "gui/settings_memory.h"

#include <QAction>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel {

void App::add_reset_command() {
    auto* reset = new QAction(u"恢复默认设置"_s, root_);
    QObject::connect(reset, &QAction::triggered, &guard_, [this] { restore_default_settings(); });
    menus_->add_settings_action(reset);
}

// Before the window is built, so that its controls start with the remembered values.
LastSettingsRead App::restore_last_settings(const AppStartup& startup) {
    memory_ = std::make_unique<SettingsMemory>(root_, settings_, *inputs_, startup.state);
    LastSettingsRead read = memory_->restore();
    presets_->select_last_preset();
    return read;
}

// The remembered place comes back only where it fits on a screen as it is now (a second screen
// may be gone, the resolution lower); else the window fits itself to the screen.
void App::place_window(const std::optional<QRect>& screen_area,
                       const std::optional<WindowPlace>& place) {
    QList<QRect> areas;
    if (screen_area)
        areas << *screen_area;
    else
        for (const QScreen* screen : QGuiApplication::screens())
            areas << screen->availableGeometry();
    const auto fits = [&](const QRect& frame) {
        return std::ranges::any_of(areas, [&](const QRect& area) { return area.contains(frame); });
    };
    if (place &&
        fits(QRect(place->place.topLeft(),
                   place->place.size().expandedTo(root_->minimumSizeHint()) + WINDOW_FRAME_PX))) {
        root_->resize(place->place.size().expandedTo(root_->minimumSizeHint()));
        root_->move(place->place.topLeft());
    } else {
        fit_to_screen(screen_area);
    }
    if (place && place->maximized)
        root_->setWindowState(root_->windowState() | Qt::WindowMaximized);
}

void App::restore_default_settings() {
    if (!dialogs_.ask_yes_no(root_, u"恢复默认设置"_s,
                             u"将所有设置恢复为默认值，已添加的文件保持不变。确定吗？"_s))
        return;
    for (const SettingRow& row : setting_rows())
        (settings_.*row.var).set_value(row.default_value());
    // The output folder follows the inputs again.
    inputs_->type_outdir(QString());
    if (!inputs_->entries().isEmpty())
        inputs_->auto_set_outdir_from_source(inputs_->entries().first());
    presets_->forget_last_preset();
    fonts_->on_toggle_font_cn_only();
    on_any_change();
}

} // namespace korvel
