/*
 * Finds which teach rows have intersecting tolerance regions, and builds the outline of the area
 * two discs share for drawing. FindOverlaps walks each pair of rows the evaluation mode reads and
 * tests closed circles (2D) or spheres (3D) in integer arithmetic. OverlappingRows folds that list
 * into one flag per row. SharedDiscOutline works in doubles and does not depend on the table.
 */
#include "TeachOverlap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

std::int64_t Square(std::int64_t v) {
    return v * v;
}

void AddArc(std::vector<PlanePoint>& outline, PlanePoint centre, double r, double from, double to,
            int points) {
    for (int i = 0; i < points; ++i) {
        // Points are spread evenly with both ends included, which needs at least 2 points to avoid
        // dividing by zero.
        const double angle = from + (to - from) * i / (points - 1);
        outline.push_back({centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)});
    }
}

}  // namespace

std::vector<RowOverlap> FindOverlaps(const EvaluationTable& table) {
    std::vector<RowOverlap> overlaps;
    int rows = table.rowCount;
    if (IsThresholdMode(table.evalMode) || table.evalMode == kEvalMinDist) return overlaps;
    // COL2 evaluates only the first two rows, so pairs beyond them are never checked.
    if (table.evalMode == kEvalCol2) rows = std::min(rows, 2);
    const bool threeD = table.ThreeD();
    for (int a = 0; a < rows; ++a) {
        const EvaluatedRow& ra = table.rows[static_cast<std::size_t>(a)];
        for (int b = a + 1; b < rows; ++b) {
            const EvaluatedRow& rb = table.rows[static_cast<std::size_t>(b)];
            std::int32_t intensityDepth = 0;
            if (!threeD) {
                // In 2D the intensity bands are tested first. ITO 10 and 5 with intensities 100
                // and 120 give 15 - 20 = -5, so the pair is skipped without a distance check.
                intensityDepth = ra.intensityTol + rb.intensityTol - std::abs(ra.ci - rb.ci);
                if (intensityDepth < 0) continue;
            }
            std::int64_t d2 = Square(ra.c1 - rb.c1) + Square(ra.c2 - rb.c2);
            if (threeD) d2 += Square(ra.ci - rb.ci);
            const std::int64_t reach = std::int64_t{ra.tol} + rb.tol;
            // Comparing squares in 64 bits avoids a root for pairs that miss. For example,
            // tolerances 30 and 20 with centres 40 apart give d2 1600 <= 2500, and a depth of 50 -
            // 40 = 10.
            if (d2 > reach * reach) continue;
            RowOverlap o;
            o.rowA = a;
            o.rowB = b;
            o.depth = static_cast<std::int32_t>(reach - CeilSqrt(static_cast<std::uint64_t>(d2)));
            o.intensityDepth = intensityDepth;
            overlaps.push_back(o);
        }
    }
    return overlaps;
}

std::array<bool, kTeachRows> OverlappingRows(const std::vector<RowOverlap>& overlaps) {
    // Value-initialised, so rows that appear in no overlap stay false.
    std::array<bool, kTeachRows> overlapping{};
    for (const RowOverlap& o : overlaps) {
        overlapping[static_cast<std::size_t>(o.rowA)] = true;
        overlapping[static_cast<std::size_t>(o.rowB)] = true;
    }
    return overlapping;
}

std::vector<PlanePoint> SharedDiscOutline(PlanePoint a, double ra, PlanePoint b, double rb,
                                          int pointsPerArc) {
    std::vector<PlanePoint> outline;
    // Raised to at least 2 so that AddArc never divides by zero.
    pointsPerArc = std::max(pointsPerArc, 2);
    const double d = std::hypot(b.x - a.x, b.y - a.y);
    if (ra < 0 || rb < 0 || d > ra + rb) return outline;
    constexpr double kPi = std::numbers::pi;
    // When d is 0 this branch is always taken, so the divisions by 2 * d below never see zero.
    if (d + std::min(ra, rb) <= std::max(ra, rb)) {
        // One disc inside the other (or both on one centre): the smaller one is shared whole.
        const bool aSmaller = ra <= rb;
        AddArc(outline, aSmaller ? a : b, aSmaller ? ra : rb, 0.0, 2 * kPi, 2 * pointsPerArc);
        outline.pop_back();  // the closing point equals the first
        return outline;
    }
    // Each circle contributes the arc around the direction towards the other centre.
    const double towardsB = std::atan2(b.y - a.y, b.x - a.x);
    // The law of cosines gives the half-angle of each arc at its own centre. Clamping keeps
    // rounding from pushing the acos argument outside -1..1 when the discs just touch.
    const double halfA =
        std::acos(std::clamp((d * d + ra * ra - rb * rb) / (2 * d * ra), -1.0, 1.0));
    const double halfB =
        std::acos(std::clamp((d * d + rb * rb - ra * ra) / (2 * d * rb), -1.0, 1.0));
    AddArc(outline, a, ra, towardsB - halfA, towardsB + halfA, pointsPerArc);
    // Both arcs run counterclockwise, so a's arc ends where b's begins and b's ends where a's
    // began. Each intersection point therefore appears twice, once at the end of one arc and once
    // at the start of the next.
    AddArc(outline, b, rb, towardsB + kPi - halfB, towardsB + kPi + halfB, pointsPerArc);
    return outline;
}
