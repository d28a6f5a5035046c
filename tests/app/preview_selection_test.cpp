#include "preview_fixture.h"

#include "base/choice_var.h"
#include "base/settings.h"
#include "gui/file_table_view.h"
#include "gui/preview/frame_cache.h"
#include "render/ass_stamp.h"
#include "support/raw_names.h"

#include <QFileInfo>
#include <QKeyEvent>

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;
using namespace korvel;
using namespace korvel::test;

namespace {

const QColor RED(0xC0, 0x30, 0x30);

// The table of a mixed list: each row its own colour, size and start in its name.
class PreviewSelection : public Preview {
protected:
    FileTableView* table() const { return window.findChild<FileTableView*>(); }

    // A click on the row's file cell, as a person selects it.
    void click_row(int row) {
        FileTableView* view = table();
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }
    QSize shown_size() const {
        const DisplayMapping& m = app->preview().mapping();
        return {m.vw, m.vh};
    }
    // The stamp's margins to the right and bottom edges of a video of this size.
    std::optional<QPoint> margins_in(QSize video) const {
        const std::optional<QRect> box = app->preview().current_text_bbox();
        if (!box)
            return std::nullopt;
        return QPoint(video.width() - 1 - box->right(), video.height() - 1 - box->bottom());
    }
    QSize reference() const {
        return {static_cast<int>(app->settings().var_pos_ref_w.get_int()),
                static_cast<int>(app->settings().var_pos_ref_h.get_int())};
    }
};

TEST_F(PreviewSelection, TheChosenRowIsPreviewedAtItsOwnStartAndWhereTheRunPlacesIt) {
    start_with_tools();
    app->settings().var_mode.set(choice_label(ChainMode::FileTime));
    const QString first = clip(u"20240513_080000_A.mp4"_s, BLUE, QSize(320, 240));
    const QString second = portrait_clip(u"20240513_091500_B.mp4"_s, GREEN, QSize(640, 360));
    const QString third = clip(u"20240513_101500_C.mp4"_s, RED, QSize(1280, 720));
    add({first, second, third});
    ASSERT_EQ(table()->entries().size(), 3);

    // No row chosen: the first file, at its start.
    ASSERT_TRUE(wait_for_frame(BLUE));
    EXPECT_EQ(app->preview().shown_file(), first);
    EXPECT_EQ(shown_size(), QSize(320, 240));
    EXPECT_EQ(app->preview().shown_stamp().start_text, u"2024-05-13 08:00:00"_s);

    click_row(2);
    ASSERT_TRUE(wait_for_frame(RED));
    EXPECT_EQ(app->preview().shown_file(), third);
    EXPECT_EQ(shown_size(), QSize(1280, 720));
    EXPECT_EQ(app->preview().shown_stamp().start_text, u"2024-05-13 10:15:00"_s);
    EXPECT_EQ(app->preview().preview_window()->windowTitle(),
              u"预览 - 首帧 - 20240513_101500_C.mp4"_s);
    // The preset "右下" in this video's own size, which X and Y now show; the settings keep the
    // custom place as it was set.
    ASSERT_EQ(app->settings().pos_time.text(), u"右下"_s);
    EXPECT_EQ(margins_in(QSize(1280, 720)), QPoint(20, 20));
    EXPECT_EQ(app->preview().shown_place(), QPoint(x(), y()));
    EXPECT_GT(x(), 640);
    EXPECT_EQ(set_place(), QPoint(50, 50));
    EXPECT_EQ(reference(), QSize(0, 0));

    // The arrow key in the table goes one row up: the portrait clip, upright.
    QTest::keyClick(table(), Qt::Key_Up);
    ASSERT_TRUE(wait_for_frame(GREEN));
    EXPECT_EQ(shown_size(), QSize(360, 640));
    EXPECT_EQ(app->preview().shown_stamp().start_text, u"2024-05-13 09:15:00"_s);
    EXPECT_EQ(margins_in(QSize(360, 640)), QPoint(20, 20));
    EXPECT_LT(x(), 360);
    EXPECT_EQ(set_place(), QPoint(50, 50));
    EXPECT_EQ(reference(), QSize(0, 0));

    // A custom place set on the third video keeps its place within the room each frame leaves
    // (a stamp small enough to stand on one line in each).
    click_row(2);
    ASSERT_TRUE(wait_for_frame(RED));
    app->settings().var_time_size.set(u"14"_s);
    app->settings().pos_time.set(u"自定义"_s);
    app->settings().var_time_x.set(u"701"_s);
    app->settings().var_time_y.set(u"203"_s);
    app->settings().var_pos_ref_w.set(u"1280"_s);
    app->settings().var_pos_ref_h.set(u"720"_s);
    const std::optional<QRect> set_box = app->preview().current_text_bbox();
    ASSERT_TRUE(set_box);
    const double across = double(set_box->left()) / (1280 - set_box->width());
    const double down = double(set_box->top()) / (720 - set_box->height());
    click_row(0);
    ASSERT_TRUE(wait_for_frame(BLUE));
    const std::optional<QRect> carried = app->preview().current_text_bbox();
    ASSERT_TRUE(carried);
    EXPECT_NEAR(carried->left(), across * (320 - carried->width()), 1.0);
    EXPECT_NEAR(carried->top(), down * (240 - carried->height()), 1.0);
    EXPECT_EQ(app->settings().pos_time.text(), u"自定义"_s);
    // X and Y show the place carried over; the settings keep it as set on its own video.
    EXPECT_EQ(app->preview().shown_place(), QPoint(x(), y()));
    EXPECT_LT(x(), 320);
    EXPECT_EQ(set_place(), QPoint(701, 203));
    EXPECT_EQ(reference(), QSize(1280, 720));
    // Shown on its own video again, the place is the one typed, not a rounding of it.
    click_row(1);
    ASSERT_TRUE(wait_for_frame(GREEN));
    click_row(2);
    ASSERT_TRUE(wait_for_frame(RED));
    EXPECT_EQ(QPoint(x(), y()), QPoint(701, 203));
    EXPECT_EQ(reference(), QSize(1280, 720));
}

TEST_F(PreviewSelection, ChoosingRowsQuicklyEndsOnTheLastAndDropsTheFramesOfTheOthers) {
    start_with_tools();
    add({clip(u"1 slow_a.mp4"_s, BLUE), clip(u"2 middle.mp4"_s, GREEN),
         clip(u"3 slow_b.mp4"_s, RED, QSize(640, 360))});
    // The first file's reading waits at its gate while the person goes down the rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings_started.load() == 1; }, 3000));
    click_row(0);
    QTest::keyClick(table(), Qt::Key_Down);
    QTest::keyClick(table(), Qt::Key_Down);
    EXPECT_TRUE(app->preview().shown_file().endsWith(u"3 slow_b.mp4"_s));
    gate_a.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings_started.load() == 2; }, 5000));
    QTest::qWait(200); // the first frame has come back by now, and is not shown
    EXPECT_EQ(pixels_of(shown(), BLUE, {}, 24), 0);
    EXPECT_TRUE(shows_message());
    gate_b.open();
    ASSERT_TRUE(wait_for_frame(RED));
    EXPECT_EQ(shown_size(), QSize(640, 360));
    // The middle row was passed over before its reading began.
    EXPECT_EQ(readings_started.load(), 2);
    // The first frame was kept: going back shows it without reading again.
    const int reads = app->preview().frame_reads();
    click_row(0);
    ASSERT_TRUE(wait_for_frame(BLUE));
    EXPECT_EQ(app->preview().frame_reads(), reads);
}

