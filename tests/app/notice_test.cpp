/*
 * Checks when the compliance notice appears at start and what each answer does to the state file.
 * A test passes the file's content to start(), lets the event loop run through
 * notice_after_start(), answers the dialog and reads the JSON back from disk. In first-run mode
 * the dialog blocks the program and declining ends it; opened from the menu or the button it is a
 * plain window beside the main one.
 */
#include "app_fixture.h"

#include "base/compliance.h"
#include "gui/compliance_dialog.h"

#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace korvel;
using namespace korvel::test;
using json = nlohmann::ordered_json;

namespace {

class Notice : public WindowTest {
protected:
    // Runs the event loop until the notice check has had its turn.
    ComplianceDialog* notice_after_start() {
        // The notice opens from the event loop some time after start(). A null result means that
        // none came within 450 ms, so the tests that expect none depend on this wait being longer
        // than the delay.
        QTest::qWait(450);
        return app->notice().compliance_dialog();
    }
    // Reads the file afresh at each call, so it shows what has really been written. A missing or
    // damaged file makes parse() throw, which fails the test.
    json state_record() const { return json::parse(read_file(state_path()).toStdString()); }
};

struct StartCase {
    const char* what;
    const char* state; // nullptr: no state file
    bool shown;
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.what; }
};

class NoticeAtStart : public Notice, public testing::WithParamInterface<StartCase> {};

TEST_P(NoticeAtStart, ShowsInFirstRunModeUnlessThisVersionWasAccepted) {
    const StartCase& c = GetParam();
    // A case without a state passes an empty array, which leaves the file as it is, here absent.
    start(c.state ? QByteArray(c.state) : QByteArray());
    EXPECT_EQ(app->notice().compliance_dialog(), nullptr) << "not before the event loop runs";
    ComplianceDialog* dialog = notice_after_start();
    if (!c.shown) {
        EXPECT_EQ(dialog, nullptr) << c.what;
        return;
    }
    ASSERT_NE(dialog, nullptr) << c.what;
    EXPECT_TRUE(dialog->first_run());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dialog->windowTitle(), u"合规与使用声明"_s);
    // Present in first-run mode; in normal mode this pointer is null.
    ASSERT_NE(dialog->btn_decline, nullptr);
    EXPECT_EQ(dialog->btn_decline->text(), u"不同意并退出"_s);
    EXPECT_EQ(dialog->btn_accept->text(), u"我已阅读并同意"_s);
    auto* text = dialog->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText(), compliance_text());
}

// The notice stays away when the acceptance counts as true and the version reaches 1. "yes" and 1
// pass as true, and " 1" and 1.9 pass as versions. A version that is 0 or missing, and a file that
// is damaged or holds no object, bring it up.
INSTANTIATE_TEST_SUITE_P(
    States, NoticeAtStart,
    testing::Values(
        StartCase{"no state file", nullptr, true}, StartCase{"damaged", "{not json", true},
        StartCase{"an array", "[1]", true},
        StartCase{"version 0", R"({"compliance_accepted": true, "compliance_version": 0})", true},
        StartCase{"no version", R"({"compliance_accepted": true})", true},
        StartCase{"not accepted", R"({"compliance_accepted": 0, "compliance_version": 1})", true},
        StartCase{"accepted", ACCEPTED_STATE, false},
        StartCase{"version as text",
                  R"({"compliance_accepted": "yes", "compliance_version": " 1"})", false},
        StartCase{"version as real", R"({"compliance_accepted": 1, "compliance_version": 1.9})",
                  false}));

TEST_F(Notice, AcceptingADamagedStateWritesTheThreeKeysAndTheNextStartShowsNone) {
    start("{not json");
    ComplianceDialog* dialog = notice_after_start();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->btn_accept, Qt::LeftButton);
    const json record = state_record();
    // Settles the number of keys first, because looking up a missing key in a const json is
    // undefined.
    ASSERT_EQ(record.size(), 3u) << record.dump();
    EXPECT_EQ(record["compliance_accepted"], true);
    EXPECT_EQ(record["compliance_version"], 1);
    EXPECT_TRUE(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s)
                    .match(QString::fromStdString(record["compliance_accepted_at"]))
                    .hasMatch());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return app->notice().compliance_dialog() == nullptr; }, 1000));
    EXPECT_TRUE(window.isVisible());

    // The first program has to be gone before a second one is built on the same window.
    app.reset();
    start(QByteArray()); // the file as the first start left it
    EXPECT_EQ(notice_after_start(), nullptr);
}

