// Statistics per teach row against hand-calculated clouds: mean, spread and covariance
// ellipse, the margin and capability of a row whose mean sits at a known distance from its
// boundary, the control limits from a baseline, each run rule firing on a made-up series and
// not one point earlier, and the dead band of the alarms. The arithmetic is in the comments.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "StatsAlarms.h"
#include "StatsFile.h"
#include "StatsMath.h"
#include "StatsRecord.h"

namespace {

constexpr double kEps = 1e-3;

using Point = std::array<std::uint16_t, 3>;

// One row in the 2D modes: (1000, 1000) CTO 40, INT 2000 +- 100; a second one at (3000, 3000)
// CTO 50 with the same band, far from the first.
EvaluationTable Table(std::uint16_t evalMode, std::uint16_t calcMode) {
    ParameterBlock block = DefaultParameterBlock();
    block.general[kPwEvalMode] = evalMode;
    block.general[kPwCalcMode] = calcMode;
    block.general[kPwMaxVecNo] = 2;
    const bool threeD = IsThreeDimensional(calcMode);
    // 3D cells: X, Y, INT, TOL, (1); 2D cells: X, Y, CTO, INT, ITO.
    const std::uint16_t rows[2][5] = {{1000, 1000, static_cast<std::uint16_t>(threeD ? 2000 : 40),
                                       static_cast<std::uint16_t>(threeD ? 50 : 2000),
                                       static_cast<std::uint16_t>(threeD ? 1 : 100)},
                                      {3000, 3000, static_cast<std::uint16_t>(threeD ? 2000 : 50),
                                       static_cast<std::uint16_t>(threeD ? 50 : 2000),
                                       static_cast<std::uint16_t>(threeD ? 1 : 100)}};
    for (std::size_t r = 0; r < 2; ++r) {
        for (std::size_t w = 0; w < 5; ++w)
            block.row(r, w) = rows[r][w];
    }
    return PrepareEvaluation(block);
}

RowSummary SummaryOf(const std::vector<Point>& cloud, std::uint16_t evalMode = kEvalFirstHit,
                     std::uint16_t calcMode = kCalcXy2d) {
    StatsSession s = StartStats(Table(evalMode, calcMode), StatsConfig{});
    for (const Point& p : cloud)
        AddStatsFrame(s, p, 0);
    return SummariseRow(s, 0);
}

// Clouds around (1000, 1000) in the colour plane; the sums of squares and products of the
// deviations, over n - 1, give the covariance matrix [[a, b], [b, c]]; its eigenvalues are
// (a + c) / 2 +- sqrt(((a - c) / 2)^2 + b^2) and the major axis lies at atan2(2b, a - c) / 2.
struct CloudCase {
    const char* name;
    std::vector<Point> cloud;
    double meanX, meanY, meanI, sdX, sdY, sdI, major, minor, angle;
};

TEST(StatsCloud, MeanSpreadAndEllipseOfKnownClouds) {
    const CloudCase cases[] = {
        // Deviations (-6,-6) (6,6) (-4,4) (4,-4): Sxx = Syy = 104, Sxy = 40, over 3: a = c =
        // 34.667, b = 13.333; eigenvalues 48 and 21.333 (axes 6.928, 4.619), angle 45.
        // INT 2000 2002 1998 2000: S = 8, variance 2.667, sd 1.633.
        {"tilted",
         {{994, 994, 2000}, {1006, 1006, 2002}, {996, 1004, 1998}, {1004, 996, 2000}},
         1000,
         1000,
         2000,
         5.888,
         5.888,
         1.633,
         6.928,
         4.619,
         45.0},
        // Deviations (4,2) (-4,-2) (0,0): over 2: a = 16, c = 4, b = 8; eigenvalues 20 and 0
        // (a line along (2, 1)), angle atan(1/2) = 26.565.
        {"line rising",
         {{1004, 1002, 2000}, {996, 998, 2000}, {1000, 1000, 2000}},
         1000,
         1000,
         2000,
         4.0,
         2.0,
         0.0,
         4.472,
         0.0,
         26.565},
        // The same line falling: b = -8, angle -26.565.
        {"line falling",
         {{1004, 998, 2000}, {996, 1002, 2000}, {1000, 1000, 2000}},
         1000,
         1000,
         2000,
         4.0,
         2.0,
         0.0,
         4.472,
         0.0,
         -26.565},
        // Deviations only in Y, (0,-3) (0,3): a = 0, c = 18, b = 0: the major axis is the
        // second axis, angle 90 (not -90).
        {"upright",
         {{1000, 997, 1990}, {1000, 1003, 2010}},
         1000,
         1000,
         2000,
         0.0,
         4.243,
         14.142,
         4.243,
         0.0,
         90.0},
    };
    for (const CloudCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RowSummary s = SummaryOf(c.cloud);
        EXPECT_EQ(s.frames, c.cloud.size());
        EXPECT_NEAR(s.mean[0], c.meanX, kEps);
        EXPECT_NEAR(s.mean[1], c.meanY, kEps);
        EXPECT_NEAR(s.mean[2], c.meanI, kEps);
        EXPECT_NEAR(s.sd[0], c.sdX, kEps);
        EXPECT_NEAR(s.sd[1], c.sdY, kEps);
        EXPECT_NEAR(s.sd[2], c.sdI, kEps);
        EXPECT_NEAR(s.ellipse.major, c.major, kEps);
        EXPECT_NEAR(s.ellipse.minor, c.minor, kEps);
        EXPECT_NEAR(s.ellipse.angle, c.angle, kEps);
    }
}

TEST(StatsCloud, LargeValuesKeepTheirSmallSpread) {
    // 10000 frames alternating 60000 and 60002 in X: mean 60001, each deviation 1, S = 10000,
    // variance 10000 / 9999, sd 1.00005. A sum-of-squares formula loses this in rounding.
    StatsSession s = StartStats(Table(kEvalFirstHit, kCalcXy2d), StatsConfig{});
    for (int i = 0; i < 10000; ++i)
        AddStatsFrame(s, {static_cast<std::uint16_t>(i % 2 ? 60002 : 60000), 1000, 2000}, 0);
    const RowSummary r = SummariseRow(s, 0);
    EXPECT_NEAR(r.mean[0], 60001.0, 1e-6);
    EXPECT_NEAR(r.sd[0], std::sqrt(10000.0 / 9999.0), 1e-6);
}

TEST(StatsCloud, FramesGoToTheRowsTheirColourNames) {
    StatsSession s = StartStats(Table(kEvalFirstHit, kCalcXy2d), StatsConfig{});
    AddStatsFrame(s, {1000, 1000, 2000}, 0);
    AddStatsFrame(s, {3000, 3000, 2000}, 1);
    AddStatsFrame(s, {3002, 3000, 2000}, 1);
    AddStatsFrame(s, {5000, 5000, 2000}, kNoColour);
    AddStatsFrame(s, {5000, 5000, 2000}, 2);  // a row past MAX VEC NO is no row
    EXPECT_EQ(s.frames, 5u);
    EXPECT_EQ(s.unclassified, 2u);
    EXPECT_EQ(SummariseRow(s, 0).frames, 1u);
    EXPECT_EQ(SummariseRow(s, 1).frames, 2u);
    EXPECT_NEAR(SummariseRow(s, 1).mean[0], 3001.0, kEps);

    // COL2: bit 0 is row 0, bit 1 row 1; COL 3 counts in both, 0 in none.
    StatsSession col2 = StartStats(Table(kEvalCol2, kCalcXy2d), StatsConfig{});
    AddStatsFrame(col2, {1000, 1000, 2000}, 1);
    AddStatsFrame(col2, {1000, 1000, 2000}, 3);
    AddStatsFrame(col2, {1000, 1000, 2000}, 2);
    AddStatsFrame(col2, {1000, 1000, 2000}, 0);
    EXPECT_EQ(SummariseRow(col2, 0).frames, 2u);
    EXPECT_EQ(SummariseRow(col2, 1).frames, 2u);
    EXPECT_EQ(col2.unclassified, 1u);

    // The threshold modes have no rows.
    EXPECT_TRUE(StartStats(Table(kEvalThdRedBlue, kCalcXy2d), StatsConfig{}).rows.empty());
}

// Row 0 of Table(): circle (1000, 1000) radius 40, band 2000 +- 100 (2D); sphere
// (1000, 1000, 2000) radius 50 (3D).
struct CapabilityCase {
    const char* name;
    std::uint16_t evalMode, calcMode;
    std::vector<Point> cloud;
    double margin, intensityMargin, capX, capY, capI, capRegion, capability;
};

TEST(StatsCapability, MarginAndCapabilityOfAMeanAtAKnownDistance) {
    const double nan = std::nan("");
    const CapabilityCase cases[] = {
        // Mean (1024, 1000, 2050): 24 from the centre, margin 40 - 24 = 16; band margin
        // 100 - 50 = 50. X deviations +-4: variance 64 / 3, sd 4.6188; Y and INT +-2: sd 2.3094.
        // Towards the boundary is along X: 16 / (3 * 4.6188) = 1.1547 for the circle and X;
        // Y: 40 / 6.9282 = 5.7735; INT: 50 / 6.9282 = 7.2169. The alarm watches the lower, 1.1547.
        {"mean off centre along X",
         kEvalFirstHit,
         kCalcXy2d,
         {{1020, 998, 2048}, {1028, 1002, 2052}, {1020, 1002, 2052}, {1028, 998, 2048}},
         16,
         50,
         1.1547,
         5.7735,
         7.2169,
         1.1547,
         1.1547},
        // Mean (1012, 1016): 20 from the centre along (0.6, 0.8), margin 20. X deviations +-4,
        // Y +-2, no covariance: a = 32/3, c = 8/3; along the direction 0.36 a + 0.64 c = 5.5467,
        // sd 2.3551, capability 20 / 7.0654 = 2.8307. X: (40 - 12) / (3 * 3.266) = 2.8577;
        // Y: (40 - 16) / (3 * 1.633) = 4.8990. INT all 2000 (sd 0): margin 100, infinite.
        {"mean off centre obliquely",
         kEvalFirstHit,
         kCalcXy2d,
         {{1016, 1016, 2000}, {1008, 1016, 2000}, {1012, 1018, 2000}, {1012, 1014, 2000}},
         20,
         100,
         2.8577,
         4.8990,
         INFINITY,
         2.8307,
         2.8307},
        // Mean on the centre: the widest spread counts, sd sqrt(32 / 3) = 3.266:
        // 40 / 9.798 = 4.0825.
        {"mean on the centre",
         kEvalBestHit,
         kCalcSi2d,
         {{1004, 1000, 2000}, {996, 1000, 2000}, {1000, 1002, 2000}, {1000, 998, 2000}},
         40,
         100,
         4.0825,
         8.1650,
         INFINITY,
         4.0825,
         4.0825},
        // Mean outside the circle: (1045, 1000) is 5 beyond it. X +-2 (variance 16 / 3, sd
        // 2.3094): -5 / 6.9282 = -0.7217; Y +-1 (sd 1.1547): 40 / 3.4641 = 11.5470.
        {"mean outside",
         kEvalFirstHit,
         kCalcXy2d,
         {{1043, 999, 2000}, {1047, 1001, 2000}, {1043, 1001, 2000}, {1047, 999, 2000}},
         -5,
         100,
         -0.7217,
         11.5470,
         INFINITY,
         -0.7217,
         -0.7217},
        // 3D: mean (1000, 1000, 2030), 30 from the centre of the sphere of 50: margin 20.
        // INT deviations +-3 (variance 12, sd 3.4641), X and Y +-1 in two frames each
        // (variance 2/3, sd 0.8165): along INT 20 / 10.392 = 1.9245; X and Y
        // 50 / 2.4495 = 20.4124. No band in 3D.
        {"sphere",
         kEvalFirstHit,
         kCalcXy3d,
         {{999, 1000, 2027}, {1001, 1000, 2033}, {1000, 999, 2033}, {1000, 1001, 2027}},
         20,
         nan,
         20.4124,
         20.4124,
         1.9245,
         1.9245,
         1.9245},
        // MIN DIST bounds a row by its band only: no colour margin, the capability is the
        // band's: (100 - 30) / (3 * 3.4641) = 6.7358.
        {"min dist",
         kEvalMinDist,
         kCalcXy2d,
         {{999, 1000, 2027}, {1001, 1000, 2033}, {1000, 999, 2033}, {1000, 1001, 2027}},
         nan,
         70,
         nan,
         nan,
         6.7358,
         nan,
         6.7358},
    };
    const auto expectFigure = [](double actual, double expected) {
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(actual)) << actual;
        else if (std::isinf(expected))
            EXPECT_EQ(actual, expected);
        else
            EXPECT_NEAR(actual, expected, kEps);
    };
    for (const CapabilityCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RowSummary s = SummaryOf(c.cloud, c.evalMode, c.calcMode);
        expectFigure(s.margin, c.margin);
        expectFigure(s.intensityMargin, c.intensityMargin);
        expectFigure(s.axisCapability[0], c.capX);
        expectFigure(s.axisCapability[1], c.capY);
        expectFigure(s.axisCapability[2], c.capI);
        expectFigure(s.regionCapability, c.capRegion);
        expectFigure(s.capability, c.capability);
    }
}