TEST_F(PreviewSelection, AChosenFileThatCannotBeReadShowsItsFailureUntilAnotherIsChosen) {
    start_with_tools();
    add({clip(u"good.mp4"_s, BLUE), touch(u"broken.mp4"_s)});
    ASSERT_TRUE(wait_for_frame(BLUE));
    click_row(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pixels_of(shown(), FAILURE_RED, QRect(0, 250, 800, 100), 30) > 20; }, 5000));
    EXPECT_EQ(pixels_of(shown(), BLUE, {}, 24), 0);
    // Removed from the list, the chosen file gives way to the first one.
    QTest::keyClick(table(), Qt::Key_Delete);
    ASSERT_EQ(table()->entries().size(), 1);
    ASSERT_TRUE(wait_for_frame(BLUE));
}

// Three GBK names and two Latin-1 names in one folder: five rows, each showing its own readable
// name, and each row's first frame is its own file's.
TEST_F(PreviewSelection, FilesWhoseNamesAreNotUtf8AreRowsOfTheirOwnWithTheirOwnFrames) {
    start_with_tools();
    RawNamedFiles raw;
    const QColor colours[] = {BLUE, GREEN, RED, QColor(0xC0, 0xC0, 0x30), QColor(0x80, 0x30, 0xC0)};
    std::map<QString, QColor> colour_of; // by the name shown
    for (std::size_t i = 0; i < FOREIGN_NAMES.size(); ++i) {
        raw.rename(clip(u"made.mp4"_s, colours[i]), clips.path(), FOREIGN_NAMES[i].bytes + ".mp4");
        colour_of[clips.path() + u'/' + FOREIGN_NAMES[i].shown + u".mp4"_s] = colours[i];
    }
    dialogs.folder_answers = {clips.path()};
    QTest::mouseClick(button<QPushButton>(u"添加文件夹"_s), Qt::LeftButton);
    ASSERT_EQ(table()->entries().size(), 5);
    std::map<QString, QColor> shown_rows;
    for (int row = 0; row < 5; ++row)
        shown_rows[table()->model()->index(row, 0).data().toString()] = QColor();
    EXPECT_EQ(shown_rows.size(), 5U) << "two rows read the same";
    for (int row = 0; row < 5; ++row) {
        const QString text = table()->model()->index(row, 0).data().toString();
        ASSERT_TRUE(colour_of.contains(text)) << text.toStdString();
        click_row(row);
        EXPECT_TRUE(wait_for_frame(colour_of.at(text))) << text.toStdString();
    }
}

