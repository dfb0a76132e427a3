#pragma once
// The calculations of the teach commands, free of widgets: the default tolerances of TEACH DATA
// TO, the value typed into a selection prompt, the means and largest distances of the captured
// frames, the tolerance choice of the mean-value teach and the record under a graph cursor.

#include <cstdint>
#include <optional>
#include <string_view>

// Where TEACH DATA TO puts the intensity and the two tolerances of a row (value cells 0..4,
// the operator's columns 1..5), and the tolerances it writes.
struct TeachDefaults {
    int intensityCell = 3;
    int colourTolCell = 2;
    int secondTolCell = 4;  // intensity tolerance (2D) or the fixed 1 of the 3D modes
    std::uint16_t colourTol = 0;
    std::uint16_t secondTol = 0;
};

// Default tolerances for EVALUATION MODE 0..3 by calculation and power mode.
TeachDefaults DefaultTeachTolerances(int evalMode, int calcMode, int powerMode);

// The integer of a typed cell value: leading blanks, an optional sign and at least one
// digit; anything after the digits is ignored. Empty when no digit follows.
std::optional<long long> ScanCellValue(std::string_view text);

// Six columns of a captured frame: RED, GREEN, BLUE and the three coordinates.
inline constexpr int kMeanColumns = 6;
using MeanRow = std::uint16_t[kMeanColumns];

// Column means of rows 0..n-1 (sums in 32 bits, truncating division); n must be > 0.
void ComputeColumnMeans(const MeanRow* rows, int n, MeanRow mean);

struct MeanDistances {
    std::uint16_t colour = 0;     // largest distance to the mean, truncated
    std::uint16_t intensity = 0;  // largest |intensity - mean intensity|
};
// Over rows 0..n-1: the colour distance uses the two coordinates in the 2D modes (0, 1) and
// all three in the 3D modes (2, 3).
MeanDistances ComputeMeanDistances(const MeanRow* rows, int n, const MeanRow mean, int calcMode);

// Tolerance by ring value: 0 the VALUE number, 1 the largest distance, 2 their 16-bit sum,
// 3 (or any other value) the row's current tolerance.
std::uint16_t ChooseTolerance(int ring, std::uint16_t value, std::uint16_t maxDistance,
                              std::uint16_t current);

// A recorded point: first coordinate, second coordinate, intensity.
struct TeachRecord {
    double c1 = 0.0;
    double c2 = 0.0;
    double ci = 0.0;
};

// The pair that graph 0 (c1/c2), 1 (c1/ci) or 2 (c2/ci) shows for a record.
struct RecordPoint {
    double x = 0.0;
    double y = 0.0;
};
RecordPoint RecordPointInGraph(const TeachRecord& record, int graph);

// Index of the first of records 0..n-1 whose pair in graph equals (x, y) exactly; 0 when none
// does.
int FindRecordAtPoint(const TeachRecord* records, int n, int graph, double x, double y);
