#include "preview_fixture.h"

#include "base/settings.h"
#include "gui/input_list_model.h"
#include "gui/main_view.h"
#include "gui/stamp_frames.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace korvel;
using namespace korvel::test;

namespace {

TEST_F(Preview, TheButtonOpensOneWindowShowingThatThereIsNoFile) {
    start_with_tools();
    EXPECT_FALSE(app->preview().preview_open());
    QTest::mouseClick(button<QPushButton>(u"打开预览窗口"_s), Qt::LeftButton);
    ASSERT_TRUE(app->preview().preview_open());
    PreviewWindow* preview = app->preview().preview_window();
    EXPECT_EQ(preview->windowTitle(), u"预览 - 首帧"_s);
    EXPECT_TRUE(preview->isWindow());
    EXPECT_EQ(preview->parentWidget(), &window);
    EXPECT_EQ(preview->size(), QSize(800, 600));
    EXPECT_EQ(preview->minimumSize(), QSize(480, 360));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown().size() == QSize(800, 600); }, 3000));
    const QImage image = shown();
    EXPECT_EQ(image.pixelColor(3, 3), CANVAS_DARK);
    // "（无文件）" in grey, in the middle.
    EXPECT_GT(pixels_of(image, MESSAGE_GREY, QRect(340, 280, 120, 40), 30), 10);
    EXPECT_EQ(pixels_of(image, MESSAGE_GREY, QRect(0, 0, 800, 250), 30), 0);

    // Again: the same window, brought forward and redrawn at once.
    const int redraws = app->preview().redraws();
    QTest::mouseClick(button<QPushButton>(u"打开预览窗口"_s), Qt::LeftButton);
    EXPECT_EQ(app->preview().preview_window(), preview);
    EXPECT_EQ(window.findChildren<PreviewWindow*>().size(), 1);
    EXPECT_EQ(app->preview().redraws(), redraws + 1);

    // A resize redraws for the new size once it has ended.
    preview->resize(640, 480);
    EXPECT_TRUE(app->preview().redraw_debouncer().pending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown().size() == QSize(640, 480); }, 3000));
    EXPECT_GT(pixels_of(shown(), MESSAGE_GREY, QRect(260, 220, 120, 40), 30), 10);

    // The close box destroys it; a redraw then has nothing to do.
    preview->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app->preview().preview_open(); }, 3000));
    app->preview().update_preview();
    EXPECT_TRUE(window.findChildren<PreviewWindow*>().isEmpty());
}

// The window starts in the top right corner of the screen's free area, whole, frame included;
// only a screen too small for its usual size makes it smaller.
TEST(PreviewWindowPlace, TheWindowStartsWholeOnItsScreen) {
    const QSize frame(16, 40);
    struct Case {
        QRect area;
        QSize size;
    };
    for (const Case& c : {Case{QRect(0, 0, 1366, 728), QSize(800, 600)},     // a laptop, task bar
                          Case{QRect(1920, 0, 1920, 1040), QSize(800, 600)}, // the second screen
                          Case{QRect(0, 0, 683, 364), QSize(667, 324)},      // the laptop at 200 %
                          Case{QRect(0, 30, 1280, 690), QSize(800, 600)}}) { // a bar on top
        PreviewWindow preview(nullptr);
        preview.place_within(c.area);
        EXPECT_EQ(preview.size(), c.size) << c.area.width();
        EXPECT_TRUE(c.area.contains(QRect(preview.pos(), preview.size() + frame)))
            << c.area.width() << " at " << preview.pos().x() << "," << preview.pos().y();
        EXPECT_EQ(preview.pos().y(), c.area.y());
        EXPECT_EQ(preview.pos().x() + preview.width() + frame.width(), c.area.right() + 1);
        EXPECT_LE(preview.minimumWidth(), c.size.width());
        EXPECT_LE(preview.minimumHeight(), c.size.height());
    }
}

