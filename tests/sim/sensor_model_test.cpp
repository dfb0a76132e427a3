// Coordinates and classification of the sensor model, with expected values worked out by hand.

#include <gtest/gtest.h>

#include <string>

#include "SensorModel.h"
#include "SensorParams.h"

namespace {

using Coords = std::array<std::uint16_t, 3>;

TEST(SensorCoordinates, XyIntAndSiMFromCalibratedRgb) {
    // X = 4096*1000/4000, Y = 4096*2000/4000, INT = 4000/3.
    EXPECT_EQ(XyIntCoordinates({1000, 2000, 1000}), (Coords{1024, 2048, 1333}));
    EXPECT_EQ(XyIntCoordinates({0, 0, 0}), (Coords{0, 0, 0}));
    // Pure red: s = 5000*8190/4095, i = 2500*12285/8190, M = 1200*4095/12285.
    EXPECT_EQ(SiMCoordinates({4095, 0, 0}), (Coords{10000, 3750, 400}));
    EXPECT_EQ(SiMCoordinates({4095, 4095, 4095}), (Coords{5000, 2500, 1200}));
    EXPECT_EQ(SiMCoordinates({0, 0, 4095}), (Coords{5000, 0, 400}));
}

// Two rows in X/Y/INT 2D: row 0 at (1000, 1000), CTO 250, INT 2000 +- 200, group 5;
// row 1 at (1300, 1000), CTO 100, INT 2000 +- 200, group 7. INTLIM 500.
ParameterSet TwoRows(std::uint16_t evaluationMode, std::uint16_t calculationMode = 0) {
    ParameterSet set = FactoryParameterSet();
    set.general[kPwEvalMode] = evaluationMode;
    set.general[kPwCalcMode] = calculationMode;
    set.general[kPwMaxVecNo] = 2;
    set.general[kPwIntlim] = 500;
    const std::uint16_t rows[2][7] = {{1000, 1000, 250, 2000, 200, 5, 10},
                                      {1300, 1000, 100, 2000, 200, 7, 10}};
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t w = 0; w < 7; ++w)
            set.teach[8 * r + w] = rows[r][w];
    return set;
}

struct ClassCase {
    const char* name;
    std::uint16_t mode;
    Coords coords;
    std::uint16_t color;
    std::uint16_t group;
    std::int16_t deltaC;
};

void PrintTo(const ClassCase& c, std::ostream* os) {
    *os << c.name;
}

class Classification2d : public ::testing::TestWithParam<ClassCase> {};

TEST_P(Classification2d, MatchesTheHandWorkedResult) {
    const ClassCase c = GetParam();
    const Classification result = Classify(TwoRows(c.mode), c.coords, c.coords[2], {});
    EXPECT_EQ(result.color, c.color);
    EXPECT_EQ(result.group, c.group);
    EXPECT_EQ(result.deltaC, c.deltaC);
}