TEST(StatsCapability, OneFrameOrNoneGivesNoSpreadAndNoCapability) {
    const RowSummary none = SummaryOf({});
    EXPECT_TRUE(std::isnan(none.mean[0]));
    EXPECT_TRUE(std::isnan(none.margin));
    EXPECT_TRUE(std::isnan(none.capability));
    const RowSummary one = SummaryOf({{1010, 1000, 2000}});
    EXPECT_NEAR(one.margin, 30.0, kEps);  // the mean is known
    EXPECT_TRUE(std::isnan(one.sd[0]));
    EXPECT_TRUE(std::isnan(one.ellipse.major));
    EXPECT_TRUE(std::isnan(one.regionCapability));
    EXPECT_TRUE(std::isnan(one.capability));
}

// Limits centre 100, 90..110 (X-bar); R chart 5, 0..10.
const AxisLimits kLimits = {{100, 90, 110}, {5, 0, 10}};

struct RuleCase {
    const char* name;
    std::vector<double> xbar;
    std::vector<double> range;  // empty: 5 throughout
    RunRule rule;
    bool rangeChart;
    int firesAt;  // index of the first point it fires on; -1 never
};

TEST(StatsRunRules, EachRuleFiresOnItsPointAndNotOneEarlier) {
    const RuleCase cases[] = {
        // On the limit is not beyond it; just past it is.
        {"above the upper limit", {100, 110, 110.5}, {}, RunRule::kBeyondLimits, false, 2},
        {"below the lower limit", {100, 90, 89.9}, {}, RunRule::kBeyondLimits, false, 2},
        {"range above its limit", {100, 100, 100}, {5, 10, 10.1}, RunRule::kBeyondLimits, true, 2},
        // Eight above the centre line, the eighth fires; seven do not.
        {"8 above", {101, 102, 101, 103, 101, 102, 101, 102}, {}, RunRule::kEightOneSide, false, 7},
        {"8 below after one above",
         {101, 99, 98, 99, 97, 99, 98, 99, 98},
         {},
         RunRule::kEightOneSide,
         false,
         8},
        // A point on the centre line ends the run: 4 above, on it, 7 above: never 8.
        {"centre line breaks the run",
         {101, 101, 101, 101, 100, 101, 101, 101, 101, 101, 101, 101},
         {},
         RunRule::kEightOneSide,
         false,
         -1},
        // Six points each higher than the one before: the sixth fires.
        {"6 rising", {95, 96, 97, 98, 99, 101}, {}, RunRule::kSixTrend, false, 5},
        {"6 falling after a rise",
         {99, 105, 104, 103, 102, 101, 100},
         {},
         RunRule::kSixTrend,
         false,
         6},
        // An equal neighbour ends the trend: 3 rising, equal, 4 rising: never 6.
        {"equal neighbour breaks the trend",
         {95, 96, 97, 97, 98, 99, 100},
         {},
         RunRule::kSixTrend,
         false,
         -1},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunRuleState state;
        int firstFired = -1;
        for (std::size_t i = 0; i < c.xbar.size(); ++i) {
            std::vector<RuleHit> hits;
            JudgeSubgroup(state, kLimits, c.xbar[i], c.range.empty() ? 5.0 : c.range[i], hits);
            for (const RuleHit& h : hits) {
                if (h.rule == c.rule && h.rangeChart == c.rangeChart && firstFired < 0)
                    firstFired = static_cast<int>(i);
            }
        }
        EXPECT_EQ(firstFired, c.firesAt);
    }
}

