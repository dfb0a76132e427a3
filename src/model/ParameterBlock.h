#pragma once
// The sensor's parameter set: 17 general words and 64 teach rows of 8 words, every word an
// unsigned 16-bit value (little-endian on the wire). Pure C++: shared by the PC program and
// the simulated sensor.

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kGeneralWords = 17;
inline constexpr std::size_t kTeachRows = 64;
inline constexpr std::size_t kRowWords = 8;
inline constexpr std::size_t kTeachWords = kTeachRows * kRowWords;  // 512
inline constexpr std::size_t kTeachHalfWords = kTeachWords / 2;     // 256: rows 0-31 or 32-63
inline constexpr std::size_t kTeachValuesPerRow = 5;

// Indexes of the general part.
enum GeneralWord : std::size_t {
    kPwPower = 0,
    kPwPowerMode = 1,
    kPwAverage = 2,
    kPwEvalMode = 3,
    kPwHoldFail = 4,
    kPwIntlim = 5,
    kPwMaxVecNo = 6,
    kPwDigOutmode = 7,
    kPwTrigger = 8,
    kPwExteach = 9,
    kPwCalcMode = 10,
    kPwDynWinLo = 11,
    kPwDynWinHi = 12,
    kPwColorGroup = 13,
    kPwLedMode = 14,
    kPwGain = 15,
    kPwIntegral = 16,
};

// Words of one teach row.
enum RowWord : std::size_t {
    kRwValue0 = 0,  // words 0..4: the five teach values (teach table columns 1..5)
    kRwGroup = 5,
    kRwHold = 6,
    kRwReserved = 7,  // never shown, stored in a file or changed: it only travels
};

// Values of the mode words that the program's rules depend on.
enum PowerMode : std::uint16_t { kPowerStat = 0, kPowerDyn = 1 };
enum EvalMode : std::uint16_t {
    kEvalFirstHit = 0,
    kEvalBestHit = 1,
    kEvalMinDist = 2,
    kEvalCol2 = 3,
    kEvalThdRedGreen = 4,
    kEvalThdRedBlue = 5,
    kEvalThdGreenBlue = 6,
};
enum DigOutMode : std::uint16_t { kOutDirectLo = 0, kOutBinary = 1, kOutDirectHi = 2 };
enum TriggerMode : std::uint16_t {
    kTrigCont = 0,
    kTrigSelf = 1,
    kTrigExt1 = 2,
    kTrigExt2 = 3,
    kTrigExt3 = 4,
    kTrigTrans = 5,
    kTrigPara = 6,
};
enum ExteachMode : std::uint16_t { kExtOff = 0, kExtOn = 1, kExtStat1 = 2, kExtDyn1 = 3 };
enum CalcMode : std::uint16_t { kCalcXy2d = 0, kCalcSi2d = 1, kCalcXy3d = 2, kCalcSi3d = 3 };
enum LedMode : std::uint16_t { kLedDc = 0, kLedAc = 1, kLedOff = 2, kLedPulse = 3 };

inline constexpr bool IsThresholdMode(std::uint16_t evalMode) {
    return evalMode >= 4;
}
inline constexpr bool IsThreeDimensional(std::uint16_t calcMode) {
    return calcMode >= 2;
}
inline constexpr bool IsSiMode(std::uint16_t calcMode) {
    return calcMode % 2 == 1;
}

// Values a parameter file falls back to for a missing key, in word order.
inline constexpr std::array<std::uint16_t, kGeneralWords> kGeneralDefaults = {
    500, 0, 1, 1, 10, 0, 1, 0, 0, 0, 0, 3200, 3300, 0, 0, 5, 1};
inline constexpr std::uint16_t kDefaultTeachValue = 1;
inline constexpr std::uint16_t kDefaultGroup = 0;
inline constexpr std::uint16_t kDefaultHold = 10;

struct ParameterBlock {
    std::uint16_t general[kGeneralWords] = {};
    std::uint16_t teach[kTeachWords] = {};  // row r in words 8r .. 8r+7

    std::uint16_t& row(std::size_t r, std::size_t w) { return teach[r * kRowWords + w]; }
    std::uint16_t row(std::size_t r, std::size_t w) const { return teach[r * kRowWords + w]; }
    bool operator==(const ParameterBlock&) const = default;
};

// The block a parameter file without any key would give; reserved words 0.
inline ParameterBlock DefaultParameterBlock() {
    ParameterBlock block;
    for (std::size_t i = 0; i < kGeneralWords; ++i)
        block.general[i] = kGeneralDefaults[i];
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        for (std::size_t c = 0; c < kTeachValuesPerRow; ++c)
            block.row(r, c) = kDefaultTeachValue;
        block.row(r, kRwGroup) = kDefaultGroup;
        block.row(r, kRwHold) = kDefaultHold;
        block.row(r, kRwReserved) = 0;
    }
    return block;
}

// Parameter numbers of the three transfer parts for parameter set s (0 or 1).
inline constexpr std::uint16_t GeneralPartNumber(int set) {
    return static_cast<std::uint16_t>(set);
}
inline constexpr std::uint16_t TeachHalfPartNumber(int set, int half) {
    return static_cast<std::uint16_t>(2 * set + 2 + half);
}