TEST_F(Preview, AddingAFileOpensThePreviewThatReadsTheFrameAsideAndThenShowsIt) {
    start_with_tools();
    const QString video = clip(u"slow_a.mp4"_s, BLUE);
    add({video});
    // The window opened by itself, and the interface goes on while the frame is read.
    ASSERT_TRUE(app->preview().preview_open());
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->preview().frame_reading(); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows_message(); }, 3000));
    EXPECT_EQ(pixels_of(shown(), BLUE, {}, 24), 0);
    gate_a.open();
    ASSERT_TRUE(wait_for_frame(BLUE));
    EXPECT_FALSE(app->preview().frame_reading());
    // 320 x 240 fills the 800 x 600 canvas at 2.5 display pixels per video pixel.
    EXPECT_EQ(app->preview().mapping(), (DisplayMapping{2.5, 0, 0, 320, 240}));
    // The stamp (white) where the preset "右下" puts it in this video, the label at the bottom
    // right.
    const std::optional<QRect> box = app->preview().current_text_bbox();
    ASSERT_TRUE(box);
    EXPECT_EQ(320 - 1 - box->right(), 20);
    EXPECT_EQ(240 - 1 - box->bottom(), 20);
    const QImage image = shown();
    EXPECT_GT(pixels_of(image, Qt::white,
                        QRect(on_canvas(box->topLeft()), on_canvas(box->bottomRight())), 8),
              100);
    EXPECT_EQ(pixels_of(image, Qt::white, QRect(0, 0, 120, 120), 8), 0);
    EXPECT_GT(pixels_of(image, LABEL_GREY, QRect(600, 560, 190, 30), 20), 20);
}

// In the file-time mode the start field does nothing: the stamp shows the first file's own time,
// as the run will stamp it.
TEST_F(Preview, TheStampShowsTheFirstFilesOwnStartInTheFileTimeMode) {
    start_with_tools();
    add({clip(u"20240513_083000_F.mp4"_s, BLUE)});
    ASSERT_TRUE(wait_for_frame(BLUE));
    // A picture settles once no redraw changes it for a while.
    const auto settled = [this] {
        QImage last = shown();
        for (int quiet = 0; quiet < 8;) {
            QTest::qWait(100);
            const QImage now = shown();
            quiet = now == last ? quiet + 1 : 0;
            last = now;
        }
        return last;
    };
    app->settings().var_start.set(u"2024-05-13 08:30:00"_s);
    const QImage file_time_typed = settled();
    app->settings().var_start.set(u"2030-01-01 00:00:00"_s);
    const QImage other_time = settled();
    ASSERT_NE(other_time, file_time_typed); // the start shows in the picture
    app->settings().var_mode.set(choice_label(ChainMode::FileTime));
    EXPECT_EQ(settled(), file_time_typed);
}

TEST_F(Preview, TheFirstFrameIsReadOnceUntilTheListChanges) {
    start_with_tools();
    const QString first = clip(u"first.mp4"_s, BLUE);
    const QString second = clip(u"second.mp4"_s, GREEN);
    add({first});
    ASSERT_TRUE(wait_for_frame(BLUE));
    EXPECT_EQ(app->preview().frame_reads(), 1);
    // Setting changes redraw from the cache.
    const int redraws = app->preview().redraws();
    app->settings().var_time_size.set(u"40"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->preview().redraws() > redraws; }, 3000));
    EXPECT_EQ(app->preview().frame_reads(), 1);
    // Closing keeps the cache: reopened, the frame shows without a reading.
    app->preview().preview_window()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->preview().preview_open(); }, 3000));
    QTest::mouseClick(button<QPushButton>(u"打开预览窗口"_s), Qt::LeftButton);
    ASSERT_TRUE(wait_for_frame(BLUE));
    EXPECT_EQ(app->preview().frame_reads(), 1);
    // An addition empties it even though the first file stays first.
    add({second});
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->preview().frame_reads() == 2; }, 3000));
    ASSERT_TRUE(wait_for_frame(BLUE));
    // Clearing the list leaves the window open, showing that there is no file.
    QTest::mouseClick(button<QPushButton>(u"清空"_s), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows_message(); }, 3000));
    EXPECT_TRUE(app->preview().preview_open());
    EXPECT_EQ(pixels_of(shown(), BLUE, {}, 24), 0);
    EXPECT_EQ(app->preview().frame_reads(), 2);
}

