#pragma once
// The sensor's parameter block as it lives in the device: 17 general words and 64 teach rows
// of 8 words per parameter set, with the valid range and default of every word.
// Pure C++: no I/O, shared by the simulated sensor and, later, the PC program.

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kGeneralWords = 17;
inline constexpr std::size_t kTeachRows = 64;
inline constexpr std::size_t kRowWords = 8;
inline constexpr std::size_t kTeachWords = kTeachRows * kRowWords;  // 512
inline constexpr std::size_t kTeachHalfWords = kTeachWords / 2;     // 256
inline constexpr std::size_t kParameterSets = 2;

enum GeneralWord : std::size_t {
    kGwPower = 0,
    kGwPowerMode = 1,
    kGwAverage = 2,
    kGwEvaluationMode = 3,
    kGwHoldFail = 4,
    kGwIntlim = 5,
    kGwMaxVecNo = 6,
    kGwDigitalOutmode = 7,
    kGwTrigger = 8,
    kGwExternTeach = 9,
    kGwCalculationMode = 10,
    kGwDynwinLo = 11,
    kGwDynwinHi = 12,
    kGwColorGroup = 13,
    kGwLedMode = 14,
    kGwGain = 15,
    kGwIntegral = 16,
};

enum RowWord : std::size_t {
    kRwCell1 = 0,  // X / s / THD threshold
    kRwCell2 = 1,  // Y / i
    kRwCell3 = 2,  // CTO / siTO (2D), INT / M (3D)
    kRwCell4 = 3,  // INT / M (2D), TOL (3D)
    kRwCell5 = 4,  // ITO / MTO (2D), unused (3D)
    kRwGroup = 5,
    kRwHold = 6,
    kRwReserved = 7,
};

enum EvaluationMode : std::uint16_t {
    kEvalFirstHit = 0,
    kEvalBestHit = 1,
    kEvalMinDist = 2,
    kEvalCol2 = 3,
    kEvalThdRedGreen = 4,
    kEvalThdRedBlue = 5,
    kEvalThdGreenBlue = 6,
};

enum TriggerMode : std::uint16_t {
    kTrigCont = 0,
    kTrigSelf = 1,
    kTrigExt1 = 2,
    kTrigExt2 = 3,
    kTrigExt3 = 4,
    kTrigTrans = 5,
    kTrigPara = 6,
};

inline constexpr std::uint16_t kPowerModeDyn = 1;
inline constexpr std::uint16_t kLedModeDc = 0;
inline constexpr std::uint16_t kLedModeAc = 1;
inline constexpr std::uint16_t kLedModeOff = 2;
inline constexpr std::uint16_t kLedModePulse = 3;

struct WordRange {
    std::uint16_t min;
    std::uint16_t max;
    std::uint16_t defaultValue;
};

// Valid range and factory default of each general word, in word order.
extern const std::array<WordRange, kGeneralWords> kGeneralRanges;
// Valid range and factory default of row words 0..6; word 7 (reserved) is never checked.
extern const std::array<WordRange, kRowWords - 1> kRowRanges;
inline constexpr WordRange kFactorRange{0, 4096, 1024};
inline constexpr WordRange kOffsetRange{0, 4095, 0};

// Factory value of the reserved word of a row: distinctive per row and never zero.
inline constexpr std::uint16_t ReservedDefault(std::size_t row) {
    return static_cast<std::uint16_t>(0xA500 + row);
}

struct ParameterSet {
    std::array<std::uint16_t, kGeneralWords> general{};
    std::array<std::uint16_t, kTeachWords> teach{};  // row r at words 8r..8r+7

    std::uint16_t row(std::size_t r, RowWord w) const { return teach[r * kRowWords + w]; }
};

ParameterSet FactoryParameterSet();

// Resets every word outside its range to its default; returns how many were reset.
int ResetImplausible(std::uint16_t* words, std::size_t count, const WordRange* ranges);
int CheckGeneral(std::array<std::uint16_t, kGeneralWords>& general);
// Checks teach words [first, first + count) of a teach part; first and count are whole rows.
int CheckTeach(std::array<std::uint16_t, kTeachWords>& teach, std::size_t first, std::size_t count);
int CheckSet(ParameterSet& set);
