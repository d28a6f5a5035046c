/*
 * Drives the window's time-reading controls with key, mouse and input method events, then compares
 * the text held in Settings with what the control displays. Tests derive from FileTimeControls,
 * whose helpers find a control by its label, replace its text and pick presets. Data goes both
 * ways: typed text must reach the setting unchanged, and a value set by the program or loaded from
 * a preset must come back to the control. Text that cannot be read is still stored and shown, with
 * a mark that mark_of collects from the field, palette and tooltip. Preset files have to be
 * written before start(), and start() has to run before a control is looked up.
 */
#include "app_fixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QDir>
#include <QInputMethodEvent>
#include <QRadioButton>
#include <QTest>
#include <QTimeZone>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace korvel;
using namespace korvel::test;
using json = nlohmann::ordered_json;

namespace {

// These texts serve as lookup keys for labelled(), so they must match the window's labels to the
// character, full-width colon included.
const QString ZONE = u"时区："_s;
const QString OFFSET = u"时钟校正："_s;
const QString PATTERN = u"文件名格式："_s;
const QString READING = u"creation_time 的含义："_s;
const QString START = u"起始时间："_s;
const QString GAP = u"间隔（链式顺延）："_s;
const QString FONT = u"字体："_s;

// mark_of compares for exact equality, so this must be the very colour the window paints
// unreadable text with.
const QColor UNREADABLE(0xB0, 0x00, 0x20);

// The id is asked for at run time, so the expected text follows whatever zone the test machine is
// set to.
QString system_zone_item() {
    return u"系统时区（%1）"_s.arg(QString::fromUtf8(QTimeZone::systemTimeZoneId()));
}

// The text field of a line edit or of an editable combo box.
QLineEdit* field_of(QWidget* control) {
    // lineEdit() is null for a combo box that is not editable, and the cast below gives null for
    // other widgets. Callers that send input through the result need a control with a text field.
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(control);
}

// Whether the control shows that its text cannot be read: the warning sign in its field, the red
// text and the reason leading its tooltip.
struct Mark {
    bool sign = false;
    bool red = false;
    QString reason; // the tooltip's first line when marked
};

Mark mark_of(QWidget* control) {
    Mark mark;
    const QLineEdit* field = field_of(control);
    if (field == nullptr)
        return mark; // a list of fixed choices holds no text of its own
    // One visible action is enough to count as a sign, so an action that is hidden while the text
    // is readable does not disturb the result.
    for (const QAction* action : field->actions())
        mark.sign = mark.sign || action->isVisible();
    // Both palettes must carry the colour, since a combo box and its inner field have one each.
    // The Active group is named explicitly, so a disabled control can be checked for its mark as
    // well.
    mark.red = control->palette().color(QPalette::Active, QPalette::Text) == UNREADABLE &&
               field->palette().color(QPalette::Active, QPalette::Text) == UNREADABLE;
    // Without a sign the tooltip's first line is ordinary help, so it is not taken for a reason.
    // With one, "reason\nhelp" yields "reason".
    if (mark.sign)
        mark.reason = control->toolTip().section(u'\n', 0, 0);
    return mark;
}

// Types as a person does: Latin letters key by key, Chinese through the input method.
void type_text(QWidget* control, const QString& text) {
    for (const QChar c : text) {
        // ASCII goes to the control as key presses, the way a keyboard delivers it. Other
        // characters have no plain key, so they are committed straight to the inner field. Both
        // are delivered synchronously, which keeps mixed text such as "思源黑体 CN" in order.
        if (c.unicode() < 0x80) {
            QTest::keyClicks(control, QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(field_of(control), &commit);
        }
    }
}

class FileTimeControls : public WindowTest {
protected:
    // Takes a pointer to member because test parameters are built before a fixture exists, so a
    // case can name a setting but cannot refer to one.
    SettingVar& var(SettingVar Settings::*member) const { return app->settings().*member; }

    // Replaces the field's text by typing, as a person does, then leaves the field.
    void retype(const QString& label, const QString& text) {
        QWidget* control = labelled(label);
        // A failed assertion here returns from retype only; the calling test goes on with its next
        // line.
        ASSERT_NE(control, nullptr);
        control->setFocus();
        field_of(control)->selectAll();
        // The Backspace empties the field by a real edit. This matters for cases whose new text is
        // empty, where type_text sends nothing at all.
        QTest::keyClick(control, Qt::Key_Backspace);
        type_text(control, text);
        if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->completer()) {
            QWidget* popup = combo->completer()->popup();
            // Typing may have opened the completion list. It is closed with Escape, which picks
            // nothing, so the typed text stays and the popup does not take the input that follows.
            if (popup && popup->isVisible())
                QTest::keyClick(popup, Qt::Key_Escape);
        }
        // Moving the focus away makes the field handle being left, so the checks that follow also
        // cover anything done to the text at that moment. The event loop then runs once for queued
        // work.
        labelled(u"输出路径："_s)->setFocus();
        QApplication::processEvents();
    }

    void choose_preset(const QString& name) {
        auto* selector = labelled<QComboBox>(u"参数方案："_s);
        const int index = selector->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        // Selects a neighbour first and reaches the wanted item by one key press, because a combo
        // box emits activated for user input but not for setCurrentIndex. Index 2 goes to 1 and
        // then Down; index 0 goes to 1 and then Up, which needs a second preset in the list.
        selector->setCurrentIndex(index == 0 ? 1 : index - 1);
        QTest::keyClick(selector, index == 0 ? Qt::Key_Up : Qt::Key_Down);
        ASSERT_EQ(app->settings().var_preset_sel.text(), name);
    }

    void write_preset(const QString& name, const json& record) const {
        // mkpath also succeeds when the folder already exists, so several presets can be written
        // in a row.
        QDir(state_dir.path()).mkpath(u"presets"_s);
        write_file(state_dir.filePath(u"presets/"_s + name + u".json"_s),
                   QByteArray::fromStdString(record.dump(2)));
    }
};

TEST_F(FileTimeControls, EachControlHasItsLabelAsBuddyItsDefaultAndATooltip) {
    start();
    struct Expected {
        QString label;
        const char* type;
        QString shown;
    };
    for (const Expected& e :
         {Expected{ZONE, "QComboBox", system_zone_item()},
          Expected{OFFSET, "QLineEdit", u"+00:00:00"_s}, Expected{PATTERN, "QLineEdit", u""_s},
          Expected{READING, "QComboBox", u"UTC，录制开始"_s}}) {
        QWidget* control = labelled(e.label);
        ASSERT_NE(control, nullptr) << e.label.toStdString();
        EXPECT_TRUE(control->inherits(e.type)) << e.label.toStdString();
        EXPECT_EQ(shown_text(control), e.shown) << e.label.toStdString();
        EXPECT_FALSE(mark_of(control).sign) << e.label.toStdString();
        // The full stop stands for a tooltip written as a sentence, so the wording can change
        // without touching this test.
        EXPECT_TRUE(control->toolTip().contains(u"。"_s)) << e.label.toStdString();
    }
    // The example is only a placeholder: the field's own text was checked to be empty above, so
    // the example is not mistaken for a stored pattern.
    EXPECT_EQ(labelled<QLineEdit>(PATTERN)->placeholderText(), u"例：{Y}{m}{d}_{H}{M}{S}"_s);
    for (const QString& field :
         {u"{Y}"_s, u"{y}"_s, u"{m}"_s, u"{d}"_s, u"{H}"_s, u"{M}"_s, u"{S}"_s, u"{f}"_s})
        EXPECT_TRUE(labelled(PATTERN)->toolTip().contains(field)) << field.toStdString();

    auto* zone = labelled<QComboBox>(ZONE);
    // The extra item is the system zone at index 0, which is why the named zones below must be
    // found at index 1 or later.
    EXPECT_EQ(zone->count(), QTimeZone::availableTimeZoneIds().size() + 1);
    EXPECT_GE(zone->findText(u"Europe/Berlin"_s), 1);
    EXPECT_GE(zone->findText(u"America/New_York"_s), 1);
    auto* reading = labelled<QComboBox>(READING);
    EXPECT_EQ(reading->count(), 4);
    EXPECT_EQ(reading->itemText(3), u"本地时间，录制结束"_s);
}

// A text typed into a control, the setting it writes, and the reason shown when it cannot be
// read ("" for none; "*" for a reason whose wording the pattern check gives).
struct TypedCase {
    const char* what;
    QString label;
    SettingVar Settings::*member;
    QString typed;
    QString reason;
    // Lets GoogleTest print a case by its description when it fails, instead of dumping the bytes
    // of the struct.
    friend void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.what; }
};

