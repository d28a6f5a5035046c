/*
 * Checks that the main window's controls, the settings behind them and the preview stay in step.
 * Each test builds the window, then types, clicks, pastes or writes a setting directly, and
 * compares the text shown, the stored value and the state of the redraw debouncer. The debouncer
 * is the shared thread through the later tests: a change that affects the stamp makes it pending,
 * and a moment later the preview's redraw count goes up. Controls are found by their visible label
 * or caption, so changing a text in the window means changing it here as well.
 */
#include "app_fixture.h"

#include "gui/main_view.h"
#include "gui/output_block.h"
#include "gui/stamp_frames.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvel;
using namespace korvel::test;

namespace {

using MainWindow = WindowTest;

TEST_F(MainWindow, EveryLabelledControlShowsItsDefault) {
    start();
    // Label and shown text, one pair for each control. The expected X and Y come from the preview
    // itself, and the fallback point merely keeps the table buildable when there is no place; the
    // assertion further down requires one.
    const std::vector<std::pair<QString, QString>> expected{
        {u"输出路径："_s, u""_s},
        {u"参数方案："_s, u""_s},
        {u"间隔（链式顺延）："_s, u"00:05:00"_s},
        {u"TXT 文件："_s, u""_s},
        {u"预设格式："_s, u"%Y-%m-%d %H:%M:%S"_s},
        {u"星期位置："_s, u"右侧"_s},
        {u"位置预设："_s, u"右下"_s},
        // X and Y show where "右下" puts the stamp (in a 1920 x 1080 picture, with no file).
        {u"X："_s, QString::number(app->preview().shown_place().value_or(QPoint()).x())},
        {u"Y："_s, QString::number(app->preview().shown_place().value_or(QPoint()).y())},
        {u"字体："_s, u"系统默认"_s},
        {u"字号："_s, u"32"_s},
        {u"颜色："_s, u"#FFFFFF"_s},
        {u"描边色："_s, u"#000000"_s},
        {u"描边粗细："_s, u"2"_s},
        {u"放大："_s, u"1.0"_s},
        {u"透明度："_s, u"1.0"_s},
        {u"强度："_s, u"2"_s},
        {u"像素："_s, u"0"_s},
        {u"同时处理视频数："_s, u"4"_s},
        {u"单个视频内存上限（百分比）："_s, u"25"_s},
        {u"自定义文字："_s, u""_s},
        {u"分隔符："_s, u" "_s},
        {u"密结强度(0-10)："_s, u"0"_s}};
    for (const auto& [label, text] : expected) {
        QWidget* control = labelled(label);
        ASSERT_NE(control, nullptr) << label.toStdString();
        EXPECT_EQ(shown_text(control), text) << label.toStdString();
    }
    // The start time is checked by its form and not by a fixed value, from the four-digit year
    // down to the seconds.
    EXPECT_TRUE(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s)
                    .match(shown_text(labelled(u"起始时间："_s)))
                    .hasMatch());
    ASSERT_TRUE(app->preview().shown_place());
    // The X and Y rows above compare the preview with itself, so these bounds add an independent
    // check: in a picture of 1920 x 1080 a place beyond 1000 and 900 does lie towards the bottom
    // right.
    EXPECT_GT(app->preview().shown_place()->x(), 1000);
    EXPECT_GT(app->preview().shown_place()->y(), 900);
    // The settings keep the custom place, which the preset leaves alone.
    EXPECT_EQ(app->settings().var_time_x.text(), u"50"_s);
    EXPECT_EQ(app->settings().var_time_y.text(), u"50"_s);

    // The exclusive choices are covered from both sides: the selected one is listed here and its
    // alternatives below, so a group with two buttons on, or none, fails.
    for (const QString& on :
         {u"链式顺延"_s, u"动态时间"_s, u"硬字幕（烧录）— 最慢，但观感最一致"_s, u"显示星期"_s,
          u"保持原格式"_s, u"保持原目录结构"_s, u"只显示中文字体"_s})
        EXPECT_TRUE(button(on)->isChecked()) << on.toStdString();
    for (const QString& off :
         {u"固定起点"_s, u"TXT 指定"_s, u"静态时间"_s,
          u"内封 MKV（ASS）— 速度最快，效果最好（推荐）"_s, u"启用锯齿感（像素化）"_s,
          u"启用时间戳字间距"_s, u"自定义文字在日期右侧"_s})
        EXPECT_FALSE(button(off)->isChecked()) << off.toStdString();