TEST(StatsControlChart, LimitsFromTheBaselineAndTheSubgroupsJudged) {
    // Subgroups of 2, baseline the first 2. X: subgroup 1 = 1000, 1004 (mean 1002, R 4),
    // subgroup 2 = 1002, 1010 (mean 1006, R 8): centre 1004, mean range 6; A2 = 1.880:
    // 1004 +- 11.28 = 992.72..1015.28; R chart D3 = 0, D4 = 3.267: 0..19.602.
    // Subgroup 3 = 1016, 1016: mean 1016 beyond the upper limit.
    StatsConfig config;
    config.subgroupSize = 2;
    config.baselineCount = 2;
    StatsSession s = StartStats(Table(kEvalFirstHit, kCalcXy2d), config);
    for (std::uint16_t x : {1000, 1004, 1002, 1010})
        AddStatsFrame(s, {x, 1000, 2000}, 0);
    const RowStats& row = s.rows[0];
    ASSERT_TRUE(row.limitsKnown);
    EXPECT_NEAR(row.limits[0].xbar.centre, 1004.0, kEps);
    EXPECT_NEAR(row.limits[0].xbar.lower, 992.72, kEps);
    EXPECT_NEAR(row.limits[0].xbar.upper, 1015.28, kEps);
    EXPECT_NEAR(row.limits[0].range.centre, 6.0, kEps);
    EXPECT_NEAR(row.limits[0].range.lower, 0.0, kEps);
    EXPECT_NEAR(row.limits[0].range.upper, 19.602, kEps);
    EXPECT_EQ(s.ruleEventCount, 0u);

    AddStatsFrame(s, {1016, 1000, 2000}, 0);
    EXPECT_EQ(s.ruleEventCount, 0u);  // the subgroup is not complete yet
    AddStatsFrame(s, {1016, 1000, 2000}, 0);
    ASSERT_EQ(s.ruleEvents.size(), 1u);
    EXPECT_EQ(s.ruleEvents[0].subgroup, 2u);
    EXPECT_EQ(s.ruleEvents[0].axis, 0);
    EXPECT_FALSE(s.ruleEvents[0].rangeChart);
    EXPECT_EQ(s.ruleEvents[0].rule, RunRule::kBeyondLimits);
    EXPECT_TRUE(row.ruleAlarm.on);
    EXPECT_EQ(row.subgroups, 3u);
}

