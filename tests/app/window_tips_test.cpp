/*
 * Starts the real window in each test and checks what it tells its user: tool tips, the format
 * list, the separator field and which controls are enabled. Widgets are mostly found by their
 * visible Chinese text, through labelled() for the control beside a label, label_named() for the
 * label itself and button() for anything clickable. Input goes in as key presses and mouse clicks,
 * and the outcome is read from the widgets and from app->settings(), so both directions between
 * field and setting are covered. start() has to come first, since the lookups need a built window.
 */
#include "app_fixture.h"

#include "gui/main_view.h"
#include "gui/stamp_frames.h"

#include <QAbstractItemView>
#include <QDate>
#include <QImage>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvel;
using namespace korvel::test;

namespace {

using WindowTips = WindowTest;

// One character from U+4E00 to U+9FFF is enough, so a tip may mix Chinese with Latin text and
// digits. An empty tip gives false, which is how a missing one is caught. Full-width punctuation
// lies outside the range: "X：" gives false, as its colon is U+FF1A.
bool is_chinese(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

// The label with exactly this text.
QLabel* label_named(const QWidget& window, const QString& text) {
    // The search goes through nested widgets too and compares the whole text, so the full-width
    // colon belongs to the name.
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    // Null means that no label has this text; the lookup in ControlsThatOnlyCountBesideAnother
    // relies on it to tell labels from buttons.
    return nullptr;
}

TEST_F(WindowTips, EveryControlWhoseLabelDoesNotSayEverythingExplainsItself) {
    start();
    // Found by the label that names them; hovering the label shows the same text.
    for (const QString& label : {u"输出路径："_s,
                                 u"参数方案："_s,
                                 u"起始时间："_s,
                                 u"间隔（链式顺延）："_s,
                                 u"TXT 文件："_s,
                                 u"预设格式："_s,
                                 u"星期位置："_s,
                                 u"位置预设："_s,
                                 u"X："_s,
                                 u"Y："_s,
                                 u"字体："_s,
                                 u"字号："_s,
                                 u"颜色："_s,
                                 u"描边色："_s,
                                 u"描边粗细："_s,
                                 u"放大："_s,
                                 u"透明度："_s,
                                 u"强度："_s,
                                 u"像素："_s,
                                 u"同时处理视频数："_s,
                                 u"自定义文字："_s,
                                 u"分隔符："_s,
                                 u"密结强度(0-10)："_s,
                                 u"时区："_s,
                                 u"时钟校正："_s,
                                 u"文件名格式："_s,
                                 u"creation_time 的含义："_s}) {
        SCOPED_TRACE(label.toStdString());
        QWidget* control = labelled(label);
        // An ASSERT, because the pointer is used on the next line; it ends the whole test, and the
        // trace above says at which label.
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(is_chinese(control->toolTip())) << control->toolTip().toStdString();
        EXPECT_EQ(label_named(window, label)->toolTip(), control->toolTip());
    }
    for (const QString& text : {u"保持原格式"_s,
                                u"保持原目录结构"_s,
                                u"内封 MKV（ASS）— 速度最快，效果最好（推荐）"_s,
                                u"硬字幕（烧录）— 最慢，但观感最一致"_s,
                                u"MKV 内嵌时间字体"_s,
                                u"链式顺延"_s,
                                u"固定起点"_s,
                                u"TXT 指定"_s,
                                u"文件时间"_s,
                                u"动态时间"_s,
                                u"静态时间"_s,
                                u"显示星期"_s,
                                u"选择 TXT"_s,
                                u"选择字体文件"_s,
                                u"只显示中文字体"_s,
                                u"启用锯齿感（像素化）"_s,
                                u"启用时间戳字间距"_s,
                                u"自定义文字在日期右侧"_s,
                                u"出错后继续"_s,
                                u"重试失败项"_s,
                                u"覆盖保存"_s,
                                u"保存为方案"_s,
                                u"删除方案"_s,
                                u"打开预览窗口"_s,
                                u"添加文件夹"_s,
                                u"上移"_s,
                                u"下移"_s,
                                u"按名称排序"_s,
                                u"按开始时间排序"_s}) {
        // QAbstractButton is the common base of push buttons, radio buttons and check boxes, so
        // one loop serves all of them. They carry their own text, so there is no separate label
        // whose tip has to agree.
        QAbstractButton* control = button(text);
        ASSERT_NE(control, nullptr) << text.toStdString();
        EXPECT_TRUE(is_chinese(control->toolTip())) << text.toStdString();
    }
    // What a value means, not only what the control is.
    EXPECT_TRUE(labelled(u"透明度："_s)->toolTip().contains(u"1.0 完全不透明"_s));
    EXPECT_TRUE(labelled(u"同时处理视频数："_s)->toolTip().contains(u"1–2"_s));
    // The tip says that 0 and 1 both show a single copy, which the range in the label does not
    // reveal.
    EXPECT_TRUE(labelled(u"密结强度(0-10)："_s)->toolTip().contains(u"0 和 1 都只显示一份"_s));
}

// A format of the list and what it must show beside itself today.
struct FormatCase {
    // Counted from 0 in the model of the popup list, so 3 is the fourth entry.
    int row;
    QString format;
    QString example; // a pattern: "D" stands for today's date in the format's own order
};

// Escaping has to come first: it leaves the placeholder letters alone, whereas the backslashes of
// "\d" put in afterwards would be escaped themselves. The date is matched exactly, but the time
// only as digits, because the clock runs on between drawing and checking. "hhhhhhffffff" turns
// into six times "\d" and "\d{6}", which is twelve digits. The anchors refuse any text before or
// after.
QString today_pattern(const QString& example) {
    const QDate today = QDate::currentDate();
    QString pattern = QRegularExpression::escape(example);
    return u"^"_s +
           pattern.replace(u"YYYY"_s, today.toString(u"yyyy"_s))
               .replace(u"MM"_s, today.toString(u"MM"_s))
               .replace(u"DD"_s, today.toString(u"dd"_s))
               .replace(u"hh"_s, u"\\d\\d"_s)
               .replace(u"ffffff"_s, u"\\d{6}"_s) +
           u"$"_s;
}

TEST_F(WindowTips, TheFormatListShowsTodaysTextAndStoresTheBareFormat) {
    start();
    auto* combo = labelled<QComboBox>(u"预设格式："_s);
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    // Alt+Down opens the popup of a combo box from the keyboard; the list has to be visible before
    // its width is measured and keys are sent to it.
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 2000));

