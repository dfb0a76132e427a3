#pragma once
// Rows of a teach table whose regions share measurements: with such a pair the sensor answers
// with whichever row its evaluation mode prefers, and a colour near the shared region flickers
// between the two. Standard library only.

#include <array>
#include <cstdint>
#include <vector>

#include "TeachClassify.h"

// Two evaluated rows whose regions intersect (rowA < rowB). Regions are closed, so rows that
// only touch share the touching point and overlap with depth 0.
struct RowOverlap {
    int rowA = 0;
    int rowB = 0;
    // How far the circles (2D) or spheres (3D) reach into each other: the sum of the two
    // tolerances less the distance of the centres, rounded down.
    std::int32_t depth = 0;
    // 2D: how far the two intensity bands reach into each other (ITO A + ITO B less the
    // distance of the two intensities); 0 in the 3D modes.
    std::int32_t intensityDepth = 0;
};

// Every overlapping pair of the rows the table's evaluation reads, ordered by rowA, then
// rowB: rows 0..MAX VEC NO - 1 in FIRST HIT and BEST HIT, rows 0 and 1 in COL2. MIN DIST does
// not bound a row by its colour tolerance and the threshold modes have no regions: none.
std::vector<RowOverlap> FindOverlaps(const EvaluationTable& table);

// For each row: whether it is part of any of the overlaps.
std::array<bool, kTeachRows> OverlappingRows(const std::vector<RowOverlap>& overlaps);

struct PlanePoint {
    double x = 0.0;
    double y = 0.0;
};

// Outline of the region two discs share, as a closed polygon (first point not repeated): the
// arc of each circle that lies inside the other, pointsPerArc points each; the smaller disc
// whole when it lies inside the larger; empty when the discs do not meet.
std::vector<PlanePoint> SharedDiscOutline(PlanePoint a, double ra, PlanePoint b, double rb,
                                          int pointsPerArc);