TEST(StatsControlChart, AChosenBaselineRangeLeavesEarlierSubgroupsOut) {
    // Subgroups of 2, baseline subgroups 2..4 (first 1, count 3). Subgroup 1 (index 0) is
    // wild, 1100 and 900 (R 200): it neither widens the limits nor is judged. Subgroups 2..4:
    // means 1001, 1003, 1002 (centre 1002), ranges 2, 2, 2 (mean 2): 1002 +- 3.76.
    // Subgroup 3 (mean 1003) lies inside; subgroup 5, 1006 and 1008 (mean 1007), is beyond.
    StatsConfig config;
    config.subgroupSize = 2;
    config.baselineFirst = 1;
    config.baselineCount = 3;
    StatsSession s = StartStats(Table(kEvalFirstHit, kCalcXy2d), config);
    for (std::uint16_t x : {1100, 900, 1000, 1002, 1002, 1004, 1001, 1003})
        AddStatsFrame(s, {x, 1000, 2000}, 0);
    const RowStats& row = s.rows[0];
    ASSERT_TRUE(row.limitsKnown);
    EXPECT_NEAR(row.limits[0].xbar.centre, 1002.0, kEps);
    EXPECT_NEAR(row.limits[0].xbar.upper, 1005.76, kEps);
    EXPECT_EQ(s.ruleEventCount, 0u);
    AddStatsFrame(s, {1006, 1000, 2000}, 0);
    AddStatsFrame(s, {1008, 1000, 2000}, 0);
    ASSERT_EQ(s.ruleEvents.size(), 1u);
    EXPECT_EQ(s.ruleEvents[0].subgroup, 4u);
}