    EXPECT_FALSE(button(u"取消"_s)->isEnabled());
    EXPECT_TRUE(button(u"开始处理"_s)->isEnabled());
    EXPECT_TRUE(button(u"保持原格式"_s)->isEnabled());
    // The spacing field depends on its check box, which is among those that start unchecked.
    EXPECT_FALSE(labelled(u"像素："_s)->isEnabled());
    EXPECT_EQ(labelled<QComboBox>(u"预设格式："_s)->count(), 13);
    EXPECT_EQ(labelled<QComboBox>(u"参数方案："_s)->count(), 0);

    // As a person (and a screen reader) reads them: a lone "&" would be a mnemonic mark.
    QStringList titles;
    // The accessible name has the mnemonic marks resolved, whereas the raw title still carries
    // them. A single & in the raw title would vanish from the name and the comparison would fail.
    for (QGroupBox* box : window.findChildren<QGroupBox*>())
        titles << QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name);
    EXPECT_THAT(titles, testing::UnorderedElementsAre(
                            u"输入 / 输出"_s, u"拖拽 / 列表（将文件或文件夹拖入此处）"_s,
                            u"批量模式 & 起始/间隔"_s, u"时间与格式"_s, u"位置与样式（时间戳）"_s,
                            u"输出模式（极速选项）"_s, u"文字扩展"_s, u"进度"_s));
    QStringList progress;
    // Searches by content, so it also proves that no second label with a percent sign exists. The
    // expected list has exactly one element.
    for (QLabel* label : window.centralWidget()->findChildren<QLabel*>())
        if (label->text().contains(u"%"_s))
            progress << label->text();
    EXPECT_THAT(progress, testing::ElementsAre(u"总进度：0%"_s));
    QStringList menus;
    for (const QAction* action : window.menuBar()->actions()) {
        EXPECT_NE(action->menu(), nullptr) << "the menu bar holds menus, no lone command";
        menus << action->text();
    }
    EXPECT_EQ(menus, QStringList({u"文件(&F)"_s, u"帮助(&H)"_s}));
}

// The controls a Tab key visits, in order.
QList<QWidget*> tab_order(QWidget* window) {
    // The focus chain is a ring that includes the window, so the walk starts after it and ends on
    // returning to it. The test has to sit at the end of the loop, because `w` equals `window` at
    // the start.
    QList<QWidget*> order;
    QWidget* w = window;
    do {
        w = w->nextInFocusChain();
        // Leaves out widgets that Tab skips, those hidden within the window, and those that pass
        // their focus on to another widget, which would otherwise show up as an additional stop.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && !w->focusProxy())
            order << w;
    } while (w != window);
    return order;
}

TEST_F(MainWindow, TheChineseOnlyBoxFollowsTheFontBoxInTheFocusOrder) {
    start();
    window.show();
    const QList<QWidget*> order = tab_order(&window);
    const qsizetype font = order.indexOf(labelled(u"字体："_s));
    // `indexOf` gives -1 for a control that is not in the order, and the lookups below would then
    // count from the wrong place.
    ASSERT_GE(font, 0);
    // `value()` gives a null pointer past the end of the list, so a missing neighbour fails the
    // comparison and does not crash the test.
    EXPECT_EQ(order.value(font + 1), button(u"只显示中文字体"_s));
    EXPECT_EQ(order.value(font + 2), labelled(u"字号："_s));
    // The run buttons in their order of creation, not of placing.
    const qsizetype run = order.indexOf(button(u"开始处理"_s));
    EXPECT_EQ(order.value(run + 1), button(u"出错后继续"_s));
    EXPECT_EQ(order.value(run + 2), button(u"重试失败项"_s));
    EXPECT_EQ(order.value(run + 3), button(u"取消"_s));
    EXPECT_EQ(order.value(run + 4), button(u"合规与使用声明"_s));
}

// One round on a spin box: replace its text, look at the setting, press an arrow key, look at both
// again.
struct SpinCase {
    const char* label;
    const char* setting;
    const char* typed;
    const char* stored; // the setting after typing: the last number typed within the range
    int key;            // Qt::Key_Up or Qt::Key_Down
    const char* after_step;
};

