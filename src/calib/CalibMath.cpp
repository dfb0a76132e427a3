/*
 * Turns the raw RED, GREEN, BLUE words of a run of frames into running sums, integer means and
 * factors toward a set value. Add is called once per arrived frame, and MeansOf and
 * CalculateFactors read the finished sums.
 */
#include "CalibMath.h"

#include <algorithm>

std::uint16_t RawSpread(std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
    const std::uint16_t high = std::max({red, green, blue});
    const std::uint16_t low = std::min({red, green, blue});
    // high is never below low, so the difference always fits: 900, 1000, 950 gives 100.
    return static_cast<std::uint16_t>(high - low);
}

void CalibSums::Add(std::uint16_t rawRed, std::uint16_t rawGreen, std::uint16_t rawBlue) {
    red += rawRed;
    green += rawGreen;
    blue += rawBlue;
    spread += RawSpread(rawRed, rawGreen, rawBlue);
    ++frames;
}

CalibMeans MeansOf(const CalibSums& sums) {
    CalibMeans means;
    if (sums.frames <= 0) return means;
    // Truncating division: a red sum of 101 over 2 frames gives 50.
    auto mean = [&](std::int32_t sum) { return static_cast<std::uint16_t>(sum / sums.frames); };
    means.rgb = {mean(sums.red), mean(sums.green), mean(sums.blue)};
    means.spread = mean(sums.spread);
    return means;
}

CalibOutcome CalculateFactors(const CalibSums& sums, std::uint16_t setValue,
                              std::uint16_t maxDelta) {
    CalibOutcome outcome;
    if (sums.frames <= 0) return outcome;
    const CalibMeans means = MeansOf(sums);
    if (means.spread > maxDelta) {
        outcome.verdict = CalibVerdict::kSpreadTooHigh;
        return outcome;
    }
    std::array<std::uint16_t, 3> factors{};
    for (std::size_t c = 0; c < 3; ++c) {
        const std::int32_t mean = std::max<std::int32_t>(means.rgb[c], 1);
        // With set value 800, a mean of 400 gives 2048 and a mean of 200 gives 4096, which still
        // passes; a mean of 199 gives 4116 and refuses the whole calculation.
        const std::int32_t factor = static_cast<std::int32_t>(setValue) * 1024 / mean;
        if (factor > kMaxFactor) {
            outcome.verdict = CalibVerdict::kFactorOutOfRange;
            return outcome;
        }
        factors[c] = static_cast<std::uint16_t>(factor);
    }
    outcome.verdict = CalibVerdict::kPassed;
    outcome.factors = factors;
    return outcome;
}