    // Asks the delegate for the text, as painting does, because the example is added for display
    // and is not part of the item's data. With another kind of delegate the bare data is returned,
    // and the check for the arrow then fails.
    const auto shown_in_list = [list](int row) {
        const QModelIndex index = list->model()->index(row, 0);
        auto* delegate = qobject_cast<QStyledItemDelegate*>(list->itemDelegateForIndex(index));
        return delegate ? delegate->displayText(index.data(), QLocale()) : index.data().toString();
    };
    for (const FormatCase& c :
         {FormatCase{0, u"%Y-%m-%d %H:%M:%S"_s, u"YYYY-MM-DD hh:hh:hh"_s},
          FormatCase{3, u"%Y/%m/%d %H:%M:%S.%f"_s, u"YYYY/MM/DD hh:hh:hh.ffffff"_s},
          FormatCase{6, u"%Y%m%d_%H%M%S%f"_s, u"YYYYMMDD_hhhhhhffffff"_s},
          FormatCase{8, u"%Y-%m-%d"_s, u"YYYY-MM-DD"_s},
          FormatCase{11, u"%Y年%m月%d日 %H:%M:%S"_s, u"YYYY年MM月DD日 hh:hh:hh"_s}}) {
        SCOPED_TRACE(c.format.toStdString());
        const QString shown = shown_in_list(c.row);
        ASSERT_TRUE(shown.startsWith(c.format + u"  →  "_s)) << shown.toStdString();
        // The 5 is the length of "  →  ": two blanks, the arrow, two blanks. For "%Y-%m-%d" with
        // its 8 characters the example thus starts at 13. The ASSERT above makes sure that this
        // prefix is really there before it is cut off.
        EXPECT_TRUE(QRegularExpression(today_pattern(c.example))
                        .match(shown.mid(c.format.size() + 5))
                        .hasMatch())
            << shown.toStdString();
        // Wide enough to be read whole.
        EXPECT_GE(list->viewport()->width(), list->fontMetrics().horizontalAdvance(shown));
    }

    // Choosing an item stores and shows its bare format.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    // Three steps down from row 0 end on row 3, the format with slashes and microseconds that the
    // table above also lists under 3.
    QTest::keyClick(list, Qt::Key_Return);
    // Neither the arrow nor today's example may get into the setting or the edit field, although
    // the list shows them.
    EXPECT_EQ(app->settings().var_fmt.text(), u"%Y/%m/%d %H:%M:%S.%f"_s);
    EXPECT_EQ(combo->currentText(), u"%Y/%m/%d %H:%M:%S.%f"_s);

