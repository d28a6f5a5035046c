/*
 * Runs hex_to_rgba over a table of texts: six hex digits in either case, with or without one
 * leading # and with blanks around them, give their colour, and the other texts give opaque or
 * translucent white according to the alpha passed in.
 */
#include "preview/colour.h"

#include "support/test_support.h"

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

struct ColourCase {
    QString text;
    int alpha;
    Rgba expected;
    // GoogleTest finds this through the argument's type and prints it for a failing case, in place
    // of the raw bytes of the struct.
    friend void PrintTo(const ColourCase& c, std::ostream* os) {
        *os << '"' << c.text.toStdString() << "\" alpha " << c.alpha;
    }
};

class HexToRgba : public ::testing::TestWithParam<ColourCase> {};

TEST_P(HexToRgba, ReadsSixDigitsOrGivesWhite) {
    EXPECT_EQ(hex_to_rgba(GetParam().text, GetParam().alpha), GetParam().expected);
}

// 0A141E splits into 0A, 14 and 1E, so 10, 20 and 30. An alpha of 300 comes back as 300, not
// clamped to 255. Fullwidth digits are Unicode digits but not hex digits here, so they give white.
INSTANTIATE_TEST_SUITE_P(Texts, HexToRgba,
                         ::testing::Values(ColourCase{u"  #ff0000 \t"_s, 128, {255, 0, 0, 128}},
                                           ColourCase{u"0A141E"_s, 255, {10, 20, 30, 255}},
                                           ColourCase{u"#aBcDeF"_s, 300, {171, 205, 239, 300}},
                                           ColourCase{u"#FFF"_s, 7, {255, 255, 255, 7}},
                                           ColourCase{u"red"_s, 255, {255, 255, 255, 255}},
                                           ColourCase{u"#ABCDEF0"_s, 255, {255, 255, 255, 255}},
                                           ColourCase{u"##ABCDEF"_s, 255, {255, 255, 255, 255}},
                                           ColourCase{u"#12 456"_s, 255, {255, 255, 255, 255}},
                                           ColourCase{u"#12345G"_s, 255, {255, 255, 255, 255}},
                                           ColourCase{
                                               u"#１２３４５６"_s, 255, {255, 255, 255, 255}},
                                           ColourCase{QString(), 9, {255, 255, 255, 9}}));

} // namespace
