// Overlapping teach rows at the boundaries (touching circles, bands that meet, spheres), the
// rows the evaluation mode reads, and the outline of the region two discs share.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TeachOverlap.h"

namespace {

using Row = std::array<std::uint16_t, 5>;

ParameterBlock Rows(std::uint16_t calcMode, std::uint16_t evalMode, const std::vector<Row>& rows,
                    std::uint16_t maxVecNo = 64) {
    ParameterBlock block = DefaultParameterBlock();
    block.general[kPwCalcMode] = calcMode;
    block.general[kPwEvalMode] = evalMode;
    block.general[kPwMaxVecNo] = maxVecNo;
    // Rows not given lie far apart from each other and from the given ones.
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        for (std::size_t w = 0; w < 5; ++w)
            block.row(r, w) = w < 2 ? static_cast<std::uint16_t>(20000 + 500 * r) : 1;
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t w = 0; w < 5; ++w)
            block.row(r, w) = rows[r][w];
    }
    return block;
}

std::vector<RowOverlap> Overlaps(const ParameterBlock& block) {
    return FindOverlaps(PrepareEvaluation(block));
}

struct PairCase {
    const char* name;
    Row a, b;
    bool overlap;
    std::int32_t depth, intensityDepth;
};

void PrintTo(const PairCase& c, std::ostream* os) {
    *os << c.name;
}

class TwoRows2d : public ::testing::TestWithParam<PairCase> {};

// Rows (X, Y, CTO, INT, ITO) in X Y INT 2D with FIRST HIT.
TEST_P(TwoRows2d, OverlapWhenCircleAndBandBothMeet) {
    const PairCase& c = GetParam();
    const std::vector<RowOverlap> found = Overlaps(Rows(kCalcXy2d, kEvalFirstHit, {c.a, c.b}));
    ASSERT_EQ(found.size(), c.overlap ? 1u : 0u);
    if (!c.overlap) return;
    EXPECT_EQ(found[0].rowA, 0);
    EXPECT_EQ(found[0].rowB, 1);
    EXPECT_EQ(found[0].depth, c.depth);
    EXPECT_EQ(found[0].intensityDepth, c.intensityDepth);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, TwoRows2d,
    ::testing::Values(
        // Centres 100 apart, radii 50 + 50: the circles touch, the touching point hits both.
        PairCase{"TouchingCircles",
                 {1000, 1000, 50, 2000, 100},
                 {1100, 1000, 50, 2000, 100},
                 true,
                 0,
                 200},
        PairCase{"CirclesOneApart",
                 {1000, 1000, 50, 2000, 100},
                 {1101, 1000, 50, 2000, 100},
                 false,
                 0,
                 0},
        // 3-4-5: centres 50 apart, radii 40 + 30 reach 20 into each other; bands 2000 +- 100
        // and 2150 +- 60 share 2090..2100.
        PairCase{"Depths", {1000, 1000, 40, 2000, 100}, {1030, 1040, 30, 2150, 60}, true, 20, 10},
        // sqrt(61^2 + 80^2) = 100.6 against radii 50 + 50: 0.6 apart, no shared point.
        PairCase{"JustApartDiagonally",
                 {1000, 1000, 50, 2000, 100},
                 {1061, 1080, 50, 2000, 100},
                 false,
                 0,
                 0},
        PairCase{
            "BandsMeet", {1000, 1000, 50, 2000, 100}, {1000, 1000, 50, 2200, 100}, true, 100, 0},
        PairCase{
            "BandsOneApart", {1000, 1000, 50, 2000, 100}, {1000, 1000, 50, 2201, 100}, false, 0, 0},
        // One circle inside the other: the depth is the sum of the radii less the distance.
        PairCase{"Contained",
                 {1000, 1000, 200, 2000, 100},
                 {1010, 1000, 20, 2000, 100},
                 true,
                 210,
                 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Overlaps, SpheresIn3d) {
    // Rows (X, Y, INT, TOL): (0, 60, 80) apart, 100: radii 50 + 50 touch; 49 + 50 do not.
    const Row a = {1000, 1000, 2000, 50, 1};
    const Row b = {1000, 1060, 2080, 50, 1};
    std::vector<RowOverlap> found = Overlaps(Rows(kCalcXy3d, kEvalBestHit, {a, b}));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].depth, 0);
    EXPECT_EQ(found[0].intensityDepth, 0);
    EXPECT_TRUE(Overlaps(Rows(kCalcSi3d, kEvalBestHit, {{1000, 1000, 2000, 49, 1}, b})).empty());
    // Same colour-plane centre, 101 apart in intensity: the projections overlap, the spheres
    // do not.
    EXPECT_TRUE(Overlaps(Rows(kCalcXy3d, kEvalBestHit, {a, {1000, 1000, 2101, 50, 1}})).empty());
}