TEST(StatsControlChart, TheBaselinesOwnSubgroupsAreJudgedOnceTheLimitsAreKnown) {
    // Subgroups of 2, baseline 4. Subgroup 1 = 1010, 1012 (mean 1011), subgroups 2..4 = 1000,
    // 1002 (mean 1001); every range 2. Centre (1011 + 3 * 1001) / 4 = 1003.5, limits
    // 1003.5 +- 1.880 * 2 = 999.74..1007.26: subgroup 1 lies beyond them, which is known only
    // when subgroup 4 closes.
    StatsConfig config;
    config.subgroupSize = 2;
    config.baselineCount = 4;
    StatsSession s = StartStats(Table(kEvalFirstHit, kCalcXy2d), config);
    for (std::uint16_t x : {1010, 1012, 1000, 1002, 1000, 1002, 1000})
        AddStatsFrame(s, {x, 1000, 2000}, 0);
    EXPECT_EQ(s.ruleEventCount, 0u);
    AddStatsFrame(s, {1002, 1000, 2000}, 0);
    ASSERT_EQ(s.ruleEvents.size(), 1u);
    EXPECT_EQ(s.ruleEvents[0].subgroup, 0u);
    EXPECT_EQ(s.ruleEvents[0].rule, RunRule::kBeyondLimits);
    EXPECT_NEAR(s.rows[0].limits[0].xbar.lower, 999.74, kEps);
}