TEST_F(Notice, AcceptingKeepsTheLastPresetInItsPlace) {
    start(R"({"last_preset": "夏天", "compliance_version": 0})");
    ComplianceDialog* dialog = notice_after_start();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->btn_accept, Qt::LeftButton);
    const json record = state_record();
    std::vector<std::string> keys;
    for (const auto& item : record.items())
        keys.push_back(item.key());
    // Keys already in the file keep their place and new ones go to the end. This needs the ordered
    // json type; the plain one sorts by name and would put last_preset last.
    EXPECT_THAT(keys, testing::ElementsAre("last_preset", "compliance_version",
                                           "compliance_accepted", "compliance_accepted_at"));
    EXPECT_EQ(record["last_preset"], "夏天");
}

TEST_F(Notice, DecliningOrClosingTheFirstRunNoticeEndsTheProgramAndWritesNothing) {
    for (bool by_close_box : {false, true}) {
        // The first round ends with the window hidden, so each round gets a new program, no state
        // file and a visible window.
        app.reset();
        QFile::remove(state_path());
        window.show();
        start(QByteArray());
        ComplianceDialog* dialog = notice_after_start();
        ASSERT_NE(dialog, nullptr);
        // A Qt dialog closes on Escape by default, so the notice has to hold out against it.
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible()) << "Escape is no answer";
        if (by_close_box)
            dialog->close();
        else
            QTest::mouseClick(dialog->btn_decline, Qt::LeftButton);
        EXPECT_FALSE(window.isVisible()) << by_close_box;
        EXPECT_FALSE(QFileInfo::exists(state_path())) << by_close_box;
    }
}

TEST_F(Notice, NormalModeFromMenuOrButtonOneDialogAtATimeAndTheMainWindowStaysUsable) {
    start();
    EXPECT_EQ(notice_after_start(), nullptr);
    // The help menu is taken by its place as the last in the bar, the command in it by its text.
    const QList<QAction*> help = window.menuBar()->actions().last()->menu()->actions();
    const auto notice = std::find_if(help.begin(), help.end(), [](const QAction* action) {
        return action->text() == u"合规与使用声明"_s;
    });
    ASSERT_NE(notice, help.end()) << "the 帮助 menu offers the notice";
    (*notice)->trigger();
    ComplianceDialog* dialog = app->notice().compliance_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->first_run());
    EXPECT_EQ(dialog->btn_decline, nullptr);
    EXPECT_EQ(dialog->findChildren<QPushButton*>().size(), 1);
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    QTest::mouseClick(button(u"合规与使用声明"_s), Qt::LeftButton);
    EXPECT_EQ(app->notice().compliance_dialog(), dialog) << "the open one comes to the front";

    dialog->close();
    EXPECT_TRUE(window.isVisible()) << "closing it in normal mode only closes it";
    // start() without an argument begins with "x" as the time of acceptance. No real time looks
    // like that, so a write would show.
    EXPECT_EQ(state_record()["compliance_accepted_at"], "x") << "nothing written";
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return app->notice().compliance_dialog() == nullptr; }, 1000));

    // The earlier dialog is gone after the wait above, so this click opens a new one.
    QTest::mouseClick(button(u"合规与使用声明"_s), Qt::LeftButton);
    ASSERT_NE(app->notice().compliance_dialog(), nullptr);
    QTest::mouseClick(app->notice().compliance_dialog()->btn_accept, Qt::LeftButton);
    EXPECT_NE(state_record()["compliance_accepted_at"], "x") << "accepting writes the new time";
}

} // namespace
