// The white calibration's arithmetic on sums made by hand: means over the frames that arrived,
// no frame at all, and the order of the checks. The cases with known scenes run against the
// simulator in calib_page_test.cpp.

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "CalibMath.h"

namespace {

using Rgb = std::array<std::uint16_t, 3>;

CalibSums SumsOf(const std::vector<Rgb>& frames) {
    CalibSums sums;
    for (const Rgb& f : frames)
        sums.Add(f[0], f[1], f[2]);
    return sums;
}

TEST(CalibMath, RawSpreadIsLargestMinusSmallest) {
    EXPECT_EQ(RawSpread(1000, 1200, 900), 300);
    EXPECT_EQ(RawSpread(900, 1000, 1200), 300);
    EXPECT_EQ(RawSpread(777, 777, 777), 0);
    EXPECT_EQ(RawSpread(0, 4095, 65535), 65535);
}

TEST(CalibMath, MeansDivideByTheFramesThatArrived) {
    // Two frames: spreads 300 and 0, sums 2000/2200/1900.
    const CalibMeans means = MeansOf(SumsOf({{1000, 1200, 900}, {1000, 1000, 1000}}));
    EXPECT_EQ(means.rgb, (Rgb{1000, 1100, 950}));
    EXPECT_EQ(means.spread, 150);

    const CalibMeans none = MeansOf(CalibSums{});
    EXPECT_EQ(none.rgb, (Rgb{0, 0, 0}));
    EXPECT_EQ(none.spread, 0);
}

struct FactorCase {
    std::string name;
    std::vector<Rgb> frames;
    std::uint16_t setValue;
    std::uint16_t maxDelta;
    CalibVerdict verdict;
    Rgb factors;  // when passed
};

void PrintTo(const FactorCase& c, std::ostream* os) {
    *os << c.name;
}

class CalibFactors : public ::testing::TestWithParam<FactorCase> {};

TEST_P(CalibFactors, VerdictAndFactors) {
    const FactorCase& c = GetParam();
    const CalibOutcome outcome = CalculateFactors(SumsOf(c.frames), c.setValue, c.maxDelta);
    EXPECT_EQ(outcome.verdict, c.verdict);
    if (c.verdict == CalibVerdict::kPassed) {
        EXPECT_EQ(outcome.factors, c.factors);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalibFactors,
    ::testing::Values(
        // Blue alone out of range: 2000 * 1024 / 499 = 4104.
        FactorCase{
            "BlueAboveRange", {{1000, 1000, 499}}, 2000, 600, CalibVerdict::kFactorOutOfRange, {}},
        // Red would be out of range too: the spread is judged first.
        FactorCase{"SpreadJudgedBeforeRange",
                   {{10, 4000, 4000}},
                   2000,
                   100,
                   CalibVerdict::kSpreadTooHigh,
                   {}},
        // Two frames arrived (of however many were asked for): means 2000 (4001 / 2).
        FactorCase{"MeansOverArrivedFramesOnly",
                   {{2000, 2000, 2000}, {2001, 2001, 2001}},
                   2000,
                   0,
                   CalibVerdict::kPassed,
                   {1024, 1024, 1024}},
        FactorCase{"NothingArrived", {}, 2000, 4095, CalibVerdict::kNoFrames, {}}),
    [](const ::testing::TestParamInfo<FactorCase>& info) { return info.param.name; });

}  // namespace
