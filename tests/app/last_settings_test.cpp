/*
 * Starts the program, changes settings through the window, quits and starts again to see what
 * last_settings.json brings back. The fixture keeps one state folder and one window across
 * restarts: restart destroys the program, wipes the window's place and launches anew, so what
 * returns has come from disk. Checks read the widgets through shown, and the defaults are compared
 * with the table of setting rows as well. Two parameterised suites write the file before the first
 * start, one with damaged content and one with window places that do not fit the screen.
 */
#include "app_fixture.h"

#include "gui/settings_memory.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;
using namespace korvel;
using namespace korvel::test;
using json = nlohmann::ordered_json;

namespace {

// A 1366x768 screen without its 40 px taskbar.
const QRect SCREEN(0, 0, 1366, 728);

class LastSettings : public WindowTest {
protected:
    // Starts the program on the screen; the state file is written on the first start only, so
    // that a restart finds what the one before left.
    void start_on(const QRect& area = SCREEN) {
        if (!QFileInfo::exists(state_path()))
            write_file(state_path(), ACCEPTED_STATE);
        AppStartup startup = quiet_startup(state_dir.path(), font_dir.path());
        // The area is passed in, so the results do not depend on the screen the tests run on.
        startup.screen_area = area;
        launch(startup);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Quits and starts again in a window that has forgotten its own place.
    void restart(const QRect& area = SCREEN) {
        // Nothing waits for the delayed save before this, so quitting has to write a pending
        // change itself.
        app.reset();
        window.hide();
        window.setWindowState(Qt::WindowNoState);
        window.resize(300, 200);
        window.move(0, 0);
        start_on(area);
    }

    QString memory_path() const { return state_dir.filePath(u"last_settings.json"_s); }
    json memory() const { return json::parse(read_file(memory_path()).toStdString()); }

    void click(const QString& text) { QTest::mouseClick(button(text), Qt::LeftButton); }
    void type_into(const QString& label, const QString& text) {
        QWidget* control = labelled(label);
        // The two kinds of control share no selectAll, so each is tried in turn. Without the
        // selection the typed text would be added to the old one.
        if (auto* spin = qobject_cast<TextSpinBox*>(control))
            spin->selectAll();
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->selectAll();
        QTest::keyClicks(control, text);
    }
    QComboBox* preset_combo() const { return labelled<QComboBox>(u"参数方案："_s); }

    // Searches the entries directly under each top menu, not those of submenus. A miss fails the
    // test but does not stop it, so a caller has to check for null before using the result.
    QAction* menu_action(const QString& text) const {
        for (QAction* top : window.menuBar()->actions())
            if (top->menu())
                for (QAction* action : top->menu()->actions())
                    if (action->text() == text)
                        return action;
        ADD_FAILURE() << "no menu entry " << text.toStdString();
        return nullptr;
    }

    // What a person sees of the settings this test changes.
    struct Seen {
        QString size, parallel, outdir, preset;
        bool fixed_start, keep_ext;
    };
    // Read from the widgets, not the settings, so a value that was restored but never shown is
    // noticed.
    Seen shown() const {
        return {shown_text(labelled(u"字号："_s)),
                shown_text(labelled(u"同时处理视频数："_s)),
                shown_text(labelled(u"输出路径："_s)),
                preset_combo()->currentText(),
                button<QRadioButton>(u"固定起点"_s)->isChecked(),
                button<QCheckBox>(u"保持原格式"_s)->isChecked()};
    }
    void expect_defaults_shown(const char* what) const {
        const Seen now = shown();
        EXPECT_EQ(now.size, u"32"_s) << what;
        EXPECT_EQ(now.parallel, u"4"_s) << what;
        EXPECT_EQ(now.preset, QString()) << what;
        EXPECT_FALSE(now.fixed_start) << what;
        EXPECT_TRUE(now.keep_ext) << what;
        // The folder follows the inputs, and a position preset sets the place it stands for.
        const std::vector<SettingVar Settings::*> derived{
            &Settings::var_outdir, &Settings::var_time_x, &Settings::var_time_y,
            &Settings::var_pos_ref_w, &Settings::var_pos_ref_h};
        for (const SettingRow& row : setting_rows()) {
            // Goes through the whole table, so a setting added later is checked too. Left out are
            // the rows marked starts_now and the five derived ones, whose text may rightly differ
            // from the default.
            if (!row.starts_now && std::ranges::find(derived, row.var) == derived.end()) {
                EXPECT_EQ((app->settings().*row.var).text(), row.default_text())
                    << what << ": " << row.key;
            }
        }
    }

    // Two presets saved, the first applied, then settings changed past it and a folder chosen.
    void change_settings_and_place() {
        type_into(u"字号："_s, u"40"_s);
        dialogs.text_answers = {u"春天"_s};
        click(u"保存为方案"_s);
        type_into(u"字号："_s, u"36"_s);
        dialogs.text_answers = {u"夏天"_s};
        click(u"保存为方案"_s);
        QTest::keyClick(preset_combo(), Qt::Key_Down); // from 夏天 to 春天, which it applies
        // The later steps rely on 春天 being applied, so the helper stops here if it was not.
        ASSERT_EQ(app->settings().var_time_size.text(), u"40"_s);

        // 48 is in neither preset, which hold 40 and 36. A restart that applied the last preset
        // over the remembered settings would show 40 and be caught.
        type_into(u"字号："_s, u"48"_s);
        type_into(u"同时处理视频数："_s, u"2"_s);
        click(u"固定起点"_s);
        click(u"保持原格式"_s);
        dialogs.folder_answers = {data(u"成品"_s)};
        click(u"选择输出文件夹"_s);
        window.move(60, 40);
        window.resize(1000, 620);
        // Drops the notices of the saves and the folder choice, so that the caller sees only what
        // comes after.
        dialogs.take_shown();
    }
};

TEST_F(LastSettings, SettingsTheChosenFolderTheWindowAndTheLastPresetComeBackAfterARestart) {
    start_on();
    change_settings_and_place();
    restart();

    const Seen now = shown();
    EXPECT_EQ(now.size, u"48"_s);
    EXPECT_EQ(now.parallel, u"2"_s);
    EXPECT_TRUE(now.fixed_start);
    EXPECT_FALSE(now.keep_ext);
    EXPECT_EQ(now.outdir, data(u"成品"_s));
    EXPECT_FALSE(app->inputs().outdir_auto()) << "a remembered folder is a chosen one";
    EXPECT_EQ(now.preset, u"春天"_s);
    EXPECT_EQ(window.pos(), QPoint(60, 40));
    EXPECT_EQ(window.size(), QSize(1000, 620));
    EXPECT_EQ(dialogs.take_shown(), QStringList()) << "no note after a good file";

    // Adding videos leaves the remembered folder alone.
    dialogs.files_answers = {{touch(u"v/a.mp4"_s)}};
    click(u"添加文件"_s);
    EXPECT_EQ(shown().outdir, data(u"成品"_s));
}

TEST_F(LastSettings, AChangeIsWrittenAMomentLaterAtomically) {
    start_on();
    type_into(u"字号："_s, u"50"_s);
    EXPECT_TRUE(app->memory().save_pending());
    // The save runs on a timer that needs the event loop; three times its delay leaves room for a
    // slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->memory().save_pending(); },
                                SettingsMemory::SAVE_DELAY_MS * 3));
    EXPECT_EQ(memory()["settings"]["time_style"]["size"], 50);
    // Written through a temporary file in the same folder, which is gone again.
    EXPECT_EQ(QDir(state_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({u"last_settings.json"_s, u"state.json"_s}));
}

TEST_F(LastSettings, TheOutputFolderIsRememberedOnlyWhenTheUserChoseIt) {
    start_on();
    dialogs.files_answers = {{touch(u"v/a.mp4"_s)}};
    click(u"添加文件"_s);
    // The automatic folder is on show before the restart, so finding it empty afterwards proves it
    // was left out of the file and not merely never set.
    ASSERT_EQ(shown().outdir, data(u"v/v_TS"_s)) << "the folder follows the first input";
    restart();
    EXPECT_EQ(shown().outdir, QString());
    EXPECT_TRUE(app->inputs().outdir_auto());
    // The file has no outdir key at all, rather than an empty one.
    EXPECT_FALSE(memory().contains("outdir"));

    type_into(u"输出路径："_s, data(u"typed"_s));
    restart();
    EXPECT_EQ(shown().outdir, data(u"typed"_s));
    EXPECT_FALSE(app->inputs().outdir_auto());
}

// A last-settings file that cannot be used as a whole, or holds a value that no longer reads.
struct Damage {
    const char* what;
    // A plain function pointer, so the lambdas given for it cannot capture anything; the path is
    // all they get.
    void (*make)(const QString& path);
    const char16_t* note; // the start of the note
};

class DamagedLastSettings : public LastSettings, public testing::WithParamInterface<Damage> {};

TEST_P(DamagedLastSettings, GivesTheDefaultsAndANote) {
    const Damage& c = GetParam();
    // The damage has to be in place before the start, because the file is read while the program
    // starts.
    c.make(memory_path());
    start_on();
    const QStringList notes = dialogs.take_shown();
    // Exactly one note, however many values were bad. The test must stop here otherwise, as
    // notes[0] is read next.
    ASSERT_EQ(notes.size(), 1) << c.what;
    EXPECT_TRUE(notes[0].startsWith(u"warning|提示|"_s + QString::fromUtf16(c.note)))
        << c.what << ": " << notes[0].toStdString();
    expect_defaults_shown(c.what);
    // The window still works and remembers again.
    type_into(u"字号："_s, u"44"_s);
    EXPECT_EQ(app->settings().var_time_size.text(), u"44"_s) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedLastSettings,
    testing::Values(Damage{"garbage",
                           [](const QString& path) { write_file(path, "\x89PNG{{not json"); },
                           u"上次的设置未能读取，已使用默认设置。"},
                    Damage{"a folder in its place",
                           [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); },
                           u"上次的设置未能读取，已使用默认设置。"},
                    Damage{"a huge file",
                           [](const QString& path) {
                               // The text is valid JSON, but the padding alone is as long as the
                               // limit and the rest takes it over, so only the size can be the
                               // reason for refusing it.
                               write_file(path, "{\"settings\": {}, \"pad\": \"" +
                                                    QByteArray(LAST_SETTINGS_LIMIT.max_bytes, 'x') +
                                                    "\"}");
                           },
                           u"上次的设置未能读取，已使用默认设置。"},
                    Damage{"no object", [](const QString& path) { write_file(path, "[1, 2]"); },
                           u"上次的设置未能读取，已使用默认设置。"},
                    Damage{"values that no longer read",
                           [](const QString& path) {
                               // Three values do not read: the unknown mode, size 4000 and
                               // parallel 99. The colour is not counted, and the note starts with
                               // the mode.
                               write_file(path, R"({"settings": {"mode": "某种旧模式",
                       "time_style": {"size": 4000, "color": "#FFFFFF"},
                       "session": {"parallel": 99}}})");
                           },
                           u"上次的设置中以下 3 项无法使用，已保留默认值：\nmode 无效的选项"}));