    // A format of one's own is typed and kept as typed.
    combo->lineEdit()->selectAll();
    // Everything is selected, so the first key replaces the chosen format and the rest is appended
    // to it.
    QTest::keyClicks(combo, u"%d.%m.%Y %H:%M"_s);
    EXPECT_EQ(app->settings().var_fmt.text(), u"%d.%m.%Y %H:%M"_s);
    EXPECT_EQ(combo->currentText(), u"%d.%m.%Y %H:%M"_s);
}

// Whether anything but the field's background is drawn inside its frame.
bool draws_something(QLineEdit* field) {
    const QImage image = field->grab().toImage();
    // Cuts 4 pixels off each side to leave the frame out. A field of 100 by 30 is searched from x
    // 4 to 95 and y 4 to 25.
    const QRect inside = field->rect().adjusted(4, 4, -4, -4);
    // The inner corner stands for the background, so a field filled evenly in whatever colour
    // counts as empty.
    const QRgb background = image.pixel(inside.topLeft());
    // bottom() and right() of a QRect are the last row and column inside it, hence "<=".
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixel(x, y) != background)
                return true;
    return false;
}

TEST_F(WindowTips, TheSeparatorShowsItsBlanksAndKeepsThem) {
    start();
    auto* separator = labelled<QLineEdit>(u"分隔符："_s);
    ASSERT_NE(separator, nullptr);
    // The separator counts only beside a custom text, so one is typed first; a disabled field
    // would take none of the keys sent below.
    QTest::keyClicks(labelled(u"自定义文字："_s), u"Cam A"_s);
    ASSERT_TRUE(separator->isEnabled());

    EXPECT_EQ(separator->text(), u" "_s);
    EXPECT_TRUE(draws_something(separator)) << "a single blank is marked";

    separator->setFocus();
    separator->selectAll();
    QTest::keyClick(separator, Qt::Key_Backspace);
    // The setting stays truly empty rather than being filled with a blank; only the placeholder
    // tells what an empty field means.
    EXPECT_EQ(app->settings().var_custom_sep.text(), u""_s);
    EXPECT_EQ(separator->placeholderText(), u"空格"_s) << "empty stands for one blank";

    QTest::keyClicks(separator, u" | "_s);
    EXPECT_EQ(app->settings().var_custom_sep.text(), u" | "_s);
    EXPECT_EQ(separator->text(), u" | "_s);
    // A line edit without focus draws no text cursor, which draws_something would otherwise take
    // for a mark.
    labelled(u"输出路径："_s)->setFocus();
    // Written from the side of the settings this time: the field has to follow, and both blanks
    // must arrive untrimmed.
    app->settings().var_custom_sep.set(u"  "_s);
    EXPECT_EQ(separator->text(), u"  "_s);
    EXPECT_TRUE(draws_something(separator));
}

// Which controls do something in a batch mode and an output mode.
struct ModeCase {
    // Mode and output are captions of buttons to click; the flags say which controls are enabled
    // afterwards. In the table the first four flags depend on the mode alone, and keep_ext and
    // embed_font on the output alone, where they are opposites.
    QString mode;
    QString output;
    bool start;
    bool gap;
    bool txt;
    bool file_time;
    bool keep_ext;
    bool embed_font;
};

// Both texts are used to find the button, so they have to equal its caption to the letter, dash
// and brackets included.
const QString SOFT = u"内封 MKV（ASS）— 速度最快，效果最好（推荐）"_s;
const QString BURN = u"硬字幕（烧录）— 最慢，但观感最一致"_s;

TEST_F(WindowTips, EachModeEnablesExactlyTheControlsThatCountInIt) {
    start();
    // The label is checked along with its control, so it has to be greyed out together with it.
    const auto both = [this](const QString& label) {
        return QList<QWidget*>{label_named(window, label), labelled(label)};
    };
    // Four modes with two outputs give eight rows. All run in the same window, so controls also
    // have to come back: the start time goes off at "TXT 指定" and on again two rows later at
    // "链式顺延".
    for (const ModeCase& c : {
             ModeCase{u"链式顺延"_s, BURN, true, true, false, false, true, false},
             ModeCase{u"固定起点"_s, BURN, true, false, false, false, true, false},
             ModeCase{u"TXT 指定"_s, SOFT, false, false, true, false, false, true},
             ModeCase{u"文件时间"_s, SOFT, false, false, false, true, false, true},
             ModeCase{u"链式顺延"_s, SOFT, true, true, false, false, false, true},
             ModeCase{u"TXT 指定"_s, BURN, false, false, true, false, true, false},
             ModeCase{u"文件时间"_s, BURN, false, false, false, true, true, false},
             ModeCase{u"固定起点"_s, SOFT, true, false, false, false, false, true},
         }) {
        SCOPED_TRACE((c.mode + u" / "_s + c.output).toStdString());
        QTest::mouseClick(button(c.mode), Qt::LeftButton);
        QTest::mouseClick(button(c.output), Qt::LeftButton);
        // The button that picks the TXT file joins the label and field of its row, and the three
        // file time settings are checked as one group of six widgets.
        const std::pair<QList<QWidget*>, bool> expected[] = {
            {both(u"起始时间："_s), c.start},
            {both(u"间隔（链式顺延）："_s), c.gap},
            {both(u"TXT 文件："_s) << button(u"选择 TXT"_s), c.txt},
            {both(u"时钟校正："_s) + both(u"文件名格式："_s) + both(u"creation_time 的含义："_s),
             c.file_time},
            {{button(u"保持原格式"_s)}, c.keep_ext},
            {{button(u"MKV 内嵌时间字体"_s)}, c.embed_font},
        };
        for (const auto& [controls, enabled] : expected)
            for (QWidget* control : controls)
                EXPECT_EQ(control->isEnabled(), enabled) << control->metaObject()->className();
        // Whatever the mode, these always count.
        for (const QString& label : {u"时区："_s, u"预设格式："_s, u"同时处理视频数："_s})
            EXPECT_TRUE(labelled(label)->isEnabled()) << label.toStdString();
    }
}