TEST_F(MainWindow, SpinBoxesHoldNumbersWithinTheirRangeOnlyAndStepWithinIt) {
    start();
    // The rows share one window and run in order, so a row can start from the result of an earlier
    // one. The third row expects 512 because the second ended there, and "-5" never passes through
    // a number in range.
    const std::vector<SpinCase> cases{
        {"字号：", "var_time_size", "abc", "32", Qt::Key_Up, "33"}, // letters are not taken
        {"字号：", "var_time_size", "600", "60", Qt::Key_Up, "512"},
        {"字号：", "var_time_size", "-5", "512", Qt::Key_Down, "8"},
        {"放大：", "var_time_scale", "4.95", "4.95", Qt::Key_Up, "5.0"},
        {"放大：", "var_time_scale", "1e308", "1.0", Qt::Key_Down, "5.0"},
        {"透明度：", "var_time_opacity", "1.0", "1.0", Qt::Key_Down, "0.95"},
        {"X：", "var_time_x", "123", "123", Qt::Key_Up, "124"},
        {"同时处理视频数：", "var_parallel", "9", "4", Qt::Key_Down, "8"}};
    for (const SpinCase& c : cases) {
        auto* spin = labelled<TextSpinBox>(QString::fromUtf8(c.label));
        ASSERT_NE(spin, nullptr) << c.label;
        // Selecting first makes the typed text replace the old one. Each key is judged by itself:
        // with 600, the 6 is too small, 60 is stored, and 600 exceeds the upper end of 512, so 60
        // remains.
        spin->selectAll();
        QTest::keyClicks(spin, QString::fromUtf8(c.typed));
        const SettingVar* var = app->settings().find(QString::fromUtf8(c.setting));
        ASSERT_NE(var, nullptr) << c.setting;
        EXPECT_EQ(var->text(), QString::fromUtf8(c.stored)) << c.label << " " << c.typed;
        // The step starts from the text in the box and not from the stored number. With 600 typed
        // and 60 stored, Up gives 512, the nearest end of the range, and not 61.
        QTest::keyClick(spin, static_cast<Qt::Key>(c.key));
        EXPECT_EQ(spin->text_value(), QString::fromUtf8(c.after_step)) << c.label;
        EXPECT_EQ(var->text(), QString::fromUtf8(c.after_step)) << c.label;
    }
    // A number left out of range when editing ends goes back to the one the setting holds.
    auto* size = labelled<TextSpinBox>(u"字号："_s);
    // The last size row left 8 in the setting. The 5 typed here lies below the range and is not
    // stored, so Return has 8 to go back to.
    size->selectAll();
    QTest::keyClicks(size, u"5"_s);
    QTest::keyClick(size, Qt::Key_Return);
    EXPECT_EQ(size->text_value(), u"8"_s);
    EXPECT_EQ(app->settings().var_time_size.text(), u"8"_s);
}

TEST_F(MainWindow, ColourFieldsHoldColoursOnly) {
    start();
    for (const QString& label : {u"颜色："_s, u"描边色："_s}) {
        auto* field = labelled<QLineEdit>(label);
        ASSERT_NE(field, nullptr) << label.toStdString();
        const QString before = field->text();
        field->selectAll();
        // The # is accepted as the start of a colour and all six letters after it are refused,
        // which leaves the field holding # alone.
        QTest::keyClicks(field, u"#GGGGGG"_s); // the G are not taken
        EXPECT_EQ(field->text(), u"#"_s);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(field->text(), before) << "an unfinished colour goes back";
        field->selectAll();
        QTest::keyClicks(field, u"#00ff7f"_s);
        // The two fields write to different settings, so a field wired to the wrong one is caught.
        // The colour is stored in lower case, just as it was typed.
        const SettingVar& var = label == u"颜色："_s ? app->settings().var_time_color
                                                     : app->settings().var_time_outline;
        EXPECT_EQ(var.text(), u"#00ff7f"_s);
    }
}

// How a person changes a control: types into it, pastes into it, or steps it.
enum class Edit { Type, Paste, StepUp };

// One edit and whether it should lead to a redraw. For a step the text is empty and unused.
struct RedrawCase {
    const char* label;
    Edit edit;
    const char* text; // typed or pasted over the box's text
    bool redraws;
};

