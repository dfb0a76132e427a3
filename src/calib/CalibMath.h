#pragma once
// The white calibration's arithmetic on plain numbers: the sums of a run of data frames,
// their means, and the factors that bring those means to a set value. The sensor applies a
// factor as calibrated = raw * factor / 1024, so 1024 leaves a channel unchanged.

#include <array>
#include <cstdint>

inline constexpr int kCalibFrames = 100;    // data frames one calculation measures
inline constexpr int kCalibBlinkEvery = 5;  // the CALCULATE button changes colour this often
inline constexpr std::uint16_t kUnityFactor = 1024;
inline constexpr std::int32_t kMaxFactor = 4096;

// Raw spread of one frame: the largest minus the smallest of raw RED, GREEN, BLUE.
std::uint16_t RawSpread(std::uint16_t red, std::uint16_t green, std::uint16_t blue);

// What the measurement gathered: the sums of raw RED, GREEN, BLUE and of the spread over the
// frames that arrived, and how many arrived.
struct CalibSums {
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
    std::int32_t spread = 0;
    int frames = 0;

    // Adds one frame that arrived (its raw words and their spread).
    void Add(std::uint16_t rawRed, std::uint16_t rawGreen, std::uint16_t rawBlue);
};

struct CalibMeans {
    std::array<std::uint16_t, 3> rgb{};  // RED, GREEN, BLUE
    std::uint16_t spread = 0;
};

// Means over the frames that arrived (integer division). Frames lost on the way do not pull
// the means down. With no frame at all every mean is 0.
CalibMeans MeansOf(const CalibSums& sums);

enum class CalibVerdict {
    kPassed,
    kNoFrames,          // nothing arrived: nothing to calculate from
    kSpreadTooHigh,     // mean spread above the maximum delta
    kFactorOutOfRange,  // a factor above 4096 (RED checked first, then GREEN, then BLUE)
};

struct CalibOutcome {
    CalibVerdict verdict = CalibVerdict::kNoFrames;
    std::array<std::uint16_t, 3> factors{};  // valid only when passed
};

// The calculation: refused without frames, then the spread check (a mean spread equal to
// maxDelta passes), then each factor = setValue * 1024 / mean (a mean of 0 counts as 1) with
// the range check. A refused calculation carries no factors.
CalibOutcome CalculateFactors(const CalibSums& sums, std::uint16_t setValue,
                              std::uint16_t maxDelta);