class TypedText : public FileTimeControls, public testing::WithParamInterface<TypedCase> {};

TEST_P(TypedText, IsStoredAsTypedAndMarkedWhenItCannotBeRead) {
    const TypedCase& c = GetParam();
    start();
    // The correction and the pattern are enabled only in the file-time mode, and a disabled field
    // takes no typing, so the mode is switched before retype.
    QTest::mouseClick(button(u"文件时间"_s), Qt::LeftButton);
    retype(c.label, c.typed);
    EXPECT_EQ(var(c.member).text(), c.typed);
    QWidget* control = labelled(c.label);
    EXPECT_EQ(shown_text(control), c.typed) << "never replaced, also when the field is left";
    const Mark mark = mark_of(control);
    const bool unreadable = !c.reason.isEmpty();
    EXPECT_EQ(mark.sign, unreadable);
    EXPECT_EQ(mark.red, unreadable);
    // For "*" the test asks only that some reason is given; otherwise the tooltip's first line
    // must equal the expected text, which is empty for readable input.
    if (c.reason == u"*"_s)
        EXPECT_FALSE(mark.reason.isEmpty());
    else
        EXPECT_EQ(mark.reason, c.reason);

    // A good value written by the program clears the mark, and the field shows it.
    const QString good = c.member == &Settings::var_time_zone      ? u"Asia/Shanghai"_s
                         : c.member == &Settings::var_clock_offset ? u"+00:01:30"_s
                         : c.member == &Settings::var_time_font    ? u"Microsoft YaHei"_s
                                                                   : u"{Y}{m}{d}_{H}{M}{S}"_s;
    // Set directly rather than typed, this checks the way from setting to control: after an
    // unreadable text the sign and the colour must both go.
    var(c.member).set(good);
    EXPECT_EQ(shown_text(control), good);
    EXPECT_FALSE(mark_of(control).sign);
    EXPECT_FALSE(mark_of(control).red);
}