// Distances: (1030,1040) is 50 from row 0 and 273 from row 1; (1140,1300) is 331 from row 0
// and 340 from row 1; (1250,1000) is 250 from row 0 and 50 from row 1 (inside both).
INSTANTIATE_TEST_SUITE_P(
    Modes, Classification2d,
    ::testing::Values(
        ClassCase{"FirstHitInsideRow0", kEvalFirstHit, {1030, 1040, 2050}, 0, 5, 50},
        ClassCase{"FirstHitBetweenRowsGivesDistanceToLastRow",
                  kEvalFirstHit,
                  {1140, 1300, 2000},
                  255,
                  255,
                  340},
        ClassCase{"FirstHitTakesTheFirstOfTwoHits", kEvalFirstHit, {1250, 1000, 2000}, 0, 5, 250},
        ClassCase{"FirstHitIntensityOutsideBand", kEvalFirstHit, {1030, 1040, 2300}, 255, 255, 273},
        ClassCase{"FirstHitBelowIntlim", kEvalFirstHit, {1030, 1040, 499}, 255, 255, -1},
        ClassCase{"BestHitInsideRow0", kEvalBestHit, {1030, 1040, 2050}, 0, 5, 50},
        ClassCase{"BestHitBetweenRows", kEvalBestHit, {1140, 1300, 2000}, 255, 255, -1},
        ClassCase{"BestHitTakesTheNearerOfTwoHits", kEvalBestHit, {1250, 1000, 2000}, 1, 7, 50},
        ClassCase{"BestHitBelowIntlim", kEvalBestHit, {1030, 1040, 100}, 255, 255, -1},
        ClassCase{"MinDistInsideRow0", kEvalMinDist, {1030, 1040, 2050}, 0, 5, 50},
        ClassCase{
            "MinDistBetweenRowsTakesTheNearestCentre", kEvalMinDist, {1140, 1300, 2000}, 0, 5, 331},
        ClassCase{"MinDistNeedsTheIntensityBand", kEvalMinDist, {1030, 1040, 2201}, 255, 255, -1},
        ClassCase{"MinDistBelowIntlim", kEvalMinDist, {1030, 1040, 0}, 255, 255, -1},
        // COL2 reports the outputs as COL bits: row 0 -> OUT0 (1), row 1 -> OUT1 (2).
        ClassCase{"Col2InsideRow0", kEvalCol2, {1030, 1040, 2050}, 1, 255, 50},
        ClassCase{"Col2BetweenRows", kEvalCol2, {1140, 1300, 2000}, 0, 255, -1},
        ClassCase{"Col2InsideBoth", kEvalCol2, {1250, 1000, 2000}, 3, 255, 250},
        ClassCase{"Col2BelowIntlim", kEvalCol2, {1250, 1000, 400}, 255, 255, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Classification3d, TolIsTheRadiusOfASphere) {
    // 3D rows: (X, Y, INT, TOL): row 0 (1000, 1000, 2000, 100), row 1 (1300, 1000, 2000, 100).
    ParameterSet set = TwoRows(kEvalBestHit, 2);
    set.teach[3] = 100;
    set.teach[2] = 2000;
    set.teach[8 + 2] = 2000;
    set.teach[8 + 3] = 100;
    // 3-4-... : (1060, 1000, 2080) is sqrt(60^2 + 80^2) = 100 from row 0: a hit.
    EXPECT_EQ(Classify(set, {1060, 1000, 2080}, 2080, {}).color, 0);
    EXPECT_EQ(Classify(set, {1060, 1000, 2080}, 2080, {}).deltaC, 100);
    // 150 above row 0 in intensity: outside every sphere.
    EXPECT_EQ(Classify(set, {1000, 1000, 2150}, 2150, {}).deltaC, -1);
    set.general[kPwEvalMode] = kEvalMinDist;  // nearest centre, tolerance not used
    const Classification nearest = Classify(set, {1000, 1000, 2150}, 2150, {});
    EXPECT_EQ(nearest.color, 0);
    EXPECT_EQ(nearest.deltaC, 150);
    set.general[kPwEvalMode] = kEvalFirstHit;  // no hit: distance to the last row
    EXPECT_EQ(Classify(set, {1000, 1000, 2150}, 2150, {}).deltaC, 335);  // sqrt(300^2+150^2)
}

TEST(ClassificationThd, ThresholdsOfRows0And1DriveTheTwoOutputs) {
    ParameterSet set = FactoryParameterSet();
    set.teach[0] = 1500;  // row 0 threshold (OUT0)
    set.teach[8] = 2500;  // row 1 threshold (OUT1)
    const Coords rgb = {1000, 3000, 2600};
    const std::pair<std::uint16_t, std::uint16_t> cases[] = {
        {kEvalThdRedGreen, 2},   // R 1000 <= 1500, G 3000 > 2500
        {kEvalThdRedBlue, 2},    // R 1000 <= 1500, B 2600 > 2500
        {kEvalThdGreenBlue, 3},  // G 3000 > 1500, B 2600 > 2500
    };
    for (const auto& [mode, color] : cases) {
        set.general[kPwEvalMode] = mode;
        const Classification c = Classify(set, {0, 0, 0}, 2000, rgb);
        EXPECT_EQ(c.color, color) << "mode " << mode;
        EXPECT_EQ(c.deltaC, -1);
    }
}

TEST(Classification, MaxVecNoZeroDetectsNothing) {
    ParameterSet set = TwoRows(kEvalFirstHit);
    set.general[kPwMaxVecNo] = 0;
    const Classification c = Classify(set, {1000, 1000, 2000}, 2000, {});
    EXPECT_EQ(c.color, 255);
    EXPECT_EQ(c.deltaC, -1);
}

// Stepping from one IN0 rise to the next always moves on by one period, also for periods that
// binary fractions cannot hold exactly (at an edge the division may round down).
TEST(SensorIn0, StepsFromEdgeToEdge) {
    for (double periodMs : {4.0, 0.5, 4.62962962962963, 30.0}) {
        SensorModel model;
        model.SetIn0Period(periodMs, 12.345);
        double edge = model.NextIn0Rise(12.345);
        for (int i = 0; i < 5000; ++i) {
            const double next = model.NextIn0Rise(edge);
            ASSERT_NEAR(next - edge, periodMs / 1000.0, 1e-9) << periodMs << " ms, step " << i;
            edge = next;
        }
    }
}

TEST(SensorScene, ParsesPatchesAndRejectsNonsense) {
    Scene scene;
    std::string error;
    ASSERT_TRUE(ParseScene("ff0000:200,0x00ff00:150 gap=20 noise=0", scene, error));
    ASSERT_EQ(scene.patches.size(), 2u);
    EXPECT_EQ(scene.patches[1].rgb, 0x00FF00u);
    EXPECT_EQ(scene.patches[1].dwellMs, 150);
    EXPECT_EQ(scene.gapMs, 20);
    EXPECT_FALSE(scene.exact);
    ASSERT_TRUE(ParseScene("exact 10,20,4095", scene, error));
    EXPECT_EQ(scene.exactRaw, (Coords{10, 20, 4095}));
    for (const char* bad : {"exact 1,2", "exact 1,2,4096", "zz0000", "ff0000:-3", "noise=x",
                            "ff0000 00ff00", "1234567"})
        EXPECT_FALSE(ParseScene(bad, scene, error)) << bad;
    EXPECT_EQ(scene.exactRaw, (Coords{10, 20, 4095}));  // a refused line changes nothing
}

// The first data frame after the start: its minima and maxima look back over 32 cycles to
// before the start, where the scene's noise is read at negative times. Each minimum stays at or
// below its value and each maximum at or above.
TEST(SensorFrame, FirstFrameLooksBackBeforeTheStart) {
    SensorModel model;
    std::string error;
    ASSERT_TRUE(ParseScene("808080:1000 noise=20", model.scene, error));
    const std::array<ParameterSet, kParameterSets> sets = {FactoryParameterSet(),
                                                           FactoryParameterSet()};
    const DataFrame frame = model.Frame(sets, 0.001);
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_LE(frame.words[kDwMinMax0 + ch], frame.words[kDwRed + ch]) << ch;
        EXPECT_GE(frame.words[kDwMinMax0 + 3 + ch], frame.words[kDwRed + ch]) << ch;
    }
}

}  // namespace