TEST(StatsAlarms, CapabilityAlarmHoldsInsideItsDeadBand) {
    // Threshold 1.0, dead band 0.25: raised below 1.0, cleared only at 1.25 or more.
    const struct {
        double capability;
        bool on;
        bool changed;
    } steps[] = {{1.10, false, false}, {1.00, false, false}, {0.99, true, true},
                 {1.10, true, false},  {1.24, true, false},  {std::nan(""), true, false},
                 {1.25, false, true},  {1.00, false, false}, {0.999, true, true}};
    CapabilityAlarm alarm;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.capability);
        EXPECT_EQ(alarm.Step(step.capability, 1.0, 0.25), step.changed);
        EXPECT_EQ(alarm.on, step.on);
    }
}

TEST(StatsAlarms, RunRuleAlarmClearsAfterQuietSubgroups) {
    // Quiet 3: raised by a rule, a rule on the second quiet subgroup starts the count again,
    // cleared on the third quiet subgroup in a row.
    const struct {
        bool fired;
        bool on;
        bool changed;
    } steps[] = {{false, false, false}, {true, true, true},   {false, true, false},
                 {false, true, false},  {true, true, false},  {false, true, false},
                 {false, true, false},  {false, false, true}, {false, false, false}};
    RuleAlarm alarm;
    int i = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(i++);
        EXPECT_EQ(alarm.Step(step.fired, 3), step.changed);
        EXPECT_EQ(alarm.on, step.on);
    }
}