TEST_F(MainWindow, EveryChangeOfTheStampRedrawsTheParallelCountDoesNot) {
    start();
    // The pixelation strength applies while its box is on.
    QTest::mouseClick(button(u"启用锯齿感（像素化）"_s), Qt::LeftButton);
    // Order matters for the strength: 5 is typed first and the step then makes it 6, which is
    // checked at the end. The parallel count gets both kinds of edit, as neither may touch the
    // preview.
    const std::vector<RedrawCase> cases{{"强度：", Edit::Type, "5", true},
                                        {"强度：", Edit::StepUp, "", true},
                                        {"起始时间：", Edit::Paste, "2024-01-02 03:04:05", true},
                                        {"同时处理视频数：", Edit::Type, "3", false},
                                        {"同时处理视频数：", Edit::StepUp, "", false}};
    for (const RedrawCase& c : cases) {
        // Lets the redraw from the click or from the previous case run out first. Otherwise its
        // pending state would be taken for an effect of the current edit.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !app->preview().redraw_debouncer().pending(); }, 2000));
        const int redraws = app->preview().redraws();
        QWidget* control = labelled(QString::fromUtf8(c.label));
        ASSERT_NE(control, nullptr) << c.label;
        control->setFocus();
        // Spin boxes and line edits share no base class with `selectAll`, hence the two casts. A
        // step needs the present number, so nothing is selected for it.
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(control); spin && c.edit != Edit::StepUp)
            spin->selectAll();
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->selectAll();
        switch (c.edit) {
        case Edit::Type:
            QTest::keyClicks(control, QString::fromUtf8(c.text));
            break;
        case Edit::Paste:
            // Pasting replaces the whole time in one change, whereas typing would pass through
            // nineteen partial texts.
            QGuiApplication::clipboard()->setText(QString::fromUtf8(c.text));
            qobject_cast<QLineEdit*>(control)->paste();
            break;
        case Edit::StepUp:
            QTest::keyClick(control, Qt::Key_Up);
            break;
        }
        if (c.edit != Edit::StepUp) {
            EXPECT_EQ(shown_text(control), QString::fromUtf8(c.text)) << c.label;
        }
        // Looked at right after the edit, while the delay is still running. This is also the whole
        // check for edits that should not redraw, since with nothing pending there is no redraw to
        // wait for.
        EXPECT_EQ(app->preview().redraw_debouncer().pending(), c.redraws) << c.label;
        if (c.redraws) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return app->preview().redraws() > redraws; }, 2000))
                << c.label;
        }
    }
    EXPECT_EQ(app->settings().var_jagged_strength.text(), u"6"_s);
    EXPECT_EQ(app->settings().var_start.text(), u"2024-01-02 03:04:05"_s);
}

TEST_F(MainWindow, KeepFormatFollowsTheOutputModeAndSpacingItsCheckBox) {
    start();
    QWidget* keep_ext = button(u"保持原格式"_s);
    QWidget* spacing = labelled(u"像素："_s);
    // With an embedded MKV the original format cannot be kept, so the box is disabled. Its value
    // is left untouched, and going back to burned-in subtitles restores the earlier choice.
    QTest::mouseClick(button(u"内封 MKV（ASS）— 速度最快，效果最好（推荐）"_s), Qt::LeftButton);
    EXPECT_EQ(app->settings().var_output_mode.text(), u"内封 MKV（ASS）"_s);
    EXPECT_FALSE(keep_ext->isEnabled());
    EXPECT_TRUE(app->settings().var_keep_ext.get_bool()) << "the value stays";
    QTest::mouseClick(button(u"硬字幕（烧录）— 最慢，但观感最一致"_s), Qt::LeftButton);
    EXPECT_TRUE(keep_ext->isEnabled());

    QTest::mouseClick(button(u"启用时间戳字间距"_s), Qt::LeftButton);
    EXPECT_TRUE(app->settings().var_time_spacing_en.get_bool());
    EXPECT_TRUE(spacing->isEnabled());
    // A write by the program (a preset) turns it off again, and the box shows it.
    app->settings().var_time_spacing_en.set_bool(false);
    // The other direction of the binding: the setting changes first, and both the check box and
    // the field that depends on it have to follow.
    EXPECT_FALSE(spacing->isEnabled());
    EXPECT_FALSE(button(u"启用时间戳字间距"_s)->isChecked());
}