// Emptiness is judged per field: an empty zone is readable and means the system's, while an empty
// correction is marked. Unknown zones get three kinds of reason: a general one for "Mars/Olympus",
// one suggestion for "北京时间", and several candidates for the ambiguous "CST". An unsigned
// "00:01:30" is accepted and stays without a sign. A pattern with year and month but no day is
// still marked.
INSTANTIATE_TEST_SUITE_P(
    Fields, TypedText,
    testing::Values(
        TypedCase{"a European zone", ZONE, &Settings::var_time_zone, u"Europe/Berlin"_s, u""_s},
        TypedCase{"UTC", ZONE, &Settings::var_time_zone, u"UTC"_s, u""_s},
        TypedCase{"the emptied zone is the system's", ZONE, &Settings::var_time_zone, u""_s, u""_s},
        TypedCase{"a zone nobody knows", ZONE, &Settings::var_time_zone, u"Mars/Olympus"_s,
                  u"时区不认识：\"Mars/Olympus\"（应为 IANA 时区名，如 Asia/Shanghai，或 UTC、"
                  u"+08:00 这样的偏移；留空则用系统时区）"_s},
        TypedCase{"a zone in words", ZONE, &Settings::var_time_zone, u"北京时间"_s,
                  u"时区不认识：\"北京时间\"；可改用 Asia/Shanghai"_s},
        TypedCase{"an abbreviation", ZONE, &Settings::var_time_zone, u"CST"_s,
                  u"时区不认识：\"CST\" 是时区缩写，可指不同的时区；请改用 IANA 时区名："
                  u"Asia/Shanghai、America/Chicago"_s},
        TypedCase{"a fixed offset", ZONE, &Settings::var_time_zone, u"+08:00"_s, u""_s},
        TypedCase{"a camera one hour ahead", OFFSET, &Settings::var_clock_offset, u"-01:00:00"_s,
                  u""_s},
        TypedCase{"a correction without its sign", OFFSET, &Settings::var_clock_offset,
                  u"00:01:30"_s, u""_s},
        TypedCase{"a correction in words", OFFSET, &Settings::var_clock_offset, u"+1 hour"_s,
                  u"不是可读的时钟校正：+1 hour（应为 ±HH:MM:SS）"_s},
        TypedCase{"no correction at all", OFFSET, &Settings::var_clock_offset, u""_s,
                  u"时钟校正为空：应为 ±HH:MM:SS，不校正请填 +00:00:00"_s},
        TypedCase{"a dashcam's pattern", PATTERN, &Settings::var_name_pattern,
                  u"NBDVR_{y}{m}{d}_{H}{M}{S}"_s, u""_s},
        TypedCase{"a pattern without the date", PATTERN, &Settings::var_name_pattern,
                  u"clip_{H}{M}{S}"_s, u"*"_s},
        TypedCase{"a pattern without the day", PATTERN, &Settings::var_name_pattern,
                  u"{Y}{m}_{H}{M}{S}"_s, u"*"_s},
        TypedCase{"a font name", FONT, &Settings::var_time_font, u"思源黑体 CN"_s, u""_s},
        TypedCase{"a font name with commas", FONT, &Settings::var_time_font,
                  u"Evil,300,&H0000FF&"_s,
                  u"字体名称不能含有逗号或换行等控制字符（字幕样式的各项以逗号分隔），但得到 "
                  u"\"Evil,300,&H0000FF&\""_s}));

