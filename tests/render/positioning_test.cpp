#include "render/positioning.h"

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

// A stamp as libass draws it: a box of its size, 2 right of and 5 below its position, cut by the
// frame's edges; a text that may break into lines takes two lines, half as wide, where its box
// would pass the frame's right edge.
struct DrawnStamp {
    QSize size{300, 40};
    bool breaks = false;
    QRect at(QPoint position, QSize video) const {
        QRect box(position + QPoint(2, 5), size);
        if (breaks && box.right() >= video.width())
            box.setSize({size.width() / 2, size.height() * 2});
        return box & QRect(QPoint(0, 0), video);
    }
};

struct PlaceCase {
    const char* what;
    PlaceRule rule;
    QSize video;
    DrawnStamp stamp;
    QRect box; // the drawn box where the stamp is placed
    bool pulled_inside = false;
    bool larger_than_frame = false;
};

TEST(PlaceStamp, AppliesTheRuleToEachVideosOwnSize) {
    const QSize hd(1920, 1080);
    const QSize full_hd_ref(1920, 1080);
    const PlaceRule bottom_right{PositionPreset::BottomRight, {50, 50}, {}};
    // A custom place whose box is 20 from the right and bottom edges of a 1920 x 1080 video.
    const PlaceRule custom_corner{
        PositionPreset::Custom, {1920 - 20 - 300 - 2, 1080 - 20 - 40 - 5}, full_hd_ref};
    const std::vector<PlaceCase> cases = {
        {"bottom right, 1920x1080", bottom_right, hd, {}, QRect(1600, 1020, 300, 40)},
        {"bottom right, 1280x720", bottom_right, {1280, 720}, {}, QRect(960, 660, 300, 40)},
        {"bottom right, 640x480", bottom_right, {640, 480}, {}, QRect(320, 420, 300, 40)},
        {"bottom right, portrait", bottom_right, {1080, 1920}, {}, QRect(760, 1860, 300, 40)},
        {"centre, 640x480",
         {PositionPreset::Centre, {}, {}},
         {640, 480},
         {},
         QRect(170, 220, 300, 40)},
        // The margin holds for a text broken into lines.
        {"top right, broken text",
         {PositionPreset::TopRight, {}, {}},
         {300, 240},
         {{300, 40}, true},
         QRect(130, 20, 150, 80)},
        // On its own video the custom place stays; elsewhere it keeps its share of the room.
        {"custom, its own video", custom_corner, hd, {}, QRect(1600, 1020, 300, 40)},
        {"custom, 640x480",
         custom_corner,
         {640, 480},
         {},
         QRect(qRound(1600.0 / 1620 * 340), qRound(1020.0 / 1040 * 440), 300, 40)},
        {"custom, top left corner on 640x480",
         {PositionPreset::Custom, {0, 0}, full_hd_ref},
         {640, 480},
         {},
         QRect(2, 5, 300, 40)},
        {"custom, middle on 1280x720",
         {PositionPreset::Custom, {808, 515}, full_hd_ref},
         {1280, 720},
         {},
         QRect(490, 340, 300, 40)},
        // A place from no known video is this video's pixels, pulled inside when outside.
        {"custom, no reference",
         {PositionPreset::Custom, {100, 200}, {}},
         {640, 480},
         {},
         QRect(102, 205, 300, 40)},
        {"custom, no reference, outside",
         {PositionPreset::Custom, {1600, 1000}, {}},
         {640, 480},
         {},
         QRect(340, 440, 300, 40),
         true},
        {"custom, outside its own video",
         {PositionPreset::Custom, {1700, 50}, full_hd_ref},
         {1280, 720},
         {},
         QRect(980, qRound(55.0 / 1040 * 680), 300, 40),
         true},
        // Larger than the frame: at its top left, and said so.
        {"bottom right, larger", bottom_right, {200, 30}, {}, QRect(2, 5, 198, 25), false, true},
        {"custom, larger",
         {PositionPreset::Custom, {10, 10}, {}},
         {640, 30},
         {},
         QRect(12, 5, 300, 25),
         true,
         true},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Placement placed = place_stamp(
            c.rule, c.video, [&](QPoint position) { return c.stamp.at(position, c.video); });
        EXPECT_EQ(c.stamp.at(placed.at, c.video), c.box);
        EXPECT_EQ(placed.pulled_inside, c.pulled_inside);
        EXPECT_EQ(placed.larger_than_frame, c.larger_than_frame);
    }
}

TEST(PlaceStamp, AStampThatShowsNothingIsNeverReported) {
    const Placement placed = place_stamp({PositionPreset::Custom, {5000, 5000}, {}}, {640, 480},
                                         [](QPoint) { return QRect(); });
    EXPECT_EQ(placed.at, QPoint(639, 479));
    EXPECT_FALSE(placed.pulled_inside);
    EXPECT_FALSE(placed.larger_than_frame);
}

} // namespace
} // namespace korvel
