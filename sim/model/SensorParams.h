#pragma once
// The sensor's parameter sets as they live in the device, in the program's block layout, with
// the valid range and factory default of every word. Pure C++: no I/O.

#include <array>
#include <cstddef>
#include <cstdint>

#include "ParameterBlock.h"

inline constexpr std::size_t kParameterSets = 2;

// The five value cells of a teach row as the sensor reads them.
inline constexpr RowWord kRwCell1 = kRwValue0;                // X / s / THD threshold
inline constexpr RowWord kRwCell2 = static_cast<RowWord>(1);  // Y / i
inline constexpr RowWord kRwCell3 = static_cast<RowWord>(2);  // CTO / siTO (2D), INT / M (3D)
inline constexpr RowWord kRwCell4 = static_cast<RowWord>(3);  // INT / M (2D), TOL (3D)
inline constexpr RowWord kRwCell5 = static_cast<RowWord>(4);  // ITO / MTO (2D), unused (3D)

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