TEST_F(FileTimeControls, ChoosingFromTheListsWritesTheSettings) {
    start();
    QTest::mouseClick(button(u"文件时间"_s), Qt::LeftButton);

    auto* reading = labelled<QComboBox>(READING);
    reading->setFocus();
    // Three steps lead from the default at index 0 to the last of the four choices, index 3.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(reading, Qt::Key_Down);
    EXPECT_EQ(app->settings().var_creation_time_as.text(), u"本地时间，录制结束"_s);

    // A part of a zone's name lists the zones holding it; choosing one writes its id.
    auto* zone = labelled<QComboBox>(ZONE);
    // retype closes the list and leaves the field, so the single "o" typed next is what opens it
    // again, now for "New_Yo".
    retype(ZONE, u"New_Y"_s);
    zone->setFocus();
    QTest::keyClicks(zone, u"o"_s);
    QAbstractItemView* popup = zone->completer()->popup();
    // The popup may appear a little after the key press, so the test waits up to two seconds
    // before sending keys to it.
    ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }, 2000));
    // The match is found in the middle of "America/New_York", so completion looks inside names and
    // not just at their beginning.
    EXPECT_EQ(zone->completer()->completionCount(), 1);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_EQ(app->settings().var_time_zone.text(), u"America/New_York"_s);
    EXPECT_EQ(zone->currentText(), u"America/New_York"_s);

    // The first item stands for the empty setting: the system's zone.
    zone->setCurrentIndex(1);
    QTest::keyClick(zone, Qt::Key_Up);
    EXPECT_EQ(app->settings().var_time_zone.text(), u""_s);
    EXPECT_EQ(zone->currentText(), system_zone_item());
}

// Which controls the mode enables: the start counts in the chain and fixed-start modes, the gap in
// the chain only; the correction, the pattern and the reading of creation_time only in the
// file-time mode; the zone always counts.
struct ModeCase {
    QString mode;
    bool start;
    bool gap;
    bool file_time_fields;
};

TEST_F(FileTimeControls, TheModeEnablesTheFieldsThatCountInIt) {
    start();
    const auto expect_enabled = [this](const ModeCase& c) {
        EXPECT_EQ(labelled(START)->isEnabled(), c.start) << c.mode.toStdString();
        EXPECT_EQ(labelled(GAP)->isEnabled(), c.gap) << c.mode.toStdString();
        for (const QString& label : {OFFSET, PATTERN, READING})
            EXPECT_EQ(labelled(label)->isEnabled(), c.file_time_fields)
                << c.mode.toStdString() << " " << label.toStdString();
        EXPECT_TRUE(labelled(ZONE)->isEnabled()) << c.mode.toStdString();
    };
    // The chain mode is checked before any click, as the state the window starts in.
    expect_enabled({u"链式顺延"_s, true, true, false});
    // The file-time mode comes between the others, so the correction, pattern and reading fields
    // change state at every click. A switch that did nothing would be noticed.
    for (const ModeCase& c :
         {ModeCase{u"文件时间"_s, false, false, true}, ModeCase{u"固定起点"_s, true, false, false},
          ModeCase{u"文件时间"_s, false, false, true}, ModeCase{u"TXT 指定"_s, false, false, false},
          ModeCase{u"文件时间"_s, false, false, true},
          ModeCase{u"链式顺延"_s, true, true, false}}) {
        QTest::mouseClick(button(c.mode), Qt::LeftButton);
        // Stops the test if the click did not change the mode, since the enabled states would then
        // be compared with the wrong row.
        ASSERT_EQ(app->settings().var_mode.text(), c.mode);
        expect_enabled(c);
    }
    // A write by the program (a preset, the state) switches them too.
    app->settings().var_mode.set(u"文件时间"_s);
    // The previous mode was the chain, so these states can only come from the write to the
    // setting, with no button clicked.
    expect_enabled({u"文件时间"_s, false, false, true});
    EXPECT_TRUE(button(u"文件时间"_s)->isChecked());
}

