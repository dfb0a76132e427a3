// The calculations behind the live displays, against values worked out by hand.

#include <gtest/gtest.h>

#include <ostream>

#include "LiveMath.h"

namespace {

// One row of the span rule: the live value v, the taught bounds lo and hi, and the span and centre
// expected back.
struct SpanCase {
    const char* name;
    int v, lo, hi;
    int span, centre;
};

void PrintTo(const SpanCase& c, std::ostream* os) {
    *os << c.name;
}

class SpanRule : public ::testing::TestWithParam<SpanCase> {};

TEST_P(SpanRule, CoversTheTaughtBoundsAndTheValue) {
    const SpanCase& c = GetParam();
    // The span is hi minus lo after the bound on the value's side is moved out to the value, and
    // the centre is the new lo plus half the span, cut to an integer: for NegativeLowerBound, 20
    // lifts hi from 10 to 20, so the span is 25 and the centre is -5 + 12 = 7.
    const SpanCentre s = SpanAndCentre(c.v, c.lo, c.hi);
    EXPECT_EQ(s.span, c.span);
    EXPECT_EQ(s.centre, c.centre);
}

// BelowOddSpan lowers lo to 50, so the span is 851 and the centre 50 + 425 = 475.
INSTANTIATE_TEST_SUITE_P(Cases, SpanRule,
                         ::testing::Values(SpanCase{"Inside", 500, 100, 900, 800, 500},
                                           SpanCase{"OnUpperBound", 900, 100, 900, 800, 500},
                                           SpanCase{"Above", 1000, 100, 900, 900, 550},
                                           SpanCase{"BelowOddSpan", 50, 100, 901, 851, 475},
                                           SpanCase{"OddSpanTruncates", 3, 0, 7, 7, 3},
                                           SpanCase{"NegativeLowerBound", 20, -5, 10, 25, 7},
                                           SpanCase{"NoRowsTaught", 0, 0, 10000, 10000, 5000}),
                         [](const ::testing::TestParamInfo<SpanCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(GraphRanges, BothAxesGetTheWiderHalfPlusTheMargin) {
    // x has the span 800 about 500, y the span 200 about 300; half the wider span is 400, and a
    // margin of 25 makes both axes centre ± 425.
    const XyRanges r = XyGraphRanges({800, 500}, {200, 300});
    EXPECT_EQ(r.x, (AxisRange{75.0, 925.0}));
    EXPECT_EQ(r.y, (AxisRange{-125.0, 725.0}));
    // An odd wider span: half = 7 / 2 = 3.
    const XyRanges odd = XyGraphRanges({1, 10}, {7, 20});
    EXPECT_EQ(odd.x, (AxisRange{-18.0, 38.0}));
    EXPECT_EQ(odd.y, (AxisRange{-8.0, 48.0}));
}

// All five columns set to 1, so no row passes the test of a coordinate above ten until a case
// overwrites it.
TeachValues EmptyTable() {
    TeachValues rows;
    for (auto& row : rows)
        row = {1, 1, 1, 1, 1};
    return rows;
}

struct BoundsCase {
    const char* name;
    int calcMode;
    // Row indices run up to 63, so the table must have at least 64 rows.
    std::vector<std::pair<int, std::array<int, 5>>> rows;  // other rows stay 1, 1, 1, 1, 1
    TaughtBounds expected;
};

void PrintTo(const BoundsCase& c, std::ostream* os) {
    *os << c.name;
}

class TaughtBoundsTable : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(TaughtBoundsTable, CountOnlyRowsWithAFirstCoordinateAboveTen) {
    TeachValues rows = EmptyTable();
    for (const auto& [r, values] : GetParam().rows)
        rows[static_cast<std::size_t>(r)] = values;
    // The test name speaks of the first coordinate, but SecondCoordinateAlone shows that a second
    // coordinate above ten also makes a row count.
    EXPECT_EQ(ComputeTaughtBounds(rows, GetParam().calcMode), GetParam().expected);
}

// In EveryRowEmpty, 10 is not above ten, so the defaults 0 and 10000 come back; in
// TwoDimensionalColumns, x runs from 100 - 20 = 80 up to 300 + 10 = 310, and intensity from 1000 -
// 50 = 950 up to 2000 + 100 = 2100.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaughtBoundsTable,
    ::testing::Values(BoundsCase{"EveryRowEmpty",
                                 0,
                                 {{0, {10, 10, 500, 900, 500}}},
                                 {{0, 0, 0}, {10000, 10000, 10000}}},
                      // Mode 0: X, Y, CTO, INT, ITO.
                      BoundsCase{"TwoDimensionalColumns",
                                 0,
                                 {{0, {100, 200, 20, 1000, 50}}, {63, {300, 50, 10, 2000, 100}}},
                                 {{80, 40, 950}, {310, 220, 2100}}},
                      // Mode 3: s, i, M, TOL (for all three), column 5 unused.
                      BoundsCase{"ThreeDimensionalColumns",
                                 3,
                                 {{5, {100, 200, 1000, 20, 7}}},
                                 {{80, 180, 980}, {120, 220, 1020}}},
                      // Only the second coordinate above 10 still counts; bounds may go negative.
                      BoundsCase{"SecondCoordinateAlone",
                                 1,
                                 {{7, {5, 11, 30, 40, 50}}},
                                 {{-25, -19, -10}, {35, 41, 90}}}),
    [](const ::testing::TestParamInfo<BoundsCase>& info) { return std::string(info.param.name); });

// The ranges an XY graph shows in a plot area, worked out by hand: one unit takes as many pixels
// across as up; the axis drawn more stretched widens about its centre, the other stays exact.
TEST(SquarePixelRanges, WidenTheLongerSideOnly) {
    struct Case {
        const char* name;
        XyRanges part;
        double width, height;
        XyRanges shown;
    };
    // Each axis of this square spans 250 units about a centre of 1000.
    const XyRanges square = {{875, 1125}, {875, 1125}};
    const Case cases[] = {
        {"square area keeps the ranges", square, 300, 300, square},
        // 250 units over 200 px: 1.25 per px, so 400 px across show 500 around 1000.
        {"wide area", square, 400, 200, {{750, 1250}, {875, 1125}}},
        {"tall area", square, 200, 400, {{875, 1125}, {750, 1250}}},
        // 100 and 300 units over 300 px: 1 per px, x shows 300 around 50.
        {"unequal ranges", {{0, 100}, {0, 300}}, 300, 300, {{-100, 200}, {0, 300}}},
        {"area without width", square, 0, 300, square},
        {"area without height", square, 300, -4, square},
    };
    for (const Case& c : cases) {
        // With no width, or a negative height, the part comes back unchanged instead of being
        // scaled.
        const XyRanges r = SquarePixelRanges(c.part, c.width, c.height);
        EXPECT_EQ(r.x, c.shown.x) << c.name;
        EXPECT_EQ(r.y, c.shown.y) << c.name;
    }
}

TEST(TaughtRegion, ColumnsFollowTheCalculationMode) {
    const std::array<int, 5> row = {100, 200, 30, 400, 50};
    const TaughtRegion flat = TaughtRegionOfRow(row, 1);
    EXPECT_EQ(flat.t, 30);
    EXPECT_EQ(flat.ci, 400);
    EXPECT_EQ(flat.ti, 50);
    // Mode 1 reads the tolerance from column 2 and the intensity from column 3; mode 2 swaps these
    // two and also takes its intensity tolerance from column 3.
    const TaughtRegion solid = TaughtRegionOfRow(row, 2);
    EXPECT_EQ(solid.ci, 30);
    EXPECT_EQ(solid.t, 400);
    EXPECT_EQ(solid.ti, 400);
}

TEST(IntensityBandOfRow, IsLimitedToTheTwelveBitScale) {
    const IntensityBand top = IntensityBandOfRow({1, 1, 1, 4000, 200}, 0);
    // 4000 - 200 is 3800, while 4000 + 200 is 4200 and is cut to 4096.
    EXPECT_EQ(top.lo, 3800);
    EXPECT_EQ(top.hi, 4096);
    // 3D modes: intensity in column 3, its tolerance (TOL) in column 4.
    const IntensityBand bottom = IntensityBandOfRow({1, 1, 100, 300, 9999}, 2);
    // The intensity 100 minus the tolerance 300 is -200, which is raised to 0; 100 + 300 gives
    // 400.
    EXPECT_EQ(bottom.lo, 0);
    EXPECT_EQ(bottom.hi, 400);
}

TEST(IntensityCursor, StopsAt1200OnlyInTheSimModes) {
    // Only modes 1 and 3 hold the cursor at 1200; modes 0 and 2 pass the value through unchanged.
    EXPECT_DOUBLE_EQ(IntensityCursorX(5000, 1), 1200.0);
    EXPECT_DOUBLE_EQ(IntensityCursorX(5000, 3), 1200.0);
    EXPECT_DOUBLE_EQ(IntensityCursorX(1200, 1), 1200.0);
    EXPECT_DOUBLE_EQ(IntensityCursorX(800, 1), 800.0);
    EXPECT_DOUBLE_EQ(IntensityCursorX(5000, 0), 5000.0);
    EXPECT_DOUBLE_EQ(IntensityCursorX(5000, 2), 5000.0);
}

TEST(OutputLeds, ShowTheColourAsTwoBits) {
    struct Case {
        std::uint16_t col;
        bool out0, out1;
    };
    // Bit 0 of the colour lights out0 and bit 1 lights out1, so 255 lights both, the same as 3.
    for (const Case& c : {Case{255, true, true}, Case{3, true, true}, Case{2, false, true},
                          Case{1, true, false}, Case{0, false, false}}) {
        const OutputLeds leds = OutputLedsOfColor(c.col);
        EXPECT_EQ(leds.out0, c.out0) << "COL " << c.col;
        EXPECT_EQ(leds.out1, c.out1) << "COL " << c.col;
    }
    // Only these three modes are checked: 2 hides the LEDs, while 3 and 6 show them.
    EXPECT_FALSE(ShowsOutputLeds(2));
    EXPECT_TRUE(ShowsOutputLeds(3));
    EXPECT_TRUE(ShowsOutputLeds(6));
}

DataFrame RawFrame(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
    DataFrame f;
    f.words[kDwRawRed] = r;
    f.words[kDwRawGreen] = g;
    f.words[kDwRawBlue] = b;
    return f;
}

TEST(RawSpread, IsMaxMinusMinOfTheRawWords) {
    EXPECT_EQ(RawSpread(RawFrame(1000, 1200, 900)), 300);
    EXPECT_EQ(RawSpread(RawFrame(700, 700, 700)), 0);
    EXPECT_EQ(RawSpread(RawFrame(5, 5, 9)), 4);
    // 65535 as the largest word and 0 as the smallest give the full 16-bit spread.
    EXPECT_EQ(RawSpread(RawFrame(0, 65535, 1)), 65535);  // unsigned comparison
}

TEST(CurrentColor, TakesTheUpperEightBitsOfEachChannel) {
    // Each channel on the 12-bit scale is shifted down by 4 and packed as 0xRRGGBB: 4095 gives
    // 0xFF, 2048 gives 0x80 and 15 gives 0.
    EXPECT_EQ(CurrentColorOf(4095, 2048, 15), 0xFF8000u);
    EXPECT_EQ(CurrentColorOf(16, 32, 48), 0x010203u);
    EXPECT_EQ(CurrentColorOf(65535, 0, 0), 0xFF0000u);  // beyond the scale: full, not wrapped
}

// Word w holds base + w, so every history entry shows which frame and which word it came from.
DataFrame Frame(std::uint16_t base) {
    DataFrame f;
    for (std::size_t w = 0; w < kDataFrameWords; ++w)
        f.words[w] = static_cast<std::uint16_t>(base + w);
    return f;
}

TEST(GraphHistoryShift, NewestLastOldestDroppedZerosBeforeTheFirstFrame) {
    GraphHistory h;
    // One frame adds words 0 to 2 as three rgb entries at the end of the 300 and words 3, 4 and 5
    // as the last of 100 entries each.
    PushFrameIntoHistory(h, Frame(100));
    EXPECT_EQ(h.rgb[297], 100.0);
    EXPECT_EQ(h.rgb[298], 101.0);
    EXPECT_EQ(h.rgb[299], 102.0);
    EXPECT_EQ(h.first[99], 103.0);
    EXPECT_EQ(h.second[99], 104.0);
    EXPECT_EQ(h.intensity[99], 105.0);
    for (int i = 0; i < 297; ++i)
        ASSERT_EQ(h.rgb[static_cast<std::size_t>(i)], 0.0) << i;
    for (int i = 0; i < 99; ++i)
        ASSERT_EQ(h.intensity[static_cast<std::size_t>(i)], 0.0) << i;

    // Each push moves rgb back by three places and each other series back by one.
    PushFrameIntoHistory(h, Frame(200));
    EXPECT_EQ(h.rgb[294], 100.0);
    EXPECT_EQ(h.rgb[297], 200.0);
    EXPECT_EQ(h.first[98], 103.0);
    EXPECT_EQ(h.first[99], 203.0);

    // 99 more frames push the first one out.
    for (std::uint16_t i = 0; i < 99; ++i)
        PushFrameIntoHistory(h, Frame(static_cast<std::uint16_t>(1000 + i)));
    // After 101 frames the first is gone, so the oldest entry comes from the frame with base 200.
    EXPECT_EQ(h.rgb[0], 200.0);
    EXPECT_EQ(h.first[0], 203.0);
    EXPECT_EQ(h.rgb[297], 1098.0);
}

}  // namespace
