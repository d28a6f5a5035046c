#include "preview/drag.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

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