// A place that does not fit on the screen as it is now.
struct Offscreen {
    const char* what;
    QRect place;
};

class OffscreenPlace : public LastSettings, public testing::WithParamInterface<Offscreen> {};

TEST_P(OffscreenPlace, IsNotRestoredTheWindowFitsTheScreen) {
    const Offscreen& c = GetParam();
    const QRect& p = c.place;
    // Only the window's place is in the file. Missing settings are no damage, so no note is
    // expected below.
    write_file(memory_path(), QStringLiteral(R"({"window": {"x": %1, "y": %2, "width": %3,
                   "height": %4, "maximized": false}})")
                                  .arg(p.x())
                                  .arg(p.y())
                                  .arg(p.width())
                                  .arg(p.height())
                                  .toUtf8());
    start_on();
    EXPECT_NE(QRect(window.pos(), window.size()), p) << c.what;
    // The window must lie wholly inside the 1366x728 area with 30 px to spare in height; moving it
    // back without shrinking it would not do for the 1600x900 case.
    EXPECT_TRUE(SCREEN.contains(QRect(window.pos(), window.size() + QSize(0, 30)))) << c.what;
    EXPECT_EQ(dialogs.take_shown(), QStringList()) << c.what;
}

// Each place breaks another edge: x 1500 lies past the width of 1366, x -400 starts left of 0, and
// 1600x900 is too large wherever it is put.
INSTANTIATE_TEST_SUITE_P(
    Places, OffscreenPlace,
    testing::Values(Offscreen{"on a second screen that is gone", QRect(1500, 100, 900, 600)},
                    Offscreen{"partly off the left edge", QRect(-400, 50, 900, 600)},
                    Offscreen{"larger than the screen", QRect(0, 0, 1600, 900)}));