TEST_F(PreviewSelection, ArrowKeysOnTheCanvasMoveTheStampByOnePixelAndByTenWithShift) {
    start_with_tools();
    add({clip(u"wide.mp4"_s, GREEN, QSize(640, 360)), clip(u"small.mp4"_s, BLUE)});
    click_row(1);
    ASSERT_TRUE(wait_for_frame(BLUE));
    PreviewWindow* preview = app->preview().preview_window();
    preview->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(preview));
    // A click beside the stamp gives the canvas the keys.
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(canvas()->hasFocus());
    ASSERT_EQ(app->settings().pos_time.text(), u"右下"_s);
    const std::optional<QRect> start_box = app->preview().current_text_bbox();
    ASSERT_TRUE(start_box);
    const QPoint start(x(), y());

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QPoint by;
    };
    const std::vector<Step> steps = {
        {Qt::Key_Left, Qt::NoModifier, {-1, 0}},     {Qt::Key_Up, Qt::NoModifier, {0, -1}},
        {Qt::Key_Left, Qt::ShiftModifier, {-10, 0}}, {Qt::Key_Up, Qt::ShiftModifier, {0, -10}},
        {Qt::Key_Right, Qt::NoModifier, {1, 0}},     {Qt::Key_Down, Qt::ShiftModifier, {0, 10}}};
    QPoint moved;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.by.x() * 100 + step.by.y());
        QTest::keyClick(canvas(), step.key, step.modifiers);
        moved += step.by;
        EXPECT_EQ(QPoint(x(), y()), start + moved);
        const std::optional<QRect> box = app->preview().current_text_bbox();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->topLeft(), start_box->topLeft() + moved);
    }
    // As a drag does: a custom place in this video, redrawn soon.
    EXPECT_EQ(app->settings().pos_time.text(), u"自定义"_s);
    EXPECT_EQ(reference(), QSize(320, 240));
    EXPECT_TRUE(app->preview().drag_debouncer().pending());
    // The stamp stops at the frame's edge.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(canvas(), Qt::Key_Right, Qt::ShiftModifier);
    const std::optional<QRect> at_edge = app->preview().current_text_bbox();
    ASSERT_TRUE(at_edge);
    EXPECT_EQ(at_edge->right(), 319);
    // Keys in the table move its current cell and leave the stamp alone.
    const QPoint kept(x(), y());
    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_Left);
    QTest::keyClick(table(), Qt::Key_Right);
    EXPECT_EQ(QPoint(x(), y()), kept);
    EXPECT_TRUE(app->preview().shown_file().endsWith(u"small.mp4"_s));
}

