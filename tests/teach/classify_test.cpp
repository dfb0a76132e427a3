// The classification against the teach table, mode by mode as the parameter help texts define
// them, and the check of a row against the frames it is taught from. Every expected value is
// worked out by hand in the comments.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TeachClassify.h"
#include "TeachEvaluate.h"

namespace {

using Coords = std::array<std::uint16_t, 3>;

// X Y INT 2D, INTLIM 100, MAX VEC NO 3:
//   row 0 (1000, 1000) CTO 100, INT 2000 +- 100, group 1
//   row 1 (1150, 1000) CTO 100, INT 2000 +- 100, group 2
//   row 2 (2000, 2000) CTO  50, INT  500 +-  50, group 0
// Row 3 would hit everything, but lies beyond MAX VEC NO.
ParameterBlock ThreeRows(std::uint16_t evalMode, std::uint16_t maxVecNo = 3) {
    ParameterBlock block = DefaultParameterBlock();
    block.general[kPwEvalMode] = evalMode;
    block.general[kPwCalcMode] = kCalcXy2d;
    block.general[kPwIntlim] = 100;
    block.general[kPwMaxVecNo] = maxVecNo;
    const std::uint16_t rows[4][6] = {{1000, 1000, 100, 2000, 100, 1},
                                      {1150, 1000, 100, 2000, 100, 2},
                                      {2000, 2000, 50, 500, 50, 0},
                                      {1000, 1000, 5000, 2000, 5000, 9}};
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t w = 0; w < 5; ++w)
            block.row(r, w) = rows[r][w];
        block.row(r, kRwGroup) = rows[r][5];
    }
    return block;
}

Measurement At(Coords c) {
    Measurement m;
    m.coords = c;
    m.intensity = c[2];
    return m;
}

