#pragma once
// The sensor's evaluation of a measurement against its teach table: which row it hits, the
// row's group and delta C, for every evaluation and calculation mode. The simulated sensor
// measures with it and the program predicts with it, so the two agree by construction.
// Standard library only.
//
// A row's region is closed: in the 2D calculation modes the circle of radius CTO (siTO)
// around (cell 1, cell 2) in the colour plane together with the band INT +- ITO (M +- MTO);
// in the 3D modes the sphere of radius TOL around (cell 1, cell 2, cell 3). A measurement on
// the edge belongs to the row, so the region the graphs draw is exactly the region that hits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ParameterBlock.h"

// COL and GROUP when no colour is detected.
inline constexpr std::uint16_t kNoColour = 255;

struct Classification {
    std::uint16_t color = kNoColour;
    std::uint16_t group = kNoColour;
    std::int16_t deltaC = -1;
    bool operator==(const Classification&) const = default;
};

// What the evaluation reads of one measurement.
struct Measurement {
    std::array<std::uint16_t, 3> coords{};  // X/s, Y/i, INT/M of the calculation mode
    std::uint16_t intensity = 0;            // INT or M that INTLIM and the 2D band compare
    std::array<std::uint16_t, 3> rgb{};     // calibrated RED, GREEN, BLUE (threshold modes)
};

// A measurement's coordinates with the COLOR its classification gave.
struct ClassifiedPoint {
    std::array<std::uint16_t, 3> coords{};
    std::uint16_t color = kNoColour;
};

// A teach row as the evaluation reads it.
struct EvaluatedRow {
    std::int32_t c1 = 0;            // first coordinate (X or s)
    std::int32_t c2 = 0;            // second coordinate (Y or i)
    std::int32_t ci = 0;            // intensity (INT or M)
    std::int32_t tol = 0;           // CTO / siTO (2D) or TOL (3D)
    std::int32_t intensityTol = 0;  // ITO / MTO (2D); the 3D modes have no band
    std::uint16_t group = 0;
    bool operator==(const EvaluatedRow&) const = default;
};

// The five value cells of a row (teach-table columns 1..5) read by calculation mode.
EvaluatedRow RowFromCells(std::span<const std::uint16_t, kTeachValuesPerRow> cells,
                          std::uint16_t group, std::uint16_t calcMode);

// Which evaluated rows can hold a value: the value range split into at most 64 bins of equal
// width, and per bin the rows (bit r for row r) whose range reaches into it. A value outside
// every row's range has none.
struct CandidateBins {
    std::int32_t origin = 0;
    int shift = 0;  // bin of v: (v - origin) >> shift
    std::vector<std::uint64_t> bins;

    std::uint64_t At(std::int32_t v) const {
        if (v < origin) return 0;
        const auto bin = static_cast<std::size_t>((v - origin) >> shift);
        return bin < bins.size() ? bins[bin] : 0;
    }
};

// An index for classifying many measurements against one table (a replay): the candidate rows
// by first coordinate, by second coordinate (their regions' extent) and by intensity (their
// bands, for MIN DIST). Classify gives the same answer with and without it.
struct EvaluationIndex {
    bool built = false;
    CandidateBins first, second, band;
};

// A parameter set made ready for classifying many measurements.
struct EvaluationTable {
    std::uint16_t evalMode = kEvalFirstHit;
    std::uint16_t calcMode = kCalcXy2d;
    std::uint16_t intlim = 0;
    int rowCount = 0;  // MAX VEC NO, at most 64: rows 0..rowCount-1 are evaluated
    std::array<EvaluatedRow, kTeachRows> rows{};
    std::array<std::uint16_t, 2> thresholds{};  // threshold modes: cell 1 of rows 0 and 1
    EvaluationIndex index;                      // empty unless IndexEvaluation built it

    bool ThreeD() const { return IsThreeDimensional(calcMode); }
};

EvaluationTable PrepareEvaluation(std::span<const std::uint16_t, kGeneralWords> general,
                                  std::span<const std::uint16_t, kTeachWords> teach);
inline EvaluationTable PrepareEvaluation(const ParameterBlock& block) {
    return PrepareEvaluation(std::span<const std::uint16_t, kGeneralWords>(block.general),
                             std::span<const std::uint16_t, kTeachWords>(block.teach));
}

// Whether two tables classify every measurement alike and place it in the same graphs: the
// same evaluation and calculation modes and INTLIM, then the same thresholds (threshold modes)
// or the same MAX VEC NO and evaluated rows (the others). Rows past MAX VEC NO and the index
// are not compared.
bool SameEvaluation(const EvaluationTable& a, const EvaluationTable& b);

// Builds table.index, worth it when many measurements follow.
void IndexEvaluation(EvaluationTable& table);

// The evaluation by mode:
//  - intensity below INTLIM: nothing detected, delta C -1, in every mode;
//  - FIRST HIT: the first row whose region holds the measurement; without a hit delta C is
//    the distance to the last evaluated row;
//  - BEST HIT: of the rows whose region holds it, the one with the nearest centre (the lower
//    row on a tie); without a hit delta C -1;
//  - MIN DIST: the nearest centre of all rows (2D: of the rows whose band holds the
//    intensity), the colour tolerance is not used; without a candidate delta C -1;
//  - COL2: rows 0 and 1 only, COL is their hits as bits (row 0 -> 1, row 1 -> 2; 0 for
//    none), delta C that of the lower row hit, GROUP 255;
//  - THD modes: COL bit 0 when the first channel is above row 0's threshold, bit 1 when the
//    second is above row 1's; GROUP 255, delta C -1.
// The distance is Euclidean over the two coordinates (2D) or all three (3D); delta C is it
// rounded to the nearest integer.
Classification Classify(const EvaluationTable& table, const Measurement& m);

// Whether the region of row accepts m as the evaluation mode reads regions: circle and band
// (2D) or sphere (3D); in MIN DIST only the band (2D) or anything (3D).
bool RowAccepts(const EvaluatedRow& row, const Measurement& m, std::uint16_t evalMode,
                std::uint16_t calcMode);

// How a row about to be taught holds the frames it was taught from.
struct SpreadCheck {
    int outside = 0;  // frames the row would not accept
    // The smallest tolerances that would accept every frame: the colour tolerance (CTO, siTO
    // or TOL; 0 when the mode does not use it) and the intensity tolerance (ITO or MTO; 0 in
    // the 3D modes).
    std::uint32_t colourTol = 0;
    std::uint32_t intensityTol = 0;
    bool colourTolUsed = false;
    bool intensityTolUsed = false;
};
SpreadCheck CheckSpread(const EvaluatedRow& row, std::span<const Measurement> frames,
                        std::uint16_t evalMode, std::uint16_t calcMode);

// The smallest integer r with r * r >= value.
std::uint32_t CeilSqrt(std::uint64_t value);