TEST_F(Preview, AFrameReadForAFileThatIsNoLongerFirstIsDropped) {
    start_with_tools();
    const QString red = clip(u"slow_a red.mp4"_s, Qt::red);
    const QString green = clip(u"slow_b green.mp4"_s, GREEN);
    add({red});
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings_started.load() == 1; }, 3000));
    QTest::mouseClick(button<QPushButton>(u"清空"_s), Qt::LeftButton);
    add({green});
    // The redraw after the change asks for the new first file; it waits for the reading before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->preview().frame_reads() == 2; }, 3000));
    gate_a.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings_started.load() == 2; }, 5000));
    QTest::qWait(200); // the red frame has come back by now, and was not taken
    EXPECT_EQ(pixels_of(shown(), Qt::red, {}, 40), 0);
    EXPECT_TRUE(app->preview().frame_reading());
    EXPECT_TRUE(shows_message());
    gate_b.open();
    ASSERT_TRUE(wait_for_frame(GREEN));
    EXPECT_EQ(app->preview().frame_reads(), 2);
}

TEST_F(Preview, AFirstFileThatCannotBeReadShowsTheFailureAndIsReadAgainNextTime) {
    start_with_tools();
    add({touch(u"broken.mp4"_s)});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pixels_of(shown(), FAILURE_RED, QRect(0, 250, 800, 100), 30) > 20; }, 5000));
    EXPECT_EQ(app->preview().frame_reads(), 1);
    app->settings().var_time_color.set(u"#00FF00"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->preview().frame_reads() == 2; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pixels_of(shown(), FAILURE_RED, QRect(0, 250, 800, 100), 30) > 20; }, 5000));
}

TEST_F(Preview, DraggingTheStampMovesItAndKeepsItInTheFrame) {
    start_with_tools();
    add({clip(u"drag.mp4"_s, BLUE)});
    ASSERT_TRUE(wait_for_frame(BLUE));
    ASSERT_EQ(app->preview().mapping().k, 2.5);
    // A custom place at (50, 50) of this video.
    app->settings().pos_time.set(u"自定义"_s);
    app->settings().var_time_x.set(u"50"_s);
    app->settings().var_time_y.set(u"50"_s);
    app->settings().var_pos_ref_w.set(u"320"_s);
    app->settings().var_pos_ref_h.set(u"240"_s);
    const std::optional<QRect> box = app->preview().current_text_bbox();
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->left(), 50, 3);
    EXPECT_NEAR(box->top(), 50, 3);

    // A press beside the stamp grabs nothing; motion then moves nothing.
    mouse(QEvent::MouseButtonPress, on_canvas({box->right() + 20, box->bottom() + 20}));
    EXPECT_FALSE(app->preview().dragging());
    mouse(QEvent::MouseMove, on_canvas({10, 10}));
    mouse(QEvent::MouseButtonRelease, on_canvas({10, 10}));
    EXPECT_EQ(QPoint(x(), y()), QPoint(50, 50));

    // A press on the stamp (at an even video point, a whole canvas pixel), then 10 and 4 video
    // pixels on.
    const QPoint grab((box->left() + 10) / 2 * 2, (box->top() + 10) / 2 * 2);
    mouse(QEvent::MouseButtonPress, on_canvas(grab));
    ASSERT_TRUE(app->preview().dragging());
    mouse(QEvent::MouseMove, on_canvas(grab + QPoint(10, 4)));
    EXPECT_EQ(QPoint(x(), y()), QPoint(60, 54));
    EXPECT_EQ(app->settings().pos_time.text(), u"自定义"_s);
    EXPECT_TRUE(app->preview().drag_debouncer().pending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->preview().drag_debouncer().pending(); }, 2000));

    // Beyond the bottom right: the stamp ends at the frame's edges.
    mouse(QEvent::MouseMove, QPoint(2000, 2000));
    std::optional<QRect> moved = app->preview().current_text_bbox();
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->right(), 319);
    EXPECT_EQ(moved->bottom(), 239);
    // Beyond the top left: it starts at 0, or at its position 0.
    mouse(QEvent::MouseMove, QPoint(-500, -500));
    moved = app->preview().current_text_bbox();
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->left(), std::max(0, box->left() - 50));
    EXPECT_EQ(moved->top(), std::max(0, box->top() - 50));
    EXPECT_EQ(QPoint(x(), y()),
              QPoint(std::max(0, 50 - box->left()), std::max(0, 50 - box->top())));

    // The release ends the drag wherever it happens.
    mouse(QEvent::MouseButtonRelease, QPoint(900, 900));
    EXPECT_FALSE(app->preview().dragging());
    const QPoint kept(x(), y());
    mouse(QEvent::MouseMove, on_canvas({150, 150}));
    EXPECT_EQ(QPoint(x(), y()), kept);
}