// The box of what differs clearly from the background in the first frame of a video, as players
// show it; empty for none.
QRect stamp_box_in(const QString& video, QSize size) {
    const RunResult frame =
        run_program(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-i"_s, video, u"-frames:v"_s, u"1"_s,
                                  u"-pix_fmt"_s, u"gray"_s, u"-f"_s, u"rawvideo"_s, u"-"_s});
    if (frame.out.size() != qsizetype(size.width()) * size.height())
        return {};
    const auto luma = [&](int x, int y) {
        return static_cast<unsigned char>(frame.out[y * size.width() + x]);
    };
    const int background = luma(0, 0);
    QRect box;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (std::abs(luma(x, y) - background) > 60)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The run burns each video's stamp where the preview showed it on that video: a preset on
// videos of two sizes, then a custom place set on one and carried over to the other.
TEST_F(PreviewSelection, TheRunStampsEachVideoWhereThePreviewShowedIt) {
    start_with_tools();
    app->settings().var_output_mode.set(choice_label(OutputMode::BurnIn));
    app->settings().var_weekday.set(bool_text(false));
    const std::vector<std::pair<QString, QSize>> videos = {
        {clip(u"wide.mp4"_s, GREEN, QSize(640, 360)), QSize(640, 360)},
        {clip(u"small.mp4"_s, RED, QSize(320, 240)), QSize(320, 240)}};
    add({videos[0].first, videos[1].first});
    dialogs.take_shown(); // the file chooser
    const auto shown_boxes = [&] {
        std::vector<QRect> boxes;
        for (int row : {0, 1}) {
            click_row(row);
            EXPECT_TRUE(wait_for_frame(row == 0 ? GREEN : RED));
            boxes.push_back(app->preview().current_text_bbox().value_or(QRect()));
        }
        return boxes;
    };
    const auto run_into = [&](const QString& folder) {
        app->settings().var_outdir.set(clips.filePath(folder));
        QTest::mouseClick(button<QPushButton>(u"开始处理"_s), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs.shown.empty(); }, 60000));
        EXPECT_EQ(dialogs.take_shown(), QStringList{u"info|完成|全部处理完成！"_s});
    };
    const auto expect_alike = [&](const std::vector<QRect>& shown, const QString& folder) {
        for (int row : {0, 1}) {
            SCOPED_TRACE(row);
            const QSize size = videos[row].second;
            const QRect burned = stamp_box_in(
                clips.filePath(folder + u'/' + QFileInfo(videos[row].first).fileName()), size);
            ASSERT_FALSE(shown[row].isEmpty());
            ASSERT_FALSE(burned.isEmpty());
            for (const auto& [a, b] : {std::pair{burned.left(), shown[row].left()},
                                       {burned.top(), shown[row].top()},
                                       {burned.right(), shown[row].right()},
                                       {burned.bottom(), shown[row].bottom()}})
                EXPECT_NEAR(a, b, 3) << "burned " << burned.x() << "," << burned.y();
        }
    };

    ASSERT_EQ(app->settings().pos_time.text(), u"右下"_s);
    const std::vector<QRect> by_preset = shown_boxes();
    EXPECT_EQ(set_place(), QPoint(50, 50));
    run_into(u"preset"_s);
    expect_alike(by_preset, u"preset"_s);

    // Moved by a key on the small video: a custom place there, carried over to the wide one.
    PreviewWindow* preview = app->preview().preview_window();
    preview->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(preview));
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(canvas(), Qt::Key_Up, Qt::ShiftModifier);
    ASSERT_EQ(app->settings().pos_time.text(), u"自定义"_s);
    const std::vector<QRect> by_custom = shown_boxes();
    EXPECT_EQ(by_custom[1].topLeft(), by_preset[1].topLeft() - QPoint(0, 10));
    run_into(u"custom"_s);
    expect_alike(by_custom, u"custom"_s);
}