struct ModeCase {
    const char* name;
    Coords at;
    Classification firstHit, bestHit, minDist, col2;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr Classification kNone{255, 255, -1};

class ClassifyByMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ClassifyByMode, AsTheHelpTextsDefine) {
    const ModeCase& c = GetParam();
    const std::pair<std::uint16_t, Classification> modes[] = {{kEvalFirstHit, c.firstHit},
                                                              {kEvalBestHit, c.bestHit},
                                                              {kEvalMinDist, c.minDist},
                                                              {kEvalCol2, c.col2}};
    for (const auto& [mode, expected] : modes) {
        const Classification got = Classify(PrepareEvaluation(ThreeRows(mode)), At(c.at));
        EXPECT_EQ(got.color, expected.color) << "mode " << mode;
        EXPECT_EQ(got.group, expected.group) << "mode " << mode;
        EXPECT_EQ(got.deltaC, expected.deltaC) << "mode " << mode;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Measurements, ClassifyByMode,
    ::testing::Values(
        // 60-80-100 from row 0: on its circle, which belongs to it; row 1 is sqrt(90^2 + 80^2)
        // = 120.4 away. COL2 shows row 0 as bit 0 and has no group.
        ModeCase{"OnTheEdgeOfRow0",
                 {1060, 1080, 2000},
                 {0, 1, 100},
                 {0, 1, 100},
                 {0, 1, 100},
                 {1, 255, 100}},
        // One further: sqrt(61^2 + 80^2) = 100.6, outside row 0 (delta C rounds to 101). FIRST
        // HIT gives the distance to the last evaluated row, row 2: sqrt(939^2 + 920^2) =
        // 1314.6; MIN DIST takes the nearest centre whose band holds the intensity.
        ModeCase{"JustOutsideRow0",
                 {1061, 1080, 2000},
                 {255, 255, 1315},
                 kNone,
                 {0, 1, 101},
                 {0, 255, -1}},
        // 75 from both centres: the lower row wins the tie; COL2 sets both bits and reports
        // the lower row's distance.
        ModeCase{"TieBetweenRows0And1",
                 {1075, 1000, 2050},
                 {0, 1, 75},
                 {0, 1, 75},
                 {0, 1, 75},
                 {3, 255, 75}},
        // 100 from row 0 (its edge), 50 from row 1: FIRST HIT takes row 0, the others row 1.
        ModeCase{"InsideBothNearerRow1",
                 {1100, 1000, 2050},
                 {0, 1, 100},
                 {1, 2, 50},
                 {1, 2, 50},
                 {3, 255, 100}},
        // The intensity 101 above both bands: no hit, and MIN DIST has no candidate either.
        // FIRST HIT: sqrt(900^2 + 1000^2) = 1345.4 to row 2.
        ModeCase{"IntensityOutsideTheBands",
                 {1100, 1000, 2101},
                 {255, 255, 1345},
                 kNone,
                 kNone,
                 {0, 255, -1}},
        ModeCase{"BelowIntlim", {1100, 1000, 99}, kNone, kNone, kNone, kNone},
        // Row 2 (30 away, intensity 20 off): COL2 evaluates rows 0 and 1 only.
        ModeCase{
            "InsideRow2", {2000, 2030, 520}, {2, 0, 30}, {2, 0, 30}, {2, 0, 30}, {0, 255, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Classify, RowsFromMaxVecNoOnAreNotEvaluated) {
    // Inside row 2 only; with MAX VEC NO 2 FIRST HIT reports the distance to row 1:
    // sqrt(850^2 + 1030^2) = 1335.4. Row 3, which holds everything, is never evaluated.
    const Measurement m = At({2000, 2030, 520});
    EXPECT_EQ(Classify(PrepareEvaluation(ThreeRows(kEvalFirstHit, 2)), m),
              (Classification{255, 255, 1335}));
    EXPECT_EQ(Classify(PrepareEvaluation(ThreeRows(kEvalBestHit, 2)), m), kNone);
    EXPECT_EQ(Classify(PrepareEvaluation(ThreeRows(kEvalFirstHit, 0)), m), kNone);
    // MAX VEC NO above 64 evaluates the 64 rows there are.
    EXPECT_EQ(Classify(PrepareEvaluation(ThreeRows(kEvalBestHit, 65535)), At({1, 1, 2000})),
              (Classification{3, 9, 1413}));  // sqrt(999^2 + 999^2) = 1412.8
}

TEST(Classify, ThreeDimensionalModesUseTheToleranceSphere) {
    // s i M 3D: cells (s, i, M, TOL). Row 0 (1000, 1000, 2000) TOL 100, row 1 (1150, 1000,
    // 2000) TOL 100; cell 5 is not read.
    ParameterBlock block = ThreeRows(kEvalBestHit, 2);
    block.general[kPwCalcMode] = kCalcSi3d;
    block.general[kPwIntlim] = 0;
    for (std::size_t r = 0; r < 2; ++r) {
        block.row(r, 2) = 2000;
        block.row(r, 3) = 100;
        block.row(r, 4) = 0;
    }
    const EvaluationTable t = PrepareEvaluation(block);
    // (0, 60, 80) from row 0: on the sphere; 180.3 from row 1.
    EXPECT_EQ(Classify(t, At({1000, 1060, 2080})), (Classification{0, 1, 100}));
    // (0, 61, 80): 100.6, outside every sphere; MIN DIST takes the nearest centre whatever
    // the tolerance.
    EXPECT_EQ(Classify(t, At({1000, 1061, 2080})), kNone);
    block.general[kPwEvalMode] = kEvalMinDist;
    EXPECT_EQ(Classify(PrepareEvaluation(block), At({1000, 1061, 2080})),
              (Classification{0, 1, 101}));
}

TEST(Classify, ThresholdModesCompareTheColourChannels) {
    ParameterBlock block = ThreeRows(kEvalThdRedGreen);
    block.general[kPwIntlim] = 0;
    block.row(0, 0) = 1500;  // OUT0
    block.row(1, 0) = 2500;  // OUT1
    Measurement m = At({0, 0, 0});
    const std::pair<std::uint16_t, std::uint16_t> cases[] = {
        {kEvalThdRedGreen, 2},   // RED 1500 not above 1500, GREEN 3000 above 2500
        {kEvalThdRedBlue, 0},    // RED 1500, BLUE 2500: neither above
        {kEvalThdGreenBlue, 1},  // GREEN 3000 above 1500, BLUE 2500 not above 2500
    };
    m.rgb = {1500, 3000, 2500};
    for (const auto& [mode, color] : cases) {
        block.general[kPwEvalMode] = mode;
        EXPECT_EQ(Classify(PrepareEvaluation(block), m), (Classification{color, 255, -1}))
            << "mode " << mode;
    }
}

// The frames of the mean-value teach example: (100, 200, 500) and (130, 200, 520), mean
// (115, 200, 510): 15 from the mean in the colour plane, 10 in intensity, sqrt(15^2 + 10^2) =
// 18.03 in 3D.
TEST(CheckSpread, CountsTheFramesOutsideAndTheTolerancesThatHoldThemAll) {
    const std::vector<Measurement> frames = {At({100, 200, 500}), At({130, 200, 520})};
    const std::array<std::uint16_t, 5> narrow2d = {115, 200, 14, 510, 10};
    const std::array<std::uint16_t, 5> exact2d = {115, 200, 15, 510, 10};
    const std::array<std::uint16_t, 5> narrow3d = {115, 200, 510, 18, 1};

    SpreadCheck c = CheckSpread(RowFromCells(narrow2d, 0, kCalcXy2d), frames, kEvalBestHit, 0);
    EXPECT_EQ(c.outside, 2);
    EXPECT_EQ(c.colourTol, 15u);
    EXPECT_EQ(c.intensityTol, 10u);
    EXPECT_TRUE(c.colourTolUsed && c.intensityTolUsed);
    EXPECT_EQ(CheckSpread(RowFromCells(exact2d, 0, kCalcSi2d), frames, kEvalFirstHit, 1).outside,
              0);
    // MIN DIST reads only the band: the colour tolerance 14 does not matter.
    c = CheckSpread(RowFromCells(narrow2d, 0, kCalcXy2d), frames, kEvalMinDist, 0);
    EXPECT_EQ(c.outside, 0);
    EXPECT_FALSE(c.colourTolUsed);

    c = CheckSpread(RowFromCells(narrow3d, 0, kCalcXy3d), frames, kEvalCol2, kCalcXy3d);
    EXPECT_EQ(c.outside, 2);
    EXPECT_EQ(c.colourTol, 19u);
    EXPECT_FALSE(c.intensityTolUsed);
    EXPECT_EQ(
        CheckSpread(RowFromCells(narrow3d, 0, kCalcXy3d), frames, kEvalMinDist, kCalcXy3d).outside,
        0);
}

// The index a replay builds only skips rows that cannot hold a measurement: with and without
// it every mode gives the same answer, also on the edges of regions, at the ends of the value
// range and with rows that reach past them.
TEST(Classify, AnIndexChangesNoAnswer) {
    std::uint32_t seed = 99;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::uint16_t>((seed >> 8) % range);
    };
    for (std::uint16_t maxVecNo : {0, 5, 64}) {
        ParameterBlock block = DefaultParameterBlock();
        block.general[kPwMaxVecNo] = maxVecNo;
        for (std::size_t r = 0; r < kTeachRows; ++r) {
            const bool atTheEnd = r % 7 == 0;
            block.row(r, 0) = atTheEnd ? 65535 : static_cast<std::uint16_t>(1000 + next(3000));
            block.row(r, 1) = atTheEnd ? 0 : static_cast<std::uint16_t>(1000 + next(3000));
            block.row(r, 2) = next(r % 5 == 0 ? 20000 : 400);
            block.row(r, 3) = static_cast<std::uint16_t>(1000 + next(3000));
            block.row(r, 4) = next(600);
            block.row(r, kRwGroup) = static_cast<std::uint16_t>(r);
        }
        for (std::uint16_t calc = 0; calc < 4; ++calc) {
            for (std::uint16_t eval :
                 {kEvalFirstHit, kEvalBestHit, kEvalMinDist, kEvalCol2, kEvalThdRedBlue}) {
                block.general[kPwCalcMode] = calc;
                block.general[kPwEvalMode] = eval;
                const EvaluationTable plain = PrepareEvaluation(block);
                EvaluationTable indexed = plain;
                IndexEvaluation(indexed);
                for (int i = 0; i < 3000; ++i) {
                    Measurement m;
                    const EvaluatedRow& near = plain.rows[next(kTeachRows)];
                    if (i % 2 == 0) {
                        // On or just beside the edge of a row's region.
                        const int reach = near.tol + next(3) - 1;
                        m.coords = {
                            static_cast<std::uint16_t>(std::clamp(near.c1 + reach, 0, 65535)),
                            static_cast<std::uint16_t>(near.c2),
                            near.ci > 0 ? static_cast<std::uint16_t>(near.ci) : std::uint16_t{0}};
                    } else {
                        m.coords = {next(65536), next(5000), next(5000)};
                    }
                    m.intensity = m.coords[2];
                    m.rgb = {next(4096), next(4096), next(4096)};
                    ASSERT_EQ(Classify(indexed, m), Classify(plain, m))
                        << "MAX VEC NO " << maxVecNo << ", calc " << calc << ", eval " << eval
                        << ", at " << m.coords[0] << " " << m.coords[1] << " " << m.coords[2];
                }
            }
        }
    }
}

// Delta C is the root rounded to the nearest integer: 2 -> 1.414 -> 1, 3 -> 1.732 -> 2,
// 6 -> 2.449 -> 2, 7 -> 2.646 -> 3, 12 -> 3.464 -> 3, 13 -> 3.606 -> 4; 32767^2 + 32767
// (1073709056) lies just below 32767.5, one more just above, and both give the top 32767, as does
// the farthest 3D distance 3 * 65535^2 (113511.9). The comparison on the square agrees with it and
// with no neighbour.
TEST(DeltaC, RootRoundedAndComparedOnTheSquare) {
    const std::pair<std::int64_t, std::int16_t> cases[] = {{-1, -1},
                                                           {0, 0},
                                                           {1, 1},
                                                           {2, 1},
                                                           {3, 2},
                                                           {6, 2},
                                                           {7, 3},
                                                           {12, 3},
                                                           {13, 4},
                                                           {1073709056, 32767},
                                                           {1073709057, 32767},
                                                           {12884508675LL, 32767}};
    for (const auto& [d2, deltaC] : cases) {
        EXPECT_EQ(DeltaCOf(d2), deltaC) << d2;
        EXPECT_TRUE(DeltaCIs(d2, deltaC)) << d2;
        EXPECT_FALSE(DeltaCIs(d2, static_cast<std::int16_t>(deltaC - 1))) << d2;
        if (deltaC < 32767) {
            EXPECT_FALSE(DeltaCIs(d2, static_cast<std::int16_t>(deltaC + 1))) << d2;
        }
    }
    EXPECT_FALSE(DeltaCIs(-1, 0));
    EXPECT_FALSE(DeltaCIs(0, -1));
}

TEST(CeilSqrt, SmallestRootNotBelow) {
    const std::pair<std::uint64_t, std::uint32_t> cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {4, 2}, {5, 3}, {324, 18}, {325, 19}, {4294836225ULL, 65535}};
    for (const auto& [value, root] : cases)
        EXPECT_EQ(CeilSqrt(value), root) << value;
}

}  // namespace