// A phone's portrait clip: stored on its side with a rotation, shown upright, narrower than the
// canvas, so the frame stands in the middle of it.
TEST_F(Preview, APortraitPhoneClipIsShownUprightAndPlacedAndDraggedInItsOwnPixels) {
    start_with_tools();
    const QString portrait = portrait_clip(u"VID_20240513 竖屏.mp4"_s, GREEN, QSize(320, 180));
    app->settings().var_time_size.set(u"14"_s);
    add({portrait});
    ASSERT_TRUE(wait_for_frame(GREEN));
    // 180 x 320 upright in 800 x 600: k 1.875, 337 x 600, 231 from the left.
    EXPECT_EQ(app->preview().mapping(), (DisplayMapping{1.875, 231, 0, 180, 320}));
    EXPECT_EQ(shown().pixelColor(100, 300), CANVAS_DARK);

    QComboBox* combo = labelled<QComboBox>(u"位置预设："_s);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(combo, Qt::Key_Down); // "右下"
    ASSERT_EQ(app->settings().pos_time.text(), u"右下"_s);
    const std::optional<QRect> box = app->preview().current_text_bbox();
    ASSERT_TRUE(box);
    EXPECT_EQ(180 - 1 - box->right(), 20);
    EXPECT_EQ(320 - 1 - box->bottom(), 20);

    // Grabbed at a video point that lies on a whole canvas pixel (multiples of 8), moved 8 left
    // and 16 up.
    const QPoint grab((box->left() + 8) / 8 * 8, (box->top() + 8) / 8 * 8);
    ASSERT_TRUE(box->contains(grab));
    const QPoint before(x(), y());
    mouse(QEvent::MouseButtonPress, on_canvas(grab));
    ASSERT_TRUE(app->preview().dragging());
    mouse(QEvent::MouseMove, on_canvas(grab - QPoint(8, 16)));
    mouse(QEvent::MouseButtonRelease, on_canvas(grab - QPoint(8, 16)));
    EXPECT_EQ(QPoint(x(), y()), before - QPoint(8, 16));
}