TEST_F(FileTimeControls, PresetsStoreWhatIsTypedAndLoadIntoTheControls) {
    write_preset(u"gopro_berlin"_s, {{"mode", "文件时间"},
                                     {"file_time",
                                      {{"zone", "Europe/Berlin"},
                                       {"offset", "-00:00:30"},
                                       {"name_pattern", "GX{y}{m}{d}{H}{M}{S}"},
                                       {"creation_time_as", "本地时间，录制开始"}}}});
    // Unreadable zone and correction texts are put in on purpose, to see that loading keeps them
    // instead of refusing the preset.
    write_preset(u"old_bad"_s, {{"mode", "链式顺延"},
                                {"file_time",
                                 {{"zone", "Mars/Olympus"},
                                  {"offset", "90s"},
                                  {"name_pattern", ""},
                                  {"creation_time_as", "UTC，录制开始"}}}});
    start();
    QTest::mouseClick(button(u"文件时间"_s), Qt::LeftButton);
    retype(ZONE, u"Asia/Tokyo"_s);
    retype(OFFSET, u"+00:01:30"_s);
    retype(PATTERN, u"{Y}-{m}-{d} {H}-{M}-{S}"_s);
    auto* reading = labelled<QComboBox>(READING);
    reading->setFocus();
    QTest::keyClick(reading, Qt::Key_Down);
    // Answers the name prompt that saving opens, so the preset is stored as typed.json.
    dialogs.text_answers = {u"typed"_s};
    QTest::mouseClick(button(u"保存为方案"_s), Qt::LeftButton);
    const json saved =
        json::parse(read_file(state_dir.filePath(u"presets/typed.json"_s)).toStdString());
    EXPECT_EQ(saved["mode"], "文件时间");
    // ordered_json compares objects with their key order, so this fixes the order in the file as
    // well. clock_rate is saved as "auto" although the test never touched it.
    EXPECT_EQ(saved["file_time"], json({{"zone", "Asia/Tokyo"},
                                        {"offset", "+00:01:30"},
                                        {"name_pattern", "{Y}-{m}-{d} {H}-{M}-{S}"},
                                        {"creation_time_as", "UTC，录制结束"},
                                        {"clock_rate", "auto"}}));

    choose_preset(u"gopro_berlin"_s);
    EXPECT_EQ(shown_text(labelled(ZONE)), u"Europe/Berlin"_s);
    EXPECT_EQ(shown_text(labelled(OFFSET)), u"-00:00:30"_s);
    EXPECT_EQ(shown_text(labelled(PATTERN)), u"GX{y}{m}{d}{H}{M}{S}"_s);
    EXPECT_EQ(shown_text(labelled(READING)), u"本地时间，录制开始"_s);
    EXPECT_TRUE(labelled(OFFSET)->isEnabled());

    // A preset with texts that cannot be read shows them as they are, marked.
    choose_preset(u"old_bad"_s);
    EXPECT_EQ(shown_text(labelled(ZONE)), u"Mars/Olympus"_s);
    EXPECT_THAT(mark_of(labelled(ZONE)).reason.toStdString(),
                testing::StartsWith("时区不认识：\"Mars/Olympus\""));
    EXPECT_EQ(shown_text(labelled(OFFSET)), u"90s"_s);
    // The preset's chain mode has disabled this field, yet its mark remains.
    EXPECT_TRUE(mark_of(labelled(OFFSET)).red);
    EXPECT_EQ(shown_text(labelled(PATTERN)), u""_s);
    EXPECT_FALSE(mark_of(labelled(PATTERN)).sign);
    EXPECT_FALSE(labelled(OFFSET)->isEnabled()) << "the preset's chain mode";
    EXPECT_TRUE(labelled(START)->isEnabled());

    // Returning to readable texts must remove the marks left by the preset before.
    choose_preset(u"typed"_s);
    EXPECT_EQ(shown_text(labelled(ZONE)), u"Asia/Tokyo"_s);
    EXPECT_FALSE(mark_of(labelled(ZONE)).sign);
    EXPECT_FALSE(mark_of(labelled(OFFSET)).red);
}

} // namespace