TEST(StatsAlarms, SessionRaisesTheCapabilityAlarmOnceItHasEnoughFrames) {
    // Subgroups of 2, at least 4 frames, threshold 1.33. Frames at X 1030 and 1034 (mean 1032,
    // margin 8, sd over n-1: pairs +-2, sd 2.309 at 4 frames): capability 8 / 6.928 = 1.155.
    // With 2 frames nothing is judged; at 4 the alarm is raised, at subgroup 2.
    StatsConfig config;
    config.subgroupSize = 2;
    config.capabilityMinFrames = 4;
    StatsSession s = StartStats(Table(kEvalFirstHit, kCalcXy2d), config);
    AddStatsFrame(s, {1030, 1000, 2000}, 0);
    AddStatsFrame(s, {1034, 1000, 2000}, 0);
    EXPECT_FALSE(s.rows[0].capabilityAlarm.on);
    AddStatsFrame(s, {1030, 1000, 2000}, 0);
    AddStatsFrame(s, {1034, 1000, 2000}, 0);
    EXPECT_TRUE(s.rows[0].capabilityAlarm.on);
    ASSERT_EQ(s.alarmEvents.size(), 1u);
    EXPECT_EQ(s.alarmEvents[0].kind, AlarmKind::kCapability);
    EXPECT_EQ(s.alarmEvents[0].subgroup, 1u);
    EXPECT_TRUE(s.alarmEvents[0].raised);
    EXPECT_NEAR(s.alarmEvents[0].capability, 1.1547, kEps);
}

TEST(StatsConfigCheck, RefusesWhatTheChartsCannotUse) {
    const auto problem = [](auto change) {
        StatsConfig c;
        change(c);
        return StatsConfigProblem(c);
    };
    EXPECT_EQ(problem([](StatsConfig&) {}), "");
    EXPECT_EQ(problem([](StatsConfig& c) { c.subgroupSize = 1; }),
              "the subgroup size must be 2..10");
    EXPECT_EQ(problem([](StatsConfig& c) { c.subgroupSize = 11; }),
              "the subgroup size must be 2..10");
    EXPECT_NE(problem([](StatsConfig& c) { c.baselineCount = 0; }), "");
    EXPECT_NE(problem([](StatsConfig& c) { c.baselineCount = 1001; }), "");
    EXPECT_NE(problem([](StatsConfig& c) { c.baselineFirst = -1; }), "");
    EXPECT_NE(problem([](StatsConfig& c) { c.capabilityThreshold = std::nan(""); }), "");
}

TEST(StatsFormat, FiguresAreWrittenWithAPointAndRoundedAlike) {
    EXPECT_EQ(FormatFigure(1.1547, 2), "1.15");
    EXPECT_EQ(FormatFigure(2.675, 1), "2.7");
    EXPECT_EQ(FormatFigure(-0.001, 2), "0.00");
    EXPECT_EQ(FormatFigure(-26.565, 1), "-26.6");
    EXPECT_EQ(FormatFigure(std::nan(""), 2), "-");
    EXPECT_EQ(FormatFigure(INFINITY, 2), "inf");
    EXPECT_EQ(FormatFigure(-INFINITY, 2), "-inf");
}