TEST_F(Preview, PresetsKeepTheMarginBetweenTheDrawnStampAndTheFrame) {
    start_with_tools();
    add({clip(u"presets.mp4"_s, BLUE, QSize(640, 360))});
    ASSERT_TRUE(wait_for_frame(BLUE));
    QComboBox* combo = labelled<QComboBox>(u"位置预设："_s);
    for (const QString& scale : {u"1.0"_s, u"2"_s}) {
        SCOPED_TRACE(scale.toStdString());
        app->settings().var_time_scale.set(scale);
        app->settings().var_time_outline_w.set(scale == u"2"_s ? u"6"_s : u"2"_s);
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home); // the first preset, "左上"
        const QStringList order = {u"左上"_s, u"右上"_s, u"左下"_s, u"右下"_s, u"居中"_s};
        for (int i = 0; i < order.size(); ++i) {
            if (i > 0)
                QTest::keyClick(combo, Qt::Key_Down);
            SCOPED_TRACE(order[i].toStdString());
            ASSERT_EQ(app->settings().pos_time.text(), order[i]);
            const std::optional<QRect> box = app->preview().current_text_bbox();
            ASSERT_TRUE(box);
            const bool left = i == 0 || i == 2;
            const bool top = i == 0 || i == 1;
            if (i == 4) {
                EXPECT_EQ(box->left(), 320 - box->width() / 2);
                EXPECT_EQ(box->top(), 180 - box->height() / 2);
            } else {
                EXPECT_EQ(left ? box->left() : 640 - 1 - box->right(), 20);
                EXPECT_EQ(top ? box->top() : 360 - 1 - box->bottom(), 20);
            }
        }
        // "自定义" keeps the numbers.
        const QPoint before(x(), y());
        QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(app->settings().pos_time.text(), u"自定义"_s);
        EXPECT_EQ(QPoint(x(), y()), before);
    }
    // The output breaks a long text into lines that fit: the margin holds.
    app->settings().var_time_scale.set(u"1"_s);
    app->settings().var_custom_enable.set(u"true"_s);
    app->settings().var_custom_text.set(
        u"A custom text that is much wider than this video frame"_s);
    QTest::keyClick(combo, Qt::Key_Home);
    QTest::keyClick(combo, Qt::Key_Down); // "右上"
    std::optional<QRect> box = app->preview().current_text_bbox();
    ASSERT_TRUE(box);
    EXPECT_EQ(640 - 1 - box->right(), 20);
    EXPECT_GT(box->height(), 55); // two lines
    // A word that cannot be broken and is wider than the video: it starts at the left edge.
    app->settings().var_custom_text.set(u"Unbreakable_text_that_is_much_wider_than_the_frame"_s);
    QTest::keyClick(combo, Qt::Key_Home);
    QTest::keyClick(combo, Qt::Key_Down); // "右上"
    box = app->preview().current_text_bbox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->left(), 0);
    EXPECT_LE(x(), 4);
    // Without a file the presets place the stamp in a 1920 x 1080 picture, the size a run
    // assumes when it cannot read one; the custom place set before stays in the settings.
    app->settings().var_custom_enable.set(u"false"_s);
    QTest::mouseClick(button<QPushButton>(u"清空"_s), Qt::LeftButton);
    const QPoint custom = set_place();
    QTest::keyClick(combo, Qt::Key_Down); // "左下"
    EXPECT_LT(x(), 100);
    EXPECT_GT(y(), 900);
    EXPECT_EQ(set_place(), custom);
    EXPECT_EQ(app->settings().var_pos_ref_w.text(), u"640"_s);
    EXPECT_EQ(app->settings().var_pos_ref_h.text(), u"360"_s);
}

