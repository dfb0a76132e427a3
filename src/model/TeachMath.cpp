/*
 * Pure arithmetic behind the teach commands, with no widget code: default tolerances and their
 * target cells for TEACH DATA TO, parsing of a typed cell value, column means and largest spreads
 * of captured frames, the tolerance a ring selects, and the record under a graph cursor. The
 * functions share no state. ComputeMeanDistances expects the mean that ComputeColumnMeans produced
 * from the same rows. FindRecordAtPoint goes through RecordPointInGraph, so a lookup compares
 * exactly the pair a graph plots.
 */
#include "TeachMath.h"

#include <cmath>
#include <cstdlib>

TeachDefaults DefaultTeachTolerances(int evalMode, int calcMode, int powerMode) {
    // Colour tolerance and the intensity tolerance of X/Y/INT (static power) by evaluation
    // mode: FIRST HIT and COL2, BEST HIT, MIN DIST.
    std::uint16_t colourTol = 100;
    std::uint16_t intensityTol = 100;
    // Any evaluation mode other than 1 or 2 keeps the 100/100 pair set above.
    if (evalMode == 1) {
        colourTol = 200;
        intensityTol = 200;
    } else if (evalMode == 2) {
        colourTol = 40;
        intensityTol = 200;
    }
    TeachDefaults d;
    // The 3D calculation modes swap the cells of intensity and colour tolerance and put the fixed
    // tolerance 1 in cell 4; for example evalMode 2 with calcMode 3 writes colour tolerance 40
    // into cell 3.
    if (calcMode >= 2) {
        d.intensityCell = 2;
        d.colourTolCell = 3;
        d.secondTolCell = 4;
        d.colourTol = colourTol;
        d.secondTol = 1;
        return d;
    }
    d.intensityCell = 3;
    d.colourTolCell = 2;
    d.secondTolCell = 4;
    d.colourTol = colourTol;
    // With calcMode 0 the intensity tolerance depends on the power mode: evalMode 1 with powerMode
    // 1 gives 200 / 2 = 100, and with any other power mode it gives 200.
    if (calcMode == 1) {
        d.secondTol = 50;  // MTO
    } else {
        // With dynamic power (POWER MODE 1) the intensity tolerance is half as wide.
        d.secondTol = powerMode == 1 ? static_cast<std::uint16_t>(intensityTol / 2) : intensityTol;
    }
    return d;
}

std::optional<long long> ScanCellValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // A sign with no digit after it, or nothing left after the blanks, yields nullopt; " -x" and
    // "" both do.
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    long long value = 0;
    // The prompt allows 9 characters, but keep any longer text from overflowing.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Once the value reaches 10^12, further digits are consumed but not added. So "-0042abc"
        // gives -42, and a 20-digit string stays near 10^12.
        if (value < 1000000000000LL) value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

void ComputeColumnMeans(const MeanRow* rows, int n, MeanRow mean) {
    for (int c = 0; c < kMeanColumns; ++c) {
        std::int32_t sum = 0;
        for (int r = 0; r < n; ++r)
            sum += rows[r][c];
        // Integer division truncates: column values 3, 4 and 4 give 11 / 3 = 3.
        mean[c] = static_cast<std::uint16_t>(sum / n);
    }
}

MeanDistances ComputeMeanDistances(const MeanRow* rows, int n, const MeanRow mean, int calcMode) {
    MeanDistances result;
    const bool threeD = calcMode >= 2;
    for (int r = 0; r < n; ++r) {
        // Columns 3 and 4 are the two coordinates and column 5 is the intensity. The differences
        // are signed 32-bit values so they can go below zero.
        const std::int32_t d1 = static_cast<std::int32_t>(rows[r][3]) - mean[3];
        const std::int32_t d2 = static_cast<std::int32_t>(rows[r][4]) - mean[4];
        const std::int32_t di = std::abs(static_cast<std::int32_t>(rows[r][5]) - mean[5]);
        if (di > result.intensity) result.intensity = static_cast<std::uint16_t>(di);
        double squares = static_cast<double>(d1) * d1 + static_cast<double>(d2) * d2;
        if (threeD) squares += static_cast<double>(di) * di;
        // The distance is truncated to an integer: d1 3 and d2 4 give 5. With di 2 in the 3D
        // modes, sqrt(29) = 5.38 also gives 5.
        const auto dist = static_cast<std::uint32_t>(std::sqrt(squares));
        if (dist > result.colour) result.colour = static_cast<std::uint16_t>(dist);
    }
    return result;
}

std::uint16_t ChooseTolerance(int ring, std::uint16_t value, std::uint16_t maxDistance,
                              std::uint16_t current) {
    switch (ring) {
        case 0:
            return value;
        case 1:
            return maxDistance;
        case 2:
            // The sum is taken in 16 bits: 60000 + 6000 gives 464.
            return static_cast<std::uint16_t>(value + maxDistance);
        default:
            return current;
    }
}

RecordPoint RecordPointInGraph(const TeachRecord& record, int graph) {
    switch (graph) {
        case 1:
            return {record.c1, record.ci};
        case 2:
            return {record.c2, record.ci};
        default:
            return {record.c1, record.c2};
    }
}

int FindRecordAtPoint(const TeachRecord* records, int n, int graph, double x, double y) {
    for (int k = 0; k < n; ++k) {
        const RecordPoint p = RecordPointInGraph(records[k], graph);
        // The comparison is exact on doubles, so x and y must be values taken from the records
        // themselves. No match returns 0, which is also the result of a hit on the first record.
        if (p.x == x && p.y == y) return k;
    }
    return 0;
}
