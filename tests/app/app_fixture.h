#pragma once

#include "app/app.h"
#include "base/state_file.h"
#include "gui/compliance_notice.h"
#include "gui/font_panel.h"
#include "gui/input_list_model.h"
#include "gui/preset_panel.h"
#include "gui/preview/preview_session.h"
#include "gui/run/window_run.h"
#include "gui/text_spin_box.h"
#include "scripted_dialogs.h"

#include "support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace korvel::test {

// The state file and the presets in `folder`, as KORVEL_STATE_DIR names it.
inline StateLocation state_location_in(const QString& folder) {
    StateLocation location = system_state_location();
    location.getenv = [folder](const char* name) {
        return QByteArray(name) == STATE_DIR_VARIABLE ? folder : QString();
    };
    return location;
}

// A start-up with no tools, the state in a folder of its own and these fonts.
inline AppStartup quiet_startup(const QString& state_dir, const QString& font_dir) {
    AppStartup startup;
    startup.location = {false, QString(), QDir::currentPath(), QDir::currentPath()};
    startup.tool_search.platform = Platform::Other;
    startup.tool_search.getenv = [](const char*) { return QString(); };
    startup.tool_search.is_file = [](const QString&) { return false; };
    startup.tool_search.which = [](const QString&) { return QString(); };
    startup.state = state_location_in(state_dir);
    startup.font_folders = {font_dir};
    return startup;
}

using test::wait_for;

inline const char ACCEPTED_STATE[] =
    R"({"compliance_accepted": true, "compliance_version": 1, "compliance_accepted_at": "x"})";

// The main window of a program started in a temporary state folder. Unless told otherwise the
// notice counts as accepted, so that no dialog stands in the way.
class WindowTest : public testing::Test {
protected:
    QTemporaryDir state_dir;
    QTemporaryDir font_dir;
    QTemporaryDir data_dir; // videos and folders the tests add
    QMainWindow window;
    ScriptedDialogs dialogs;
    std::unique_ptr<App> app;

    void SetUp() override {
        for (const char* name : {"msyh.ttc", "方正兰亭黑.ttf", "Deng.ttf"})
            write_file(font_dir.filePath(QString::fromUtf8(name)), "font");
    }

    void start(const QByteArray& state = ACCEPTED_STATE) {
        if (!state.isNull())
            write_file(state_path(), state);
        app = std::make_unique<App>(&window, dialogs,
                                    quiet_startup(state_dir.path(), font_dir.path()));
        window.show();
    }

    // A quiet start-up that finds ffmpeg and ffprobe on the search path.
    AppStartup startup_with_tools() const {
        AppStartup startup = quiet_startup(state_dir.path(), font_dir.path());
        startup.tool_search.which = [](const QString& name) {
            return QStandardPaths::findExecutable(name);
        };
        return startup;
    }
    // Starts the program with the notice accepted.
    void start_accepted(const AppStartup& startup) {
        write_file(state_path(), ACCEPTED_STATE);
        launch(startup);
    }
    void launch(const AppStartup& startup) {
        app = std::make_unique<App>(&window, dialogs, startup);
        window.show();
    }

    QString state_path() const { return state_dir.filePath(QStringLiteral("state.json")); }
    QString data(const QString& name) const {
        return QDir::toNativeSeparators(data_dir.filePath(name));
    }
    QString touch(const QString& name) const {
        write_file(data_dir.filePath(name), "x");
        return data(name);
    }

    // The control a label names (its buddy).
    template <typename T = QWidget> T* labelled(const QString& label_text) const {
        for (QLabel* label : window.findChildren<QLabel*>())
            if (label->text() == label_text)
                return qobject_cast<T*>(label->buddy());
        ADD_FAILURE() << "no label " << label_text.toStdString();
        return nullptr;
    }

    template <typename T = QAbstractButton> T* button(const QString& text) const {
        T* found = nullptr;
        for (T* b : window.findChildren<T*>())
            if (b->text() == text) {
                EXPECT_EQ(found, nullptr) << "two buttons " << text.toStdString();
                found = b;
            }
        if (!found)
            ADD_FAILURE() << "no button " << text.toStdString();
        return found;
    }
};

// What a control shows.
inline QString shown_text(const QWidget* control) {
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (auto* spin = qobject_cast<const TextSpinBox*>(control))
        return spin->text_value();
    return QStringLiteral("?");
}

} // namespace korvel::test