// Controls that do something only while a check box is on, or a text is given.
struct SwitchCase {
    const char* what;
    QStringList switched; // labels of the fields, or texts of buttons
    // Exactly one of click and type_into is given; an empty click makes the test type instead.
    QString click;        // the check box that switches them
    QString type_into;    // or the field whose text does
};

TEST_F(WindowTips, ControlsThatOnlyCountBesideAnotherFollowIt) {
    start();
    // A name that belongs to a label yields two widgets, the label and its buddy; any other name
    // is taken for a button and yields one. The custom text's row thus gives 2 + 2 + 1 = 5.
    const auto widgets = [this](const QStringList& names) {
        QList<QWidget*> found;
        for (const QString& name : names)
            if (QLabel* label = label_named(window, name))
                found << label << label->buddy();
            else
                found << button(name);
        return found;
    };
    for (const SwitchCase& c : {
             SwitchCase{"the weekday's place", {u"星期位置："_s}, u"显示星期"_s, {}},
             SwitchCase{"the pixelation's strength", {u"强度："_s}, u"启用锯齿感（像素化）"_s, {}},
             SwitchCase{"the letter spacing", {u"像素："_s}, u"启用时间戳字间距"_s, {}},
             SwitchCase{"the custom text's options",
                        {u"分隔符："_s, u"密结强度(0-10)："_s, u"自定义文字在日期右侧"_s},
                        {},
                        u"自定义文字："_s},
         }) {
        SCOPED_TRACE(c.what);
        const QList<QWidget*> switched = widgets(c.switched);
        // "显示星期" starts on; the others start off.
        const bool on_at_start = c.click == u"显示星期"_s;
        for (QWidget* control : switched)
            EXPECT_EQ(control->isEnabled(), on_at_start) << control->metaObject()->className();
        if (c.click.isEmpty())
            QTest::keyClicks(labelled(c.type_into), u"Cam B"_s);
        else
            QTest::mouseClick(button(c.click), Qt::LeftButton);
        // One click or text turns the starting state round: "显示星期" goes off and disables its
        // place, while the other three rows become enabled.
        for (QWidget* control : switched)
            EXPECT_EQ(control->isEnabled(), !on_at_start) << control->metaObject()->className();
    }
    // A preset or the state file writes the settings, not the controls.
    app->settings().var_custom_text.set(QString());
    // The loop has left the custom text filled and the pixelation on, so the two checks below see
    // a real change and not the state at the start.
    app->settings().var_jagged.set_bool(false);
    EXPECT_FALSE(labelled(u"分隔符："_s)->isEnabled());
    EXPECT_FALSE(labelled(u"强度："_s)->isEnabled());
}

TEST_F(WindowTips, TheStampSettingsStandWithoutANotebook) {
    start();
    // findChildren searches the whole tree, so a notebook nested deep inside some block would be
    // found as well.
    EXPECT_TRUE(window.findChildren<QTabWidget*>().isEmpty());
    auto* view = window.findChild<MainView*>();
    ASSERT_NE(view, nullptr);
    // The four frames sit in the scrolled page beside the other blocks.
    for (QGroupBox* frame :
         std::initializer_list<QGroupBox*>{view->stamp->batch_mode, view->stamp->time_format,
                                           view->stamp->style, view->stamp->output_mode})
        EXPECT_TRUE(view->settings_area->widget()->isAncestorOf(frame))
            << frame->title().toStdString();
}

} // namespace