TEST_F(MainWindow, ABurstOfTypingRedrawsOnceAfterTheLastKey) {
    start();
    QTest::keyClicks(labelled(u"自定义文字："_s), u"hello"_s);
    EXPECT_EQ(app->settings().var_custom_text.text(), u"hello"_s);
    EXPECT_TRUE(app->preview().redraw_debouncer().pending());
    // Five keys have been typed and none of them has drawn yet, so each key puts the redraw off
    // and does not start its own.
    EXPECT_EQ(app->preview().redraws(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->preview().redraws() > 0; }, 2000));
    // The wait above ends at the first redraw. Staying 400 ms longer gives a surplus one time to
    // appear, so the count of 1 covers the whole burst.
    QTest::qWait(400);
    EXPECT_EQ(app->preview().redraws(), 1);
}

TEST_F(MainWindow, WritesBeforeTheListenersNotifyNobodyAndUnwatchedSettingsStayQuiet) {
    start();
    EXPECT_FALSE(app->preview().redraw_debouncer().pending()) << "building the window";
    // The control follows a write by the program even where the preview does not listen. Display
    // and redraw are separate connections, and this tells them apart.
    app->settings().var_gap.set(u"00:01:00"_s);
    EXPECT_EQ(shown_text(labelled(u"间隔（链式顺延）："_s)), u"00:01:00"_s);
    EXPECT_FALSE(app->preview().redraw_debouncer().pending()) << "the gap has no listener";
    // A custom place shows its numbers as they are written.
    app->settings().pos_time.set(u"自定义"_s);
    EXPECT_FALSE(app->preview().redraw_debouncer().pending()) << "the preset has no listener";
    // The preset was set to custom first because under a corner preset the box shows the computed
    // place and not the stored number. Unlike the preset, X does have a listener, so a redraw is
    // now pending.
    app->settings().var_time_x.set(u"77"_s);
    EXPECT_EQ(shown_text(labelled(u"X："_s)), u"77"_s);
    EXPECT_TRUE(app->preview().redraw_debouncer().pending());
}

TEST_F(MainWindow, ColourAndTxtChoosersWriteTheirSettingUnlessCancelled) {
    start();
    // Answers are used in the order of the clicks: the outline button gets the colour, the text
    // colour button gets a null string, which stands for a cancelled chooser.
    dialogs.colour_answers = {u"#12AB34"_s, QString()};
    // Both palette buttons have the same caption, so a lookup by text cannot tell them apart. The
    // count confirms that there are two, and the clicks then go through the members of
    // `StyleFrame`.
    const QList<QAbstractButton*> palettes = [&] {
        QList<QAbstractButton*> found;
        for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
            if (b->text() == u"色板…"_s)
                found << b;
        return found;
    }();
    ASSERT_EQ(palettes.size(), 2);
    QTest::mouseClick(window.findChild<StyleFrame*>()->btn_pick_outline, Qt::LeftButton);
    EXPECT_EQ(app->settings().var_time_outline.text(), u"#12AB34"_s);
    EXPECT_EQ(shown_text(labelled(u"描边色："_s)), u"#12AB34"_s);
    QTest::mouseClick(window.findChild<StyleFrame*>()->btn_pick_color, Qt::LeftButton);
    EXPECT_EQ(app->settings().var_time_color.text(), u"#FFFFFF"_s) << "cancelled";
    // The last part of each entry is the colour the chooser opens with. It is the setting's
    // present value: black for the outline, white for the text.
    EXPECT_EQ(dialogs.take_shown(),
              QStringList({u"colour|选择颜色|#000000"_s, u"colour|选择颜色|#FFFFFF"_s}));

    // The test does not create this file. The chosen path goes into the setting as it is, and the
    // record below holds the file dialog alone because the colour entries were taken out above.
    dialogs.file_answers = {data(u"times.txt"_s)};
    QTest::mouseClick(button(u"TXT 指定"_s), Qt::LeftButton);
    QTest::mouseClick(button(u"选择 TXT"_s), Qt::LeftButton);
    EXPECT_EQ(app->settings().var_txt.text(), data(u"times.txt"_s));
    EXPECT_EQ(dialogs.take_shown(),
              QStringList({u"file|选择 TXT 文件|Text files (*.txt);;All files (*)"_s}));
}

} // namespace
