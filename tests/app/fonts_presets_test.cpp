/*
 * Tests font choice and parameter presets through the window, and the preset panel once on its
 * own. Dialogs are scripted: a test queues answers beforehand, an unanswered prompt counts as
 * cancelled, and take_shown() returns what was displayed since the last call as kind, title and
 * text joined by bars. After an action the tests compare the settings, the widgets and the files
 * in the temporary state folder, so a change that reaches only one of them is caught. Presets
 * written by hand are placed there before start(), which fills the list.
 */
#include "app_fixture.h"

#include "gui/main_view.h"
#include "gui/output_block.h"
#include "gui/stamp_frames.h"

#include <QCheckBox>
#include <QFile>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace korvel;
using namespace korvel::test;
using json = nlohmann::ordered_json;

namespace {

// Returns the texts in display order, so comparisons check the sorting as well as the content.
QStringList items(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

using Fonts = WindowTest;

TEST_F(Fonts, TheChineseOnlyBoxSwitchesListsAndResetsAChoiceItDoesNotOffer) {
    start();
    auto* combo = labelled<QComboBox>(u"字体："_s);
    const QStringList chinese{u"系统默认"_s, u"msyh"_s, u"方正兰亭黑"_s};
    EXPECT_EQ(items(combo), chinese);

    QTest::mouseClick(button(u"只显示中文字体"_s), Qt::LeftButton);
    EXPECT_FALSE(app->settings().var_font_cn_only.get_bool());
    EXPECT_EQ(items(combo), chinese + QStringList{u"Deng"_s});
    // Three steps from index 0 reach index 3, the "Deng" entry that only the full list has.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(app->settings().var_time_font.text(), u"Deng"_s);
    EXPECT_EQ(combo->currentText(), u"Deng"_s);

    QTest::mouseClick(button(u"只显示中文字体"_s), Qt::LeftButton);
    EXPECT_EQ(items(combo), chinese);
    // "Deng" is missing from the shorter list, so the choice falls back to the default in both the
    // setting and the field.
    EXPECT_EQ(app->settings().var_time_font.text(), u"系统默认"_s);
    EXPECT_EQ(combo->currentText(), u"系统默认"_s);

    // A typed name in neither list is reset when the box is turned off, too.
    combo->lineEdit()->selectAll();
    // Typing over the selection replaces the whole text, and the setting follows at once without
    // the field being left.
    QTest::keyClicks(combo, u"Nowhere"_s);
    EXPECT_EQ(app->settings().var_time_font.text(), u"Nowhere"_s);
    QTest::mouseClick(button(u"只显示中文字体"_s), Qt::LeftButton);
    EXPECT_EQ(app->settings().var_time_font.text(), u"系统默认"_s);
}

TEST_F(Fonts, APickedFontIsChosenAndListedInTheFullListOnly) {
    start();
    const QString picked = touch(u"MyFont.ttf"_s);
    // Only one answer is queued, so the second click on the button below meets a cancelled dialog
    // and must leave the choice alone.
    dialogs.file_answers = {picked};
    QTest::mouseClick(button(u"选择字体文件"_s), Qt::LeftButton);
    EXPECT_EQ(dialogs.take_shown(),
              QStringList({u"file|选择字体文件|字体文件 (*.ttf *.otf *.ttc);;所有文件 (*)"_s}));
    EXPECT_EQ(app->settings().var_time_font.text(), u"MyFont"_s);
    auto* combo = labelled<QComboBox>(u"字体："_s);
    EXPECT_EQ(combo->currentText(), u"MyFont"_s);
    // The Chinese-only box is still ticked. The font is therefore chosen without being listed
    // here, while the full catalogue has it as its last entry, together with its path.
    EXPECT_FALSE(items(combo).contains(u"MyFont"_s));
    EXPECT_EQ(app->fonts().catalogue().all.back(), (FontChoice{u"MyFont"_s, picked}));
    // Picking a font schedules a redraw of the preview instead of drawing at once, so it is still
    // pending here.
    EXPECT_TRUE(app->preview().redraw_debouncer().pending());

    QTest::mouseClick(button(u"选择字体文件"_s), Qt::LeftButton); // cancelled
    EXPECT_EQ(app->settings().var_time_font.text(), u"MyFont"_s);
}

class Presets : public WindowTest {
protected:
    QComboBox* selector() const { return labelled<QComboBox>(u"参数方案："_s); }
    QString preset_file(const QString& name) const {
        return state_dir.filePath(u"presets/"_s + name + u".json"_s);
    }
    json read_json(const QString& path) const { return json::parse(read_file(path).toStdString()); }
    void click(const QString& text) { QTest::mouseClick(button(text), Qt::LeftButton); }
    void type_size(const QString& size) {
        auto* spin = labelled<TextSpinBox>(u"字号："_s);
        // Selecting first makes the digits replace the old size; otherwise they would be added to
        // it.
        spin->selectAll();
        QTest::keyClicks(spin, size);
    }
};

TEST_F(Presets, SaveOverwriteApplyAndDeleteLeaveTheirFiles) {
    start();
    type_size(u"40"_s);
    // The name is cleaned before it is used: the outer spaces go and the slash becomes an
    // underscore, giving "a_b", so it cannot point into a subfolder.
    dialogs.text_answers = {u" a/b "_s};
    click(u"保存为方案"_s);
    EXPECT_EQ(dialogs.take_shown(), QStringList({u"text|保存参数方案|请输入方案名称：|"_s,
                                                 u"info|已保存|方案已保存：a_b"_s}));
    ASSERT_TRUE(QFileInfo::exists(preset_file(u"a_b"_s)));
    EXPECT_EQ(read_json(preset_file(u"a_b"_s))["time_style"]["size"], 40);
    EXPECT_EQ(items(selector()), QStringList({u"a_b"_s}));
    EXPECT_EQ(selector()->currentText(), u"a_b"_s);

    type_size(u"44"_s);
    click(u"覆盖保存"_s);
    EXPECT_EQ(dialogs.take_shown(), QStringList({u"info|已保存|方案已覆盖保存：a_b"_s}));
    EXPECT_EQ(read_json(preset_file(u"a_b"_s))["time_style"]["size"], 44);

    dialogs.text_answers = {u"B"_s};
    click(u"保存为方案"_s);
    // The last part shows that the prompt is prefilled with the preset selected at the time.
    EXPECT_EQ(dialogs.take_shown().first(), u"text|保存参数方案|请输入方案名称：|a_b"_s);
    // By code point "B" would come before "a_b", so the list does not follow plain character
    // order.
    EXPECT_EQ(items(selector()), QStringList({u"a_b"_s, u"B"_s}));
    EXPECT_EQ(selector()->currentText(), u"B"_s);

    // Choosing a preset applies it; the state file notes it beside the notice's keys.
    type_size(u"10"_s);
    // Up moves from "B" to "a_b". The size was just set to 10, so reading 44 afterwards proves
    // that it came from the overwritten file.
    QTest::keyClick(selector(), Qt::Key_Up);
    EXPECT_EQ(app->settings().var_preset_sel.text(), u"a_b"_s);
    EXPECT_EQ(app->settings().var_time_size.text(), u"44"_s);
    EXPECT_EQ(shown_text(labelled(u"字号："_s)), u"44"_s);
    EXPECT_TRUE(dialogs.take_shown().isEmpty());
    const json state = read_json(state_path());
    EXPECT_EQ(state["last_preset"], "a_b");
    EXPECT_EQ(state["compliance_version"], 1);

    // Refusing the question must leave the file in place; only the second click, answered with
    // yes, removes it.
    dialogs.yes = false;
    click(u"删除方案"_s);
    EXPECT_EQ(dialogs.take_shown(), QStringList({u"ask|确认|确定删除方案：a_b ？"_s}));
    EXPECT_TRUE(QFileInfo::exists(preset_file(u"a_b"_s)));
    dialogs.yes = true;
    click(u"删除方案"_s);
    EXPECT_FALSE(QFileInfo::exists(preset_file(u"a_b"_s)));
    EXPECT_EQ(items(selector()), QStringList({u"B"_s}));
    EXPECT_EQ(app->settings().var_preset_sel.text(), QString());
    // After a deletion nothing is selected; the remaining "B" is not chosen in its place.
    EXPECT_EQ(selector()->currentIndex(), -1);
}

TEST_F(Presets, WithoutASelectionDeleteExplainsAndOverwriteAsksForAName) {
    start();
    click(u"删除方案"_s);
    // With no preset to overwrite, the button acts as saving under a new name. The cancelled
    // prompt leaves the list empty.
    click(u"覆盖保存"_s); // the prompt is cancelled
    EXPECT_EQ(dialogs.take_shown(), QStringList({u"info|提示|请先选择一个方案再删除。"_s,
                                                 u"text|保存参数方案|请输入方案名称：|"_s}));
    EXPECT_EQ(items(selector()), QStringList());
}

TEST_F(Presets, AMissingOrDamagedPresetIsReportedWhenChosen) {
    write_file(state_dir.filePath(u"presets/夏天.json"_s), "{");
    write_file(state_dir.filePath(u"presets/gone.json"_s), "{}");
    start();
    EXPECT_EQ(items(selector()), QStringList({u"gone"_s, u"夏天"_s}));
    // Removing the file after the list was filled leaves an entry with nothing behind it. Choosing
    // that entry reports the loss and drops it from the list.
    QFile::remove(state_dir.filePath(u"presets/gone.json"_s));
    QTest::keyClick(selector(), Qt::Key_Down);
    EXPECT_EQ(dialogs.take_shown(), QStringList({u"warning|提示|未找到方案：gone"_s}));
    EXPECT_EQ(items(selector()), QStringList({u"夏天"_s}));

    // The selection was lost with the missing entry, so one Down reaches the damaged preset, now
    // the first item.
    QTest::keyClick(selector(), Qt::Key_Down);
    const QStringList shown = dialogs.take_shown();
    ASSERT_EQ(shown.size(), 1);
    // Only the beginning is compared, since the rest describes the parse failure.
    EXPECT_TRUE(shown[0].startsWith(u"error|错误|加载方案失败："_s)) << shown[0].toStdString();
    EXPECT_FALSE(read_json(state_path()).contains("last_preset"));
}

// A preset read in full before anything is written: one bad value leaves the window as it was.
TEST_F(Presets, APresetWithABadValueChangesNothingAndNamesIt) {
    write_file(state_dir.filePath(u"presets/夏天.json"_s),
               R"({"mode": "固定起点", "time_style": {"size": 40, "opacity": 7}})");
    start();
    // 20 differs from both the default 32 and the preset's 40, so a reset and a partial load would
    // each be noticed. The mode and size in the file are valid by themselves; the opacity of 7
    // alone stops them from being applied.
    type_size(u"20"_s);
    QTest::keyClick(selector(), Qt::Key_Down);
    EXPECT_EQ(dialogs.take_shown(),
              QStringList({u"error|错误|加载方案失败：time_style.opacity 需要 0 到 1 之间的数字，"
                           u"但得到 \"7.0\""_s}));
    EXPECT_EQ(app->settings().var_mode.text(), u"链式顺延"_s);
    EXPECT_EQ(app->settings().var_time_size.text(), u"20"_s);
    EXPECT_EQ(shown_text(labelled(u"字号："_s)), u"20"_s);
    EXPECT_FALSE(read_json(state_path()).contains("last_preset"));
}

// The panel alone: it offers what the store holds and says when a preset was applied.
TEST(PresetPanel, OffersTheStoredNamesAndSaysWhenAPresetWasApplied) {
    QTemporaryDir state_dir;
    Settings settings;
    ScriptedDialogs dialogs;
    PresetPanel panel(nullptr, settings, state_location_in(state_dir.path()), dialogs);
    QList<QStringList> offered;
    int applied = 0;
    QObject::connect(&panel, &PresetPanel::names_changed,
                     [&](const QStringList& names) { offered << names; });
    QObject::connect(&panel, &PresetPanel::applied, [&] { ++applied; });

    dialogs.text_answers = {u"夏天"_s};
    panel.on_preset_save_as();
    EXPECT_EQ(offered, QList<QStringList>({{u"夏天"_s}}));
    EXPECT_EQ(settings.var_preset_sel.text(), u"夏天"_s);
    // The preset was saved with the default size of 32, so applying it must undo this 40.
    settings.var_time_size.set(u"40"_s);
    panel.on_preset_apply_selected();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(settings.var_time_size.text(), u"32"_s);
    EXPECT_EQ(panel.refresh_preset_list(), QStringList({u"夏天"_s}));
    // Saving made the first offer and the refresh makes the second, even though the names are the
    // same. Applying adds none.
    EXPECT_EQ(offered.size(), 2);
    EXPECT_EQ(dialogs.take_shown(), QStringList({u"text|保存参数方案|请输入方案名称：|"_s,
                                                 u"info|已保存|方案已保存：夏天"_s}));
}

} // namespace