// A record file fed in pieces of every size gives the same statistics: the lines are
// classified again, whatever COLOR they were recorded with.
TEST(StatsRecordFile, LinesAreClassifiedAgainAndCountedWhateverThePieces) {
    const std::string text =
        "\nRECORD RESULTS OF: KOLVEX-Dodid V1.1\r\n\r\n"
        "DATE\tTIME\tRED\tGREEN\tBLUE\tX s\tY i\tINT M\tdelta C\tCOLOR\tGROUP\tTRIGGER\tTEMP\r\n"
        "12-13-2026\t10:00:00\t1\t2\t3\t1020\t998\t2048\t0\t7\t0\t0\t3100\r\n"
        "12-13-2026\t10:00:01\t1\t2\t3\t1028\t1002\t2052\t0\t7\t0\t0\t3100\r\n"
        "12-13-2026\t10:00:02\t1\t2\t3\t5000\t5000\t2000\t0\t0\t0\t0\t3100\r\n"
        "not a data line\r\n"
        "12-13-2026\t10:00:03\t1\t2\t3\t1020\t1002\t2052\t0\t255\t255\t0\t3100\r\n"
        "12-13-2026\t10:00:04\t1\t2\t3\t1028\t998\t2048\t0\t1\t0\t0\t3100";
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, text.size()}) {
        SCOPED_TRACE(piece);
        RecordStats rs = StartRecordStats(Table(kEvalFirstHit, kCalcXy2d), StatsConfig{});
        for (std::size_t i = 0; i < text.size(); i += piece)
            ASSERT_TRUE(FeedRecordStats(rs, std::string_view(text).substr(i, piece)));
        ASSERT_TRUE(FinishRecordStats(rs));
        EXPECT_EQ(rs.stats.frames, 5u);
        EXPECT_EQ(rs.stats.unclassified, 1u);
        EXPECT_EQ(rs.replay.tally.malformed, 1u);
        const RowSummary r = SummariseRow(rs.stats, 0);
        EXPECT_EQ(r.frames, 4u);
        EXPECT_NEAR(r.mean[0], 1024.0, kEps);
        EXPECT_NEAR(r.regionCapability, 1.1547, kEps);
        EXPECT_EQ(SummariseRow(rs.stats, 1).frames, 0u);
    }
    RecordStats notRecord = StartRecordStats(Table(kEvalFirstHit, kCalcXy2d), StatsConfig{});
    EXPECT_FALSE(FeedRecordStats(notRecord, "[GENERAL]\r\nPOWER=500\r\n") &&
                 FinishRecordStats(notRecord));
}

// The row states a watcher publishes: said when an alarm is raised and when it clears, never in
// between, with the figures of that moment.
TEST(StatsRowAlarms, StateIsSaidWhenItChangesAndOnlyThen) {
    // A baseline longer than the frames here: no limits, so no run rule; the capability alarm
    // alone changes.
    StatsConfig config;
    config.baselineCount = kBaselineCountMax;
    RowAlarms alarms(Table(kEvalBestHit, kCalcXy2d), config);
    ASSERT_EQ(alarms.Rows(), 2);
    EXPECT_EQ(alarms.RowJson(1),
              "{\"row\":1,\"alarm\":false,\"capabilityAlarm\":false,\"runRuleAlarm\":false,"
              "\"capability\":null,\"frames\":0,\"subgroups\":0}");
    const auto frame = [](std::uint16_t x) {
        DataFrame f;
        f.words[kDwXs] = x;
        f.words[kDwYi] = 1000;
        f.words[kDwIntM] = 2000;
        return f;
    };
    // Frames 1..30: X 1016 and 1032 by turns (mean 1024, variance 30 * 64 / 29, sd 8.14),
    // margin 40 - 24 = 16: capability 16 / 24.41 = 0.66, judged first at the 30th frame (the
    // sixth subgroup's close): raised. Then X 1023 and 1025 by turns: the variance
    // (1920 + k) / (29 + k) after k of them falls, and the alarm clears at 1.33 + 0.1 = 1.43:
    // at 145 frames 2035 / 144, sd 3.759, 1.42 (held); at 150 frames 2040 / 149, sd 3.700,
    // 1.44 (cleared).
    std::vector<int> saidAt;
    std::vector<std::string> said;
    for (int n = 1; n <= 200; ++n) {
        const std::uint16_t x = n <= 30 ? (n % 2 ? 1016 : 1032) : (n % 2 ? 1023 : 1025);
        const std::vector<int>& changed = alarms.AddFrame(frame(x));
        if (changed.empty()) continue;
        EXPECT_EQ(changed, std::vector<int>{0}) << n;
        saidAt.push_back(n);
        said.push_back(alarms.RowJson(0));
    }
    EXPECT_EQ(saidAt, (std::vector<int>{30, 150}));
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0],
              "{\"row\":0,\"alarm\":true,\"capabilityAlarm\":true,\"runRuleAlarm\":false,"
              "\"capability\":0.66,\"frames\":30,\"subgroups\":6}");
    EXPECT_EQ(said[1],
              "{\"row\":0,\"alarm\":false,\"capabilityAlarm\":false,\"runRuleAlarm\":false,"
              "\"capability\":1.44,\"frames\":150,\"subgroups\":30}");
}

}  // namespace