// The settings hold the user's intent: a preset, or a custom place with its video's size. X and Y
// show where the preset puts the stamp in the shown video, which the preview draws and the output
// takes, while the settings, and a preset saved from them, keep what the user set.
TEST_F(Preview, APresetDecidesWhatXAndYShowAndTheSettingsKeepTheIntent) {
    // A preset saved with the numbers of the top left: "右下" decides all the same.
    write_file(state_dir.filePath(u"presets/old.json"_s),
               R"({"time_style": {"pos_mode": "右下", "x": 50, "y": 50}})");
    start_with_tools();
    Settings& settings = app->settings();
    const auto reference = [&] {
        return QSize(static_cast<int>(settings.var_pos_ref_w.get_int()),
                     static_cast<int>(settings.var_pos_ref_h.get_int()));
    };
    // At start, without a file: "右下" in a 1920 x 1080 picture.
    ASSERT_EQ(settings.pos_time.text(), u"右下"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return x() > 1000; }, 3000));
    EXPECT_GT(y(), 900);
    EXPECT_EQ(set_place(), QPoint(50, 50));
    EXPECT_EQ(reference(), QSize(0, 0));

    // With a file: what "右下" gives for it, drawn there.
    add({clip(u"one.mp4"_s, BLUE, QSize(640, 360))});
    ASSERT_TRUE(wait_for_frame(BLUE));
    const auto margins_are = [&](int right, int bottom) {
        const std::optional<QRect> box = app->preview().current_text_bbox();
        return box && 640 - 1 - box->right() == right && 360 - 1 - box->bottom() == bottom;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return margins_are(20, 20); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return x() < 640 && y() < 360; }, 3000));
    EXPECT_EQ(app->preview().shown_place(), QPoint(x(), y()));
    EXPECT_EQ(set_place(), QPoint(50, 50));
    EXPECT_EQ(reference(), QSize(0, 0));
    // A larger stamp: the preset still decides.
    const QPoint smaller(x(), y());
    settings.var_time_size.set(u"48"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return x() < smaller.x() && margins_are(20, 20); }, 3000));
    EXPECT_EQ(set_place(), QPoint(50, 50));

    // Saved, the preset stores the rule and the custom place as they are set.
    dialogs.text_answers = {u"mine"_s};
    QTest::mouseClick(button<QPushButton>(u"保存为方案"_s), Qt::LeftButton);
    const nlohmann::json saved = nlohmann::json::parse(
        read_file(state_dir.filePath(u"presets/mine.json"_s)).toStdString())["time_style"];
    EXPECT_EQ(saved["pos_mode"], "右下");
    EXPECT_EQ(saved["x"], 50);
    EXPECT_EQ(saved["y"], 50);
    EXPECT_EQ(saved["ref_w"], 0);
    EXPECT_EQ(saved["ref_h"], 0);

    // An edit of X makes the place custom at once, from the numbers shown, on this video; it
    // stays as typed.
    auto* sb_x = labelled<TextSpinBox>(u"X："_s);
    const int shown_y = y();
    sb_x->setFocus();
    QTest::keyClick(sb_x, Qt::Key_End);
    QTest::keyClick(sb_x, Qt::Key_Backspace);
    EXPECT_EQ(settings.pos_time.text(), u"自定义"_s);
    const QPoint typed(x(), y());
    EXPECT_EQ(typed.y(), shown_y);
    EXPECT_EQ(set_place(), typed);
    EXPECT_EQ(reference(), QSize(640, 360));
    EXPECT_EQ(app->preview().shown_place(), std::nullopt);
    QTest::qWait(500); // past the redraw
    EXPECT_EQ(QPoint(x(), y()), typed);

    // Loading the old preset applies its rule to this video.
    auto* presets = labelled<QComboBox>(u"参数方案："_s);
    presets->setFocus();
    QTest::keyClick(presets, Qt::Key_Home);
    while (presets->currentText() != u"old"_s && presets->currentIndex() + 1 < presets->count())
        QTest::keyClick(presets, Qt::Key_Down);
    ASSERT_EQ(settings.var_preset_sel.text(), u"old"_s);
    EXPECT_EQ(settings.pos_time.text(), u"右下"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return margins_are(20, 20); }, 3000));
    EXPECT_EQ(app->preview().shown_place(), QPoint(x(), y()));
    EXPECT_EQ(set_place(), QPoint(50, 50));
}

TEST_F(Preview, StepsLeavingAndReturnInTheNumbersMakeThePositionCustom) {
    start_with_tools();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* sb_x = labelled<TextSpinBox>(u"X："_s);
    auto* sb_y = labelled<TextSpinBox>(u"Y："_s);
    auto& pos = app->settings().pos_time;
    ASSERT_EQ(pos.text(), u"右下"_s);
    const int before = x();
    QTest::keyClick(sb_x, Qt::Key_Up);
    EXPECT_EQ(x(), before + 1);
    EXPECT_EQ(pos.text(), u"自定义"_s);

    // Typing makes the place custom at once: the preset would move it back otherwise.
    pos.set(u"右下"_s);
    sb_y->setFocus();
    QTest::keyClick(sb_y, Qt::Key_End);
    QTest::keyClick(sb_y, Qt::Key_7);
    EXPECT_EQ(pos.text(), u"自定义"_s);
    const int typed = y();
    QTest::qWait(500); // past the redraw
    EXPECT_EQ(y(), typed);
    QTest::keyClick(sb_y, Qt::Key_Return);
    EXPECT_EQ(pos.text(), u"自定义"_s);

    // Leaving the X box by Tab without editing.
    pos.set(u"右下"_s);
    sb_x->setFocus();
    ASSERT_TRUE(sb_x->hasFocus());
    QTest::keyClick(sb_x, Qt::Key_Tab);
    EXPECT_FALSE(sb_x->hasFocus());
    EXPECT_EQ(pos.text(), u"自定义"_s);
}