// The cache keeps the files used last, within its count and its bytes; the newest always.
TEST(FrameCacheTest, KeepsTheFilesUsedLastWithinItsBounds) {
    const auto entry = [](int n, QSize size = QSize(4, 4)) {
        return FrameCache::Entry{QString::number(n), QImage(size, QImage::Format_Grayscale8), size};
    };
    FrameCache cache;
    for (int n = 0; n < FrameCache::MAX_FILES; ++n)
        cache.put(entry(n));
    ASSERT_EQ(cache.files(), FrameCache::MAX_FILES);
    ASSERT_NE(cache.use(u"0"_s), nullptr); // now the one used last: "1" is the oldest
    cache.put(entry(FrameCache::MAX_FILES));
    EXPECT_EQ(cache.files(), FrameCache::MAX_FILES);
    EXPECT_EQ(cache.find(u"1"_s), nullptr);
    EXPECT_NE(cache.find(u"0"_s), nullptr);
    // Putting a file again replaces its entry.
    cache.put({u"0"_s, std::nullopt, QSize(8, 8)});
    EXPECT_EQ(cache.files(), FrameCache::MAX_FILES);
    EXPECT_FALSE(cache.find(u"0"_s)->frame);

    // Two frames of more than half the bytes: the older goes; one larger than all is kept alone.
    const int side = static_cast<int>(std::sqrt(double(FrameCache::MAX_BYTES) / 2)) + 64;
    cache.put(entry(100, QSize(side, side)));
    cache.put(entry(101, QSize(side, side)));
    EXPECT_EQ(cache.find(u"100"_s), nullptr);
    EXPECT_NE(cache.find(u"101"_s), nullptr);
    cache.put(entry(102, QSize(2 * side, side)));
    EXPECT_EQ(cache.files(), 1);
}

// A start within a second is drawn as it is: a format with fractions shows them on the first
// frame as the output's first picture does.
TEST_F(PreviewSelection, AStartWithinASecondIsPreviewedWithItsFraction) {
    start_with_tools();
    app->settings().var_mode.set(choice_label(ChainMode::FixedStart));
    app->settings().var_start.set(u"2024-05-13 03:49:39.569"_s);
    app->settings().var_fmt.set(u"%H:%M:%S.%f"_s);
    add({clip(u"pixel.mp4"_s, BLUE)});
    ASSERT_TRUE(wait_for_frame(BLUE));
    const PreviewStamp stamp = app->preview().shown_stamp();
    EXPECT_EQ(stamp.start_text, u"2024-05-13 03:49:39.569000"_s);
    const QString script =
        QString::fromUtf8(output_stamp_script(stamp, QSize(320, 240), {}, {}, Instant{}).bytes);
    EXPECT_TRUE(script.contains(u",0:00:00.00,0:00:00.01,"_s)) << script.toStdString();
    EXPECT_TRUE(script.contains(u"}03:49:39.569000"_s)) << script.toStdString();
}

} // namespace
