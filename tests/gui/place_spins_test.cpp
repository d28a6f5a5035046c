// The X and Y boxes of the stamp's place, driven through the real spin boxes.
#include "gui/place_spins.h"

#include "base/settings.h"
#include "gui/text_spin_box.h"

#include "support/test_support.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// Compares what the boxes show with what the settings hold, since the two differ while a derived
// place is in view.
class PlaceSpinsTest : public testing::Test {
protected:
    Settings settings;
    QWidget parent;
    // The parent widget owns both boxes and deletes them. Members are built in declaration order,
    // so the settings and boxes exist before spins takes them.
    TextSpinBox* x = new TextSpinBox(0, 100000, 1, 0, &parent);
    TextSpinBox* y = new TextSpinBox(0, 100000, 1, 0, &parent);
    PlaceSpins spins{x, y, settings.var_time_x, settings.var_time_y};
    // Listens before SetUp writes the settings, so a signal from those writes would be counted
    // too.
    QSignalSpy edited{&spins, &PlaceSpins::edited};

    void SetUp() override {
        settings.var_time_x.set(u"50"_s);
        settings.var_time_y.set(u"60"_s);
        parent.show();
    }
    QStringList shown() const { return {x->text_value(), y->text_value()}; }
    QStringList set() const { return {settings.var_time_x.text(), settings.var_time_y.text()}; }
};

TEST_F(PlaceSpinsTest, ADerivedPlaceShowsWithoutBeingWritten) {
    EXPECT_EQ(shown(), (QStringList{u"50"_s, u"60"_s}));
    spins.show_derived(QPoint(1517, 1029));
    EXPECT_EQ(shown(), (QStringList{u"1517"_s, u"1029"_s}));
    EXPECT_EQ(set(), (QStringList{u"50"_s, u"60"_s}));
    // A write by the program (a preset loaded) leaves the derived place in view.
    settings.var_time_x.set(u"7"_s);
    EXPECT_EQ(shown(), (QStringList{u"1517"_s, u"1029"_s}));
    // Without a derived place the boxes return to the settings, including the 7 written meanwhile.
    spins.show_derived(std::nullopt);
    EXPECT_EQ(shown(), (QStringList{u"7"_s, u"60"_s}));
    EXPECT_EQ(edited.count(), 0);
}

TEST_F(PlaceSpinsTest, AnEditOrAStepWritesBothNumbersAsShown) {
    spins.show_derived(QPoint(1517, 1029));
    x->setFocus();
    QTest::keyClick(x, Qt::Key_End);
    // Removing the last digit turns 1517 into 151, and y is written as 1029, not left at 60.
    QTest::keyClick(x, Qt::Key_Backspace);
    EXPECT_EQ(set(), (QStringList{u"151"_s, u"1029"_s})) << "the other box as the user saw it";
    EXPECT_EQ(shown(), (QStringList{u"151"_s, u"1029"_s}));
    EXPECT_EQ(spins.derived(), std::nullopt);
    EXPECT_EQ(edited.count(), 1);

    spins.show_derived(QPoint(300, 400));
    // One step takes y from 400 to 401 and writes the untouched x as 300.
    QTest::keyClick(y, Qt::Key_Up);
    EXPECT_EQ(set(), (QStringList{u"300"_s, u"401"_s}));
    EXPECT_EQ(edited.count(), 2);
}

} // namespace
