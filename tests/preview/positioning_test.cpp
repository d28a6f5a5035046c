#include "preview/positioning.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace korvel {
namespace {

struct PresetCase {
    PositionPreset preset;
    QSize video;
    QRect box; // the stamp's box while it stands at `current`
    QPoint current;
    QPoint expected;
};

TEST(PresetPosition, MovesTheStampsBoxToTheChosenPlace) {
    const QSize hd(1920, 1080);
    const std::vector<PresetCase> cases = {
        // A box that starts at the position itself: the corner formulas with the margin 20.
        {PositionPreset::BottomRight, hd, QRect(50, 50, 300, 40), {50, 50}, {1600, 1020}},
        {PositionPreset::TopLeft, hd, QRect(50, 50, 300, 40), {50, 50}, {20, 20}},
        {PositionPreset::TopRight, hd, QRect(50, 50, 300, 40), {50, 50}, {1600, 20}},
        {PositionPreset::BottomLeft, hd, QRect(50, 50, 300, 40), {50, 50}, {20, 1020}},
        {PositionPreset::Centre, hd, QRect(0, 0, 301, 41), {0, 0}, {810, 520}},
        // The drawn box lies 3 right and 5 below the position (side bearing, ascent): the box,
        // not the position, keeps the margin.
        {PositionPreset::BottomRight, hd, QRect(103, 205, 300, 40), {100, 200}, {1597, 1015}},
        {PositionPreset::TopLeft, hd, QRect(103, 205, 300, 40), {100, 200}, {17, 15}},
        // An outline that reaches 4 left of and above the position.
        {PositionPreset::TopLeft, hd, QRect(96, 196, 300, 40), {100, 200}, {24, 24}},
        // Wider than the video: x stays at 0.
        {PositionPreset::TopRight, QSize(640, 360), QRect(0, 0, 900, 40), {0, 0}, {0, 20}},
        {PositionPreset::BottomRight, QSize(640, 360), QRect(0, 0, 700, 400), {0, 0}, {0, 0}},
        // The custom place keeps the numbers.
        {PositionPreset::Custom, hd, QRect(70, 80, 300, 40), {70, 80}, {70, 80}},
        // An empty box counts as a pixel.
        {PositionPreset::BottomRight, QSize(100, 100), QRect(), {0, 0}, {79, 79}},
    };
    for (const PresetCase& c : cases) {
        SCOPED_TRACE(choice_label(c.preset).toStdString());
        EXPECT_EQ(preset_position(c.preset, c.video, c.box, c.current), c.expected);
    }
}

TEST(PointerToVideo, DividesByTheScaleAndTruncatesTowardZero) {
    EXPECT_EQ(pointer_to_video({0.5, 0, 75, 1920, 1080}, {400, 300}), QPoint(800, 450));
    // One canvas pixel left of the frame at k 2 is -0.5, which truncates to 0.
    EXPECT_EQ(pointer_to_video({2.0, 10, 10, 320, 240}, {9, 9}), QPoint(0, 0));
    EXPECT_EQ(pointer_to_video({2.0, 10, 10, 320, 240}, {7, 13}), QPoint(-1, 1));
}

TEST(HitsBox, IncludesEveryEdge) {
    const QRect box(10, 20, 30, 40); // pixels 10..39 and 20..59
    EXPECT_TRUE(hits_box(box, {10, 20}));
    EXPECT_TRUE(hits_box(box, {40, 60}));
    EXPECT_TRUE(hits_box(box, {25, 30}));
    EXPECT_FALSE(hits_box(box, {9, 30}));
    EXPECT_FALSE(hits_box(box, {41, 30}));
    EXPECT_FALSE(hits_box(box, {25, 61}));
    EXPECT_FALSE(hits_box(QRect(), {0, 0}));
}

TEST(DragPosition, FollowsThePointerAndKeepsTheBoxInTheFrame) {
    const DisplayMapping mapping{1.0, 0, 0, 640, 360};
    // The box stands 2 right of and 4 below the position (100, 100); grabbed at its (10, 5).
    const QRect box(102, 104, 200, 30);
    const QPoint current(100, 100);
    const QPoint grab(10, 5);
    EXPECT_EQ(drag_position({210, 109}, grab, box, current, mapping), QPoint(198, 100));
    // Beyond the right and bottom edges: the box ends at the frame's edge.
    EXPECT_EQ(drag_position({5000, 5000}, grab, box, current, mapping),
              QPoint(640 - 200 - 2, 360 - 30 - 4));
    // Beyond the left and top edges: the box starts at 0, the position does not go below 0.
    EXPECT_EQ(drag_position({-50, -50}, grab, box, current, mapping), QPoint(0, 0));
    // An outline reaching 3 left of the position: the position stays 3 in.
    EXPECT_EQ(drag_position({-50, -50}, grab, QRect(97, 97, 200, 30), current, mapping),
              QPoint(3, 3));
    // A box wider than the frame stays at 0 that way.
    EXPECT_EQ(drag_position({300, 100}, grab, QRect(100, 100, 900, 30), current, mapping).x(), 0);
}

} // namespace
} // namespace korvel
