#include "app_fixture.h"

#include "gui/lower_blocks.h"
#include "gui/main_view.h"

#include <QAbstractSpinBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvel;
using namespace korvel::test;

namespace {

// The title bar a window system adds above the window (the screen's area includes it).
constexpr int TITLE_BAR_PX = 30;

// A screen's area without its taskbar, in the window's pixels.
struct ScreenCase {
    const char* what;
    QRect area;
    bool scrolls; // whether the settings need their scroll bar there
    friend void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.what; }
};

// The controls a person reads or uses; the editor inside a combo or spin box is part of it.
QList<QWidget*> controls(QWidget* root) {
    QList<QWidget*> found;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root))
            continue;
        const bool inner = qobject_cast<QComboBox*>(w->parentWidget()) ||
                           qobject_cast<QAbstractSpinBox*>(w->parentWidget());
        if (!inner && (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                       qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QLineEdit*>(w) ||
                       qobject_cast<QLabel*>(w) || qobject_cast<QProgressBar*>(w) ||
                       qobject_cast<QListWidget*>(w) || qobject_cast<QGroupBox*>(w)))
            found << w;
    }
    return found;
}

class WindowFit : public WindowTest, public testing::WithParamInterface<ScreenCase> {
protected:
    MainView* view() const { return window.findChild<MainView*>(); }

    void start_on(QRect area) {
        AppStartup startup = quiet_startup(state_dir.path(), font_dir.path());
        startup.screen_area = area;
        start_accepted(startup);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Every control at least as high as it needs, and the run buttons and the progress in view
    // without scrolling.
    void expect_usable(const char* what) {
        QApplication::processEvents();
        const QList<QWidget*> found = controls(window.centralWidget());
        EXPECT_GT(found.size(), 60) << what;
        for (QWidget* control : found)
            EXPECT_GE(control->height(), control->minimumSizeHint().height())
                << what << ": " << control->metaObject()->className() << " "
                << control->objectName().toStdString() << " " << shown_label(control).toStdString();
        const RunBlock* run = view()->run;
        const ProgressBlock* progress = view()->progress;
        for (QWidget* pinned :
             std::initializer_list<QWidget*>{run->btn_run, run->btn_cancel, progress->prog_total,
                                             progress->lbl_total, progress->lbl_run}) {
            EXPECT_FALSE(view()->settings_area->isAncestorOf(pinned)) << what;
            EXPECT_EQ(pinned->visibleRegion().boundingRect(), pinned->rect())
                << what << ": " << shown_label(pinned).toStdString();
            const QRect in_window(pinned->mapTo(&window, QPoint(0, 0)), pinned->size());
            EXPECT_TRUE(window.rect().contains(in_window)) << what;
        }
    }

    static QString shown_label(const QWidget* control) {
        if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            return button->text();
        if (const auto* label = qobject_cast<const QLabel*>(control))
            return label->text();
        if (const auto* box = qobject_cast<const QGroupBox*>(control))
            return box->title();
        return {};
    }
};

TEST_P(WindowFit, TheWindowOpensInsideTheScreenWithTheRunButtonAndProgressInView) {
    const ScreenCase& c = GetParam();
    start_on(c.area);
    const QRect frame(window.pos(), window.size() + QSize(0, TITLE_BAR_PX));
    EXPECT_TRUE(c.area.contains(frame)) << c.what << ": " << frame.width() << "x" << frame.height();
    expect_usable(c.what);
    EXPECT_EQ(view()->settings_area->verticalScrollBar()->isVisible(), c.scrolls) << c.what;
    EXPECT_FALSE(view()->settings_area->horizontalScrollBar()->isVisible()) << c.what;

    // After a run the block shows its outcome in full.
    view()->progress->lbl_run->setText(u"12/12 完成"_s);
    view()->progress->lbl_summary->setText(
        u"上次处理：完成 12 个，失败 0 个，已取消 0 个，未开始 0 个（共 12 个）"_s);
    QApplication::processEvents();
    expect_usable(c.what);
    EXPECT_EQ(view()->progress->lbl_summary->visibleRegion().boundingRect().height(),
              view()->progress->lbl_summary->sizeHint().height())
        << c.what;

    // Shrunk by hand, the settings scroll; no control is squeezed.
    window.resize(640, 360);
    expect_usable(c.what);
    EXPECT_TRUE(view()->settings_area->verticalScrollBar()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowFit,
    testing::Values(ScreenCase{"1366x768 with a 40 px taskbar", QRect(0, 0, 1366, 728), true},
                    ScreenCase{"2560x1440 at scale 2", QRect(0, 0, 1280, 700), true},
                    ScreenCase{"1920x1080, taskbar on the left", QRect(48, 0, 1872, 1080), false}));

} // namespace
