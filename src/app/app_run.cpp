// Running a batch from the window, and the question before the window closes during a run.
#include "app/app.h"

#include "fonts/font_family.h"
#include "gui/font_panel.h"
#include "gui/input_list_model.h"
#include "gui/lower_blocks.h"
#include "gui/main_view.h"
#include "gui/run/window_run.h"
#include "gui/setting_binding.h"

#include <QCloseEvent>
#include <QMainWindow>

namespace korvel {

namespace {

// Asks the run before the window closes; a "no" keeps the window and the run.
class CloseGuard : public QObject {
public:
    explicit CloseGuard(WindowRun& run) : run_(run) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && !run_.may_close()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    WindowRun& run_;
};

} // namespace

void App::start_window_run(const AppStartup& startup) {
    WindowRunParts parts;
    parts.window = root_;
    parts.run = view_->run;
    parts.progress = view_->progress;
    parts.table = table_.get();
    parts.inputs = inputs_.get();
    parts.settings = &settings_;
    parts.fonts = fonts_.get();
    WindowRunServices services;
    services.environment.tools = tools_;
    services.environment.family_name = font_family_name;
    services.environment.probe = startup.probe;
    services.folder_opener = startup.folder_opener;
    bind_check_box(view_->run->chk_continue, settings_.var_continue_on_error);
    run_ = std::make_unique<WindowRun>(parts, dialogs_, std::move(services));
    close_guard_ = std::make_unique<CloseGuard>(*run_);
    root_->installEventFilter(close_guard_.get());
}

} // namespace korvel
