/*
 * Carries settings, output folder and window geometry from one run to the next by turning change
 * notices into one delayed save. restore() comes first and applies the stored values; watch() then
 * listens to the settings and filters the window's events, so that restoring does not itself
 * schedule a save. Both sources feed saver_, which calls save_now() once things are quiet.
 */
#include "gui/settings_memory.h"

#include "base/json_text.h"
#include "base/settings.h"
#include "gui/input_list_model.h"

#include <QEvent>
#include <QWidget>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace korvel {

SettingsMemory::SettingsMemory(QWidget* window, Settings& settings, InputListModel& inputs,
                               StateLocation state)
    : window_(window), settings_(settings), inputs_(inputs), state_(std::move(state)),
      saver_(SAVE_DELAY_MS, [this] { save_now(); }) {}

SettingsMemory::~SettingsMemory() {
    // An object that was never set watching writes nothing here, so the stored file stays as it
    // was.
    if (watching_)
        save_now();
    if (window_)
        window_->removeEventFilter(this);
}

LastSettingsRead SettingsMemory::restore() {
    LastSettingsRead read = load_last_settings(state_, settings_);
    if (read.extras.outdir)
        inputs_.choose_outdir(*read.extras.outdir);
    return read;
}

void SettingsMemory::watch() {
    if (watching_ || !window_)
        return;
    watching_ = true;
    if (!window_->isMaximized() && !window_->isMinimized() && !window_->isFullScreen())
        normal_place_ = current_place();
    // These listeners are not taken back in the destructor; the guarded pointer makes them do
    // nothing once this object is gone.
    for (SettingVar* var : settings_.all())
        var->add_listener([memory = QPointer<SettingsMemory>(this)] {
            if (memory)
                memory->saver_.call();
        });
    window_->installEventFilter(this);
}

void SettingsMemory::save_now() {
    try {
        save_last_settings(state_, collect_last_settings(settings_, extras()));
    } catch (const JsonFileError&) {
        // Like the state file, the last settings are a convenience: a folder that cannot be
        // written leaves the defaults for the next start.
    }
}

bool SettingsMemory::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // Maximized, minimized and full-screen geometry is kept out, or the place to return to
            // would be lost.
            if (!window_->isMaximized() && !window_->isMinimized() && !window_->isFullScreen())
                normal_place_ = current_place();
            saver_.call();
            break;
        case QEvent::WindowStateChange:
            saver_.call();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

QRect SettingsMemory::current_place() const {
    return {window_->pos(), window_->size()};
}

SessionExtras SettingsMemory::extras() const {
    SessionExtras extras;
    const QString outdir = settings_.var_outdir.text();
    // An automatic folder is not stored: restore() would pass it to choose_outdir() and turn it
    // into a choice.
    if (!inputs_.outdir_auto() && !outdir.trimmed().isEmpty())
        extras.outdir = outdir;
    // With a normal place of 800x600 at (100, 100), a window now maximized is saved as that
    // rectangle plus true.
    if (window_)
        extras.window =
            WindowPlace{normal_place_.value_or(current_place()), window_->isMaximized()};
    return extras;
}

QString last_settings_note(const LastSettingsRead& read) {
    if (!read.unreadable.isEmpty())
        return u"上次的设置未能读取，已使用默认设置。\n"_s + read.unreadable;
    if (!read.dropped.isEmpty())
        return u"上次的设置中以下 %1 项无法使用，已保留默认值：\n"_s.arg(read.dropped.size()) +
               read.dropped.join(u'\n');
    return {};
}

} // namespace korvel