TEST_F(LastSettings, RestoreDefaultsAsksThenResetsEverySetting) {
    start_on();
    // The video is added before the folder is chosen by hand, so that the reset has an automatic
    // folder to go back to.
    dialogs.files_answers = {{touch(u"v/a.mp4"_s)}};
    click(u"添加文件"_s);
    change_settings_and_place();
    QAction* reset = menu_action(u"恢复默认设置"_s);
    ASSERT_NE(reset, nullptr);

    dialogs.yes = false;
    reset->trigger();
    EXPECT_EQ(dialogs.take_shown(),
              QStringList(
                  {u"ask|恢复默认设置|将所有设置恢复为默认值，已添加的文件保持不变。确定吗？"_s}));
    EXPECT_EQ(shown().size, u"48"_s) << "a no changes nothing";

    dialogs.yes = true;
    reset->trigger();
    expect_defaults_shown("after the reset");
    EXPECT_EQ(app->inputs().entries().size(), 1);
    // The chosen folder 成品 is gone and the one derived from the video still in the list takes its
    // place.
    EXPECT_EQ(shown().outdir, data(u"v/v_TS"_s)) << "the folder follows the inputs again";
    EXPECT_TRUE(app->inputs().outdir_auto());

    // The reset has to reach the file as well; otherwise the 48 and the other changes would come
    // back here.
    restart();
    expect_defaults_shown("after a restart");
}

} // namespace