// The session alone, with its owner, the settings and the input list it reads.
class Session : public testing::Test {
protected:
    QWidget owner;
    Settings settings;
    InputListModel inputs{settings.var_outdir};
    QTemporaryDir clips;
    Gate gate;
    std::unique_ptr<PreviewSession> session;

    void SetUp() override {
        PreviewServices services;
        services.tools = {QStandardPaths::findExecutable(u"ffmpeg"_s),
                          QStandardPaths::findExecutable(u"ffprobe"_s)};
        ASSERT_FALSE(services.tools.ffmpeg.isEmpty());
        ASSERT_FALSE(services.tools.ffprobe.isEmpty());
        services.read_frame = [this](const QString& ffmpeg, const QString& video,
                                     const std::function<bool()>& stop) {
            gate.wait();
            return read_first_frame(ffmpeg, video, stop);
        };
        services.fonts = [] { return FontChoices{}; };
        session = std::make_unique<PreviewSession>(&owner, settings, inputs, services);
        settings.var_start.set(u"2024-05-13 08:00:00"_s);
    }
    QPoint position() const {
        return {static_cast<int>(settings.var_time_x.get_int()),
                static_cast<int>(settings.var_time_y.get_int())};
    }
};

TEST_F(Session, APresetChosenWhileTheFrameIsReadIsPlacedInTheSizeProbedWithIt) {
    inputs.add({make_clip(clips, u"wide.mp4"_s, BLUE, QSize(640, 360))});
    ASSERT_TRUE(session->preview_open()) << "an addition opens the preview";
    EXPECT_TRUE(session->frame_reading());
    settings.pos_time.set(u"右下"_s);
    const std::optional<QPoint> before = session->shown_place();
    session->on_pos_preset_change();
    EXPECT_EQ(session->shown_place(), before) << "the size is not known yet";
    EXPECT_EQ(session->frame_reads(), 1) << "the reading under way brings the size";
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session->frame_reading(); }, 10000));
    const std::optional<QRect> box = session->current_text_bbox();
    ASSERT_TRUE(box);
    EXPECT_EQ(640 - 1 - box->right(), 20);
    EXPECT_EQ(360 - 1 - box->bottom(), 20);
    ASSERT_TRUE(session->shown_place());
    EXPECT_LT(session->shown_place()->x(), 640);
    EXPECT_EQ(position(), QPoint(50, 50)) << "the preset's place stays out of the settings";
    // Typed numbers win over a preset that still waits.
    inputs.add({make_clip(clips, u"second.mp4"_s, GREEN)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->frame_reads() == 2; }, 3000));
    settings.pos_time.set(u"左上"_s);
    session->on_pos_preset_change();
    session->on_pos_spin_time();
    const QPoint typed = position();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session->frame_reading(); }, 10000));
    QTest::qWait(50);
    EXPECT_EQ(position(), typed);
    EXPECT_EQ(settings.pos_time.text(), u"自定义"_s);
}

TEST_F(Session, RemovingALaterFileKeepsTheFrameAndClearingShowsThatThereIsNone) {
    gate.open();
    inputs.add({make_clip(clips, u"first.mp4"_s, BLUE), make_clip(clips, u"b.mp4"_s, GREEN)});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !session->frame_reading() && session->current_text_bbox(); }, 10000));
    inputs.remove_rows({1});
    EXPECT_TRUE(session->redraw_debouncer().pending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session->redraw_debouncer().pending(); }, 3000));
    EXPECT_EQ(session->frame_reads(), 1);
    EXPECT_TRUE(session->current_text_bbox());
    inputs.clear();
    EXPECT_FALSE(session->current_text_bbox());
    session->update_preview();
    EXPECT_EQ(session->frame_reads(), 1);
    EXPECT_TRUE(session->preview_open());
}

} // namespace