TEST(Overlaps, OnlyTheRowsTheEvaluationModeReads) {
    // Three rows on one spot: every pair overlaps, ordered by the lower row, then the higher.
    const Row same = {1000, 1000, 50, 2000, 100};
    const std::vector<Row> rows = {same, same, same};
    const auto pairs = [](const std::vector<RowOverlap>& found) {
        std::vector<std::pair<int, int>> p;
        for (const RowOverlap& o : found)
            p.emplace_back(o.rowA, o.rowB);
        return p;
    };
    using Pairs = std::vector<std::pair<int, int>>;
    EXPECT_EQ(pairs(Overlaps(Rows(kCalcXy2d, kEvalBestHit, rows))),
              (Pairs{{0, 1}, {0, 2}, {1, 2}}));
    EXPECT_EQ(pairs(Overlaps(Rows(kCalcXy2d, kEvalFirstHit, rows, 2))), (Pairs{{0, 1}}));
    EXPECT_EQ(pairs(Overlaps(Rows(kCalcXy2d, kEvalCol2, rows, 3))), (Pairs{{0, 1}}));
    EXPECT_TRUE(Overlaps(Rows(kCalcXy2d, kEvalFirstHit, rows, 0)).empty());
    // MIN DIST does not bound rows by their colour tolerance; the threshold modes have none.
    for (std::uint16_t mode : {kEvalMinDist, kEvalThdRedGreen, kEvalThdGreenBlue})
        EXPECT_TRUE(Overlaps(Rows(kCalcXy2d, mode, rows)).empty()) << "mode " << mode;
    const auto marked = OverlappingRows(Overlaps(Rows(kCalcXy2d, kEvalFirstHit, rows, 2)));
    EXPECT_TRUE(marked[0] && marked[1]);
    EXPECT_FALSE(marked[2]);
}

// Every point of the outline lies on or inside both discs, and the outline reaches the far
// edge of each disc inside the other.
TEST(SharedDiscOutline, LiesInsideBothDiscs) {
    struct Discs {
        PlanePoint a;
        double ra;
        PlanePoint b;
        double rb;
    };
    const Discs cases[] = {{{0, 0}, 50, {60, 0}, 40},
                           {{10, 20}, 30, {30, 50}, 25},
                           {{0, 0}, 100, {10, 0}, 20},  // b inside a: all of b
                           {{5, 5}, 10, {5, 5}, 10}};   // one disc twice
    for (const Discs& c : cases) {
        const std::vector<PlanePoint> outline = SharedDiscOutline(c.a, c.ra, c.b, c.rb, 16);
        ASSERT_GE(outline.size(), 16u);
        double farthestFromA = 0;
        for (const PlanePoint& p : outline) {
            const double da = std::hypot(p.x - c.a.x, p.y - c.a.y);
            const double db = std::hypot(p.x - c.b.x, p.y - c.b.y);
            EXPECT_LE(da, c.ra + 1e-9);
            EXPECT_LE(db, c.rb + 1e-9);
            farthestFromA = std::max(farthestFromA, da);
        }
        // The shared region reaches as far from a's centre as b's disc allows within a.
        const double reach = std::min(c.ra, std::hypot(c.b.x - c.a.x, c.b.y - c.a.y) + c.rb);
        EXPECT_NEAR(farthestFromA, reach, 1e-9);
    }
    EXPECT_TRUE(SharedDiscOutline({0, 0}, 50, {101, 0}, 50, 16).empty());
}

}  // namespace
