/*
 * Draws outlined text on plain blue frames and reads the pixels back, with red as the fill and
 * green as the outline, so that the colour of a pixel tells which pass put it there. Expected
 * places and sizes come from the font's own boxes, ascent and line spacing, not from stored
 * pictures. The smooth drawing is tested first; the jagged drawing follows, where the layer is
 * measured by itself and then compared with what the drawing call leaves on a frame. The small
 * helpers at the top turn a frame into boxes of ink and starts of strokes for both.
 */
#include "preview/text_draw.h"

#include "preview/known_font.h"
#include "preview/resample.h"

#include <QSet>

using namespace Qt::StringLiterals;
using namespace korvel;
using korvel::test::known_font;

namespace {

const Rgba BLUE{0, 0, 255, 255};
const Rgba RED{255, 0, 0, 255};
const Rgba GREEN{0, 255, 0, 255};

QImage frame_of(const Rgba& c, int w = 400, int h = 200) {
    QImage image = new_rgba_image(w, h);
    image.fill(QColor(c.r, c.g, c.b, c.a));
    return image;
}

// Takes four bytes per pixel in the order red, green, blue, alpha. Neither x nor y is checked, so
// callers must stay inside the image.
Rgba pixel(const QImage& image, int x, int y) {
    const uchar* p = image.constScanLine(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The box of every pixel for which the test holds.
template <typename Test> QRect pixels_where(const QImage& image, Test test) {
    // A null rectangle united with another gives that other one, so the first hit sets the box.
    // Without a hit the result stays equal to QRect().
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(pixel(image, x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Even a faint anti-aliased pixel counts as ink, because the comparison with the background is
// exact.
QRect ink(const QImage& image, const Rgba& background) {
    return pixels_where(image, [&](const Rgba& p) { return !(p == background); });
}

// The columns of a row where runs of ink start.
QList<int> ink_starts(const QImage& image, int y, const Rgba& background) {
    QList<int> starts;
    // Starting outside means that ink in column 0 counts as the start of a run.
    bool inside = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool now = !(pixel(image, x, y) == background);
        if (now && !inside)
            starts << x;
        inside = now;
    }
    return starts;
}

TEST(DrawText, PlacesTheInkByTheLeftEndAndTheAscenderLine) {
    const Font font = known_font(40);
    const TextBox box = font.bbox(u"H"_s);
    for (const QPoint at : {QPoint(30, 20), QPoint(137, 61)}) {
        QImage frame = frame_of(BLUE);
        draw_text_with_outline(frame, at.x(), at.y(), u"H"_s, font, RED, GREEN, 0);
        const QRect drawn = ink(frame, BLUE);
        // "H" has ink in its box's first ink column and from its top to the baseline.
        EXPECT_EQ(drawn.top(), at.y() + box.top) << at.x();
        // QRect::bottom() is the last row inside the box, so one is added to get the edge below
        // it, which is the baseline.
        EXPECT_EQ(drawn.bottom() + 1, at.y() + font.ascent()) << "baseline";
        EXPECT_GE(drawn.left(), at.x());
        EXPECT_LE(drawn.right() + 1, at.x() + box.right);
        // Neither red, blue nor a blend of the two has any green in it, so a single green value
        // would betray an outline.
        EXPECT_EQ(pixels_where(frame, [](const Rgba& p) { return p.g > 0; }), QRect())
            << "no outline pass with width 0";
    }
}

TEST(DrawText, TheOutlineWidensTheGlyphsByItsWidth) {
    const Font font = known_font(40);
    QImage plain = frame_of(BLUE);
    draw_text_with_outline(plain, 50, 40, u"H"_s, font, RED, GREEN, 0);
    // The glyph without an outline gives the reference box. Each side must then move out by the
    // stroke width, give or take one pixel: for width 3, by 2 to 4 pixels.
    const QRect body = ink(plain, BLUE);
    for (const int sw : {1, 3, 6}) {
        QImage frame = frame_of(BLUE);
        draw_text_with_outline(frame, 50, 40, u"H"_s, font, RED, GREEN, sw);
        const QRect drawn = ink(frame, BLUE);
        // Anti-aliasing may add a faint pixel at the edge of the stroke.
        EXPECT_NEAR(body.left() - drawn.left(), sw, 1) << sw;
        EXPECT_NEAR(drawn.right() - body.right(), sw, 1) << sw;
        EXPECT_NEAR(body.top() - drawn.top(), sw, 1) << sw;
        EXPECT_NEAR(drawn.bottom() - body.bottom(), sw, 1) << sw;
        // Round joins: the corner pixel of the widened box is not covered fully, as a mitred
        // corner would be.
        EXPECT_NE(pixel(frame, drawn.left(), drawn.top()), GREEN) << sw;
    }
}

TEST(DrawText, AHalfTransparentFillWritesOverTheOutline) {
    const Font font = known_font(60);
    const Rgba fill{255, 0, 0, 128};
    QImage frame = frame_of(BLUE);
    draw_text_with_outline(frame, 40, 20, u"H"_s, font, fill, GREEN, 4);
    // The same glyph in opaque red serves as a map of the pixels it covers fully. Edge pixels
    // blended with blue are not equal to RED, so the loop below passes over them.
    QImage bare = frame_of(BLUE);
    draw_text_with_outline(bare, 40, 20, u"H"_s, font, RED, RED, 0);
    const QRect stem = pixels_where(bare, [](const Rgba& p) { return p == RED; });
    ASSERT_FALSE(stem.isEmpty());
    // Inside the glyph the video shows through the fill, not the outline: red over blue.
    const int mid_y = stem.center().y();
    int body = 0;
    for (int x = stem.left(); x <= stem.right(); ++x) {
        if (!(pixel(bare, x, mid_y) == RED))
            continue;
        // Alpha 128 leaves 127 parts of 255 for the blue below: red is 255 * 128 / 255 = 128 and
        // blue is 127. Green above 0 would mean that the outline shows through.
        EXPECT_EQ(pixel(frame, x, mid_y), (Rgba{128, 0, 127, 255})) << x;
        ++body;
    }
    // Guards against a loop that skipped every column and so compared nothing.
    EXPECT_GT(body, 0);
    // Just outside the glyph the outline is opaque.
    const int left_of_stem = stem.left() - 2;
    // Two pixels out is clear of the blended edge and still well inside the outline of 4 pixels.
    EXPECT_EQ(pixel(frame, left_of_stem, mid_y), GREEN);
}

TEST(DrawText, SpacingPlacesEachCharacterByItsBoxWidth) {
    const Font font = known_font(30);
    const int sw = 2;
    // The step from letter to letter is measured with the outline included, so the same stroke
    // width must go into the box and into the drawing.
    const int width = font.bbox(u"H"_s, sw).width();
    for (const int spacing : {1, 10, 25}) {
        QImage frame = frame_of(BLUE, 600, 100);
        // With positive spacing the characters are placed one by one and the line break takes no
        // place, so the three letters stand on one line.
        draw_text_with_outline(frame, 20, 10, u"H\nHH"_s, font, RED, GREEN, sw, spacing);
        const QRect drawn = ink(frame, BLUE);
        // Above the crossbar each "H" shows as two stems; the first stem starts the letter.
        const QList<int> starts = ink_starts(frame, drawn.top() + drawn.height() / 4, BLUE);
        ASSERT_EQ(starts.size(), 6) << spacing;
        // Entries 0, 2 and 4 are the first stems of the three letters. With spacing 10 they lie
        // one box width plus 10 pixels apart.
        EXPECT_EQ(starts[2] - starts[0], width + spacing);
        EXPECT_EQ(starts[4] - starts[2], width + spacing);
        EXPECT_EQ(drawn.height(), font.bbox(u"H"_s, sw).height()) << "one line";
    }
}

TEST(DrawText, NoPositiveSpacingDrawsTheTextWhole) {
    const Font font = known_font(30);
    const StampLayer whole = render_text_layer(5, 5, u"AV\nx"_s, font, RED, GREEN, 2, 0);
    // A negative spacing does not pull the letters together; it gives the same layer as 0.
    const StampLayer negative = render_text_layer(5, 5, u"AV\nx"_s, font, RED, GREEN, 2, -7);
    EXPECT_EQ(whole.origin, negative.origin);
    EXPECT_EQ(whole.pixels, negative.pixels);
    EXPECT_GT(whole.pixels.height(), font.line_spacing()) << "the line break starts a line";
    // An empty text gives a null image here even with positive spacing, so callers of the layer
    // function must expect one.
    EXPECT_TRUE(render_text_layer(5, 5, QString(), font, RED, GREEN, 2, 3).pixels.isNull());
}

TEST(DrawText, ClipsAtTheFrameEdges) {
    const Font font = known_font(40);
    QImage frame = frame_of(BLUE, 60, 30);
    draw_text_with_outline(frame, -15, -10, u"HHHH"_s, font, RED, GREEN, 2);
    EXPECT_EQ(frame.size(), QSize(60, 30));
    // The text starts above and to the left of the frame and runs past its right edge. Ink
    // reaching all four edges shows that the part inside is still drawn.
    EXPECT_EQ(ink(frame, BLUE), frame.rect());
}

struct JaggedCase {
    const char* label;
    QString text;
    int outline_width;
    int strength;
    int spacing;
    // GoogleTest finds this function through the argument type and prints the label in place of
    // the raw bytes of the case.
    friend void PrintTo(const JaggedCase& c, std::ostream* os) { *os << c.label; }
};

class DrawJagged : public ::testing::TestWithParam<JaggedCase> {};

TEST_P(DrawJagged, PadsMeasuresAndPixelates) {
    const JaggedCase& c = GetParam();
    const Font font = known_font(32);
    const int sw = std::max(0, c.outline_width);
    // The pad is twice the outline width but at least 4: widths 0 and 2 give 4, width 3 gives 6
    // and width 5 gives 10.
    const int pad = std::max(4, 2 * c.outline_width);
    int widths = 0, n = 0;
    for (const QChar ch : c.text)
        if (ch != u'\n') {
            widths += font.bbox(QString(ch), sw).width();
            ++n;
        }
    const StampLayer layer = render_text_layer_jagged(100, 50, c.text, font, RED, GREEN,
                                                      c.outline_width, c.strength, c.spacing);
    EXPECT_EQ(layer.origin, QPoint(100 - pad, 50 - pad));
    // For "12\n34" with spacing 5 the line break is not counted, which leaves four characters and
    // three gaps: their widths plus 15, plus 8 for the pads.
    EXPECT_EQ(layer.pixels.width(), widths + std::max(0, c.spacing) * std::max(0, n - 1) + 2 * pad);
    // The height comes from "Hg" and not from the text, so it is the same for digits and for
    // letters with descenders.
    EXPECT_EQ(layer.pixels.height(), font.bbox(u"Hg"_s, sw).bottom + 2 * pad);

    // Big square pixels: no more distinct rows and columns than the reduced layer has.
    const int s = std::max(2, c.strength);
    // Rows and columns inside one block are identical byte for byte, so a set keeps one of each.
    // At strength 4 a layer 41 pixels high may hold at most 41 / 4 = 10 different rows.
    QSet<QByteArray> rows, columns;
    for (int y = 0; y < layer.pixels.height(); ++y)
        rows.insert(QByteArray(reinterpret_cast<const char*>(layer.pixels.constScanLine(y)),
                               layer.pixels.width() * 4));
    for (int x = 0; x < layer.pixels.width(); ++x) {
        QByteArray column;
        for (int y = 0; y < layer.pixels.height(); ++y)
            column.append(reinterpret_cast<const char*>(layer.pixels.constScanLine(y)) + x * 4, 4);
        columns.insert(column);
    }
    EXPECT_LE(rows.size(), layer.pixels.height() / s);
    EXPECT_LE(columns.size(), layer.pixels.width() / s);
    EXPECT_GT(rows.size(), 1) << "the text shows";

    QImage frame = frame_of(BLUE);
    draw_text_with_outline_jagged(frame, 100, 50, c.text, font, RED, GREEN, c.outline_width,
                                  c.strength, c.spacing);
    // Drawing must equal rendering the layer and compositing it at its origin, so the two ways
    // cannot drift apart.
    QImage expected = frame_of(BLUE);
    composite_layer(expected, layer);
    EXPECT_EQ(frame, expected);
}

INSTANTIATE_TEST_SUITE_P(Stamps, DrawJagged,
                         ::testing::Values(JaggedCase{"plain", u"12:30"_s, 2, 3, 0},
                                           JaggedCase{"line_break_and_spacing", u"12\n34"_s, 0, 2,
                                                      5},
                                           JaggedCase{"negative_spacing", u"1234"_s, 3, 4, -6},
                                           JaggedCase{"strength_one_acts_as_two", u"88"_s, 1, 1, 0},
                                           JaggedCase{"wide_outline", u"8"_s, 5, 8, 0}));

TEST(DrawJaggedEdges, StrengthOneEqualsTwoAndAnEmptyTextChangesNothing) {
    const Font font = known_font(32);
    EXPECT_EQ(render_text_layer_jagged(0, 0, u"ab"_s, font, RED, GREEN, 2, 1).pixels,
              render_text_layer_jagged(0, 0, u"ab"_s, font, RED, GREEN, 2, 2).pixels);
    const StampLayer empty = render_text_layer_jagged(10, 10, QString(), font, RED, GREEN, 0, 3);
    // No characters leave just the pads, 4 on each side. The layer is therefore not null, unlike
    // the smooth one, yet it must leave the frame unchanged.
    EXPECT_EQ(empty.pixels.width(), 8);
    QImage frame = frame_of(BLUE);
    draw_text_with_outline_jagged(frame, 10, 10, QString(), font, RED, GREEN, 0, 3);
    EXPECT_EQ(frame, frame_of(BLUE));
    // At x = 0 the pad falls off the frame and the text starts at its first column.
    QImage edge = frame_of(BLUE);
    draw_text_with_outline_jagged(edge, 0, 10, u"H"_s, font, RED, GREEN, 0, 2);
    // Half the width of the letter leaves room for the blank before its stem and for the blocks of
    // two pixels.
    EXPECT_LE(ink(edge, BLUE).left(), font.bbox(u"H"_s).width() / 2);
}

} // namespace
