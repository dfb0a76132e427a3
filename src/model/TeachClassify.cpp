/*
 * Implements the sensor's evaluation on integer squared distances, so no floating point decides a
 * hit; only DeltaCOf takes a square root. PrepareEvaluation reads the modes and rows from the
 * parameter words. IndexEvaluation can then add per-axis bins of row bitmasks, and Evaluate
 * dispatches by mode, using CandidateRows to narrow the rows it tests. RowAccepts and CheckSpread
 * apply the same region tests to a row about to be taught.
 */
#include "TeachEvaluate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Differences of 16-bit values square to under 2^32, and three such squares still fit easily in
// int64.
std::int64_t Square(std::int64_t v) {
    return v * v;
}

std::int64_t SquaredDistance(const EvaluatedRow& row, const Measurement& m, bool threeD) {
    std::int64_t d2 =
        Square(std::int64_t{m.coords[0]} - row.c1) + Square(std::int64_t{m.coords[1]} - row.c2);
    if (threeD) d2 += Square(std::int64_t{m.coords[2]} - row.ci);
    return d2;
}

std::int32_t BandDistance(const EvaluatedRow& row, std::uint16_t intensity) {
    return std::abs(std::int32_t{intensity} - row.ci);
}

// The test is d2 <= tol², so a point exactly on the circle or sphere is inside. In 2D the band
// must hold as well.
bool InRegion(const EvaluatedRow& row, const Measurement& m, bool threeD, std::int64_t d2) {
    if (d2 > Square(row.tol)) return false;
    return threeD || BandDistance(row, m.intensity) <= row.intensityTol;
}

// The row ranges [lo, hi] (clamped to the 16-bit values a measurement can take) in at most 64
// bins of a power-of-two width.
struct RowRange {
    std::int32_t lo = 0;
    std::int32_t hi = -1;  // empty when hi < lo
};

// Example: ranges [100,300] and [200,5000] give lo 100 and a span of 4900. 4900 >> 6 = 76 is still
// 64 or more, so shift becomes 7 and there are 39 bins. Row 0 sets bins 0..1 and row 1 sets bins
// 0..38. Row bits only reach 63, matching at most 64 rows.
CandidateBins BinRanges(const std::array<RowRange, kTeachRows>& ranges, int rows) {
    CandidateBins b;
    std::int32_t lo = 65536, hi = -1;
    for (int r = 0; r < rows; ++r) {
        const RowRange& range = ranges[static_cast<std::size_t>(r)];
        if (range.hi < range.lo) continue;
        lo = std::min(lo, range.lo);
        hi = std::max(hi, range.hi);
    }
    if (hi < lo) return b;  // no row can hold anything
    b.origin = lo;
    // Widening until the span shifted is below 64 caps the vector at 64 bins.
    while (((hi - lo) >> b.shift) >= 64)
        ++b.shift;
    b.bins.assign(static_cast<std::size_t>(((hi - lo) >> b.shift) + 1), 0);
    for (int r = 0; r < rows; ++r) {
        const RowRange& range = ranges[static_cast<std::size_t>(r)];
        if (range.hi < range.lo) continue;
        for (std::int32_t bin = (range.lo - lo) >> b.shift; bin <= (range.hi - lo) >> b.shift;
             ++bin)
            b.bins[static_cast<std::size_t>(bin)] |= std::uint64_t{1} << r;
    }
    return b;
}

// Clamped to 0..65535, the values a measurement can take. A tolerance of 0 gives a single-value
// range.
RowRange Around(std::int32_t centre, std::int32_t reach) {
    return {std::max(centre - reach, 0), std::min(centre + reach, 65535)};
}

// The rows to try, as bits in row order: every evaluated row, or with an index only those
// whose region (MIN DIST: band) can hold m.
std::uint64_t CandidateRows(const EvaluationTable& t, const Measurement& m) {
    // A shift by 64 is undefined, hence the separate all-ones case.
    const std::uint64_t all =
        t.rowCount >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << t.rowCount) - 1;
    if (!t.index.built) return all;
    const bool threeD = t.ThreeD();
    const std::uint64_t inBand = threeD ? all : t.index.band.At(m.intensity);
    if (t.evalMode == kEvalMinDist) return inBand;
    // A circle lies inside its bounding square, and bins are coarse. So the intersection is a
    // superset of the rows that can hit, and Evaluate still tests each one.
    return t.index.first.At(m.coords[0]) & t.index.second.At(m.coords[1]) & inBand;
}

Evaluation RowHit(const EvaluationTable& t, int row, std::int64_t d2) {
    Evaluation e;
    e.color = static_cast<std::uint16_t>(row);
    e.group = t.rows[static_cast<std::size_t>(row)].group;
    e.d2 = d2;
    return e;
}

}  // namespace

// In 3D, cells 1..3 are the centre and cell 4 is the tolerance, with intensityTol left 0. In 2D,
// cell 3 is the tolerance, cell 4 the intensity and cell 5 the band tolerance.
EvaluatedRow RowFromCells(std::span<const std::uint16_t, kTeachValuesPerRow> cells,
                          std::uint16_t group, std::uint16_t calcMode) {
    EvaluatedRow row;
    row.c1 = cells[0];
    row.c2 = cells[1];
    row.group = group;
    if (IsThreeDimensional(calcMode)) {
        row.ci = cells[2];
        row.tol = cells[3];
    } else {
        row.tol = cells[2];
        row.ci = cells[3];
        row.intensityTol = cells[4];
    }
    return row;
}

EvaluationTable PrepareEvaluation(std::span<const std::uint16_t, kGeneralWords> general,
                                  std::span<const std::uint16_t, kTeachWords> teach) {
    EvaluationTable t;
    t.evalMode = general[kPwEvalMode];
    t.calcMode = general[kPwCalcMode];
    t.intlim = general[kPwIntlim];
    t.rowCount = std::min<int>(general[kPwMaxVecNo], static_cast<int>(kTeachRows));
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        // Row r starts at r * kRowWords; its first kTeachValuesPerRow words are the value cells.
        const auto cells = teach.subspan(r * kRowWords).first<kTeachValuesPerRow>();
        t.rows[r] = RowFromCells(cells, teach[r * kRowWords + kRwGroup], t.calcMode);
    }
    t.thresholds = {teach[0], teach[kRowWords]};
    return t;
}

bool SameEvaluation(const EvaluationTable& a, const EvaluationTable& b) {
    if (a.evalMode != b.evalMode || a.calcMode != b.calcMode || a.intlim != b.intlim) return false;
    // Threshold modes read no rows beyond the two thresholds, so rows are not compared.
    if (IsThresholdMode(a.evalMode)) return a.thresholds == b.thresholds;
    if (a.rowCount != b.rowCount) return false;
    return std::equal(a.rows.begin(), a.rows.begin() + a.rowCount, b.rows.begin());
}

// Evaluate trusts a built index, so a table whose rows or rowCount change must be indexed again.
// Ranges are filled for every row, but BinRanges only takes rows below rowCount.
void IndexEvaluation(EvaluationTable& t) {
    std::array<RowRange, kTeachRows> first{}, second{}, band{};
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        const EvaluatedRow& row = t.rows[r];
        first[r] = Around(row.c1, row.tol);
        second[r] = Around(row.c2, row.tol);
        band[r] = Around(row.ci, row.intensityTol);
    }
    t.index.first = BinRanges(first, t.rowCount);
    t.index.second = BinRanges(second, t.rowCount);
    t.index.band = BinRanges(band, t.rowCount);
    t.index.built = true;
}

Evaluation Evaluate(const EvaluationTable& t, const Measurement& m) {
    Evaluation none;
    // INTLIM is tested before any mode, so a dim measurement never hits.
    if (m.intensity < t.intlim) return none;
    if (IsThresholdMode(t.evalMode)) {
        // Outputs as COL bits: bit 0 OUT0, bit 1 OUT1.
        const std::size_t first = t.evalMode == kEvalThdGreenBlue ? 1 : 0;
        const std::size_t second = t.evalMode == kEvalThdRedGreen ? 1 : 2;
        Evaluation e;
        e.color = static_cast<std::uint16_t>((m.rgb[first] > t.thresholds[0] ? 1 : 0) +
                                             (m.rgb[second] > t.thresholds[1] ? 2 : 0));
        return e;
    }
    const bool threeD = t.ThreeD();
    // COL2 ignores the index and leaves GROUP at 255. Because rows go upward, the first hit sets
    // d2, so delta C is that of the lower row.
    if (t.evalMode == kEvalCol2) {
        Evaluation e;
        e.color = 0;
        for (int r = 0; r < std::min(t.rowCount, 2); ++r) {
            const EvaluatedRow& row = t.rows[static_cast<std::size_t>(r)];
            const std::int64_t d2 = SquaredDistance(row, m, threeD);
            if (!InRegion(row, m, threeD, d2)) continue;
            if (e.color == 0) e.d2 = d2;
            e.color = static_cast<std::uint16_t>(e.color | (1u << r));
        }
        return e;
    }

    const std::uint64_t rows = CandidateRows(t, m);
    int best = -1;
    std::int64_t bestD2 = std::numeric_limits<std::int64_t>::max();
    if (t.evalMode == kEvalFirstHit) {
        // `left &= left - 1` clears the lowest set bit, and countr_zero names it. Rows are
        // therefore visited in ascending order, so the first hit is the lowest row.
        for (std::uint64_t left = rows; left != 0; left &= left - 1) {
            const int r = std::countr_zero(left);
            const EvaluatedRow& row = t.rows[static_cast<std::size_t>(r)];
            const std::int64_t d2 = SquaredDistance(row, m, threeD);
            if (InRegion(row, m, threeD, d2)) return RowHit(t, r, d2);
        }
        // A miss measures the last evaluated row directly, whether or not it was a candidate.
        if (t.rowCount > 0)
            none.d2 = SquaredDistance(t.rows[static_cast<std::size_t>(t.rowCount - 1)], m, threeD);
        return none;
    }
    const bool minDist = t.evalMode == kEvalMinDist;
    for (std::uint64_t left = rows; left != 0; left &= left - 1) {
        const int r = std::countr_zero(left);
        const EvaluatedRow& row = t.rows[static_cast<std::size_t>(r)];
        // The band first: it rejects without the squared distance.
        if (!threeD && BandDistance(row, m.intensity) > row.intensityTol) continue;
        const std::int64_t d2 = SquaredDistance(row, m, threeD);
        // MIN DIST skips the colour tolerance and takes the nearest candidate.
        if (!minDist && d2 > Square(row.tol)) continue;
        // The strict comparison keeps the lower row on equal distances.
        if (d2 < bestD2) {
            bestD2 = d2;
            best = r;
        }
    }
    if (best >= 0) return RowHit(t, best, bestD2);
    return none;
}

std::int16_t DeltaCOf(std::int64_t d2) {
    if (d2 < 0) return -1;
    // sqrt is exact to the last bit here and a root never lies within 1e-6 of a half, so
    // adding a half and cutting rounds as lround would.
    const auto d = static_cast<std::int64_t>(std::sqrt(static_cast<double>(d2)) + 0.5);
    // Capped at 32767 to fit the int16 delta C.
    return static_cast<std::int16_t>(std::min<std::int64_t>(d, 32767));
}

bool DeltaCIs(std::int64_t d2, std::int16_t deltaC) {
    // Only -1 pairs with a negative d2; any other negative delta C never matches.
    if (d2 < 0 || deltaC < 0) return d2 < 0 && deltaC == -1;
    // The squares whose root rounds to k > 0 lie in (k^2 - k, k^2 + k], to 0 only 0; 32767
    // holds everything above.
    const std::int64_t k = deltaC;
    if (k > 0 && d2 <= k * k - k) return false;
    // Example: k = 3 covers d2 7..12. sqrt(12) ≈ 3.46 rounds to 3, while sqrt(13) ≈ 3.61 rounds to
    // 4.
    return k == 32767 || d2 <= k * k + k;
}

Classification Classify(const EvaluationTable& t, const Measurement& m) {
    const Evaluation e = Evaluate(t, m);
    return {e.color, e.group, DeltaCOf(e.d2)};
}

bool RowAccepts(const EvaluatedRow& row, const Measurement& m, std::uint16_t evalMode,
                std::uint16_t calcMode) {
    const bool threeD = IsThreeDimensional(calcMode);
    // MIN DIST has no colour region, so only the 2D band can refuse.
    if (evalMode == kEvalMinDist) {
        return threeD || BandDistance(row, m.intensity) <= row.intensityTol;
    }
    return InRegion(row, m, threeD, SquaredDistance(row, m, threeD));
}

SpreadCheck CheckSpread(const EvaluatedRow& row, std::span<const Measurement> frames,
                        std::uint16_t evalMode, std::uint16_t calcMode) {
    const bool threeD = IsThreeDimensional(calcMode);
    SpreadCheck check;
    check.colourTolUsed = evalMode != kEvalMinDist;
    check.intensityTolUsed = !threeD;
    std::int64_t maxD2 = 0;
    std::int32_t maxBand = 0;
    for (const Measurement& m : frames) {
        // The maxima take in every frame, including refused ones, so the suggested tolerances
        // cover them all.
        if (!RowAccepts(row, m, evalMode, calcMode)) ++check.outside;
        maxD2 = std::max(maxD2, SquaredDistance(row, m, threeD));
        maxBand = std::max(maxBand, BandDistance(row, m.intensity));
    }
    // The ceiling keeps tol² >= maxD2, matching InRegion's test. Example: maxD2 50 gives 8,
    // because 49 < 50 <= 64.
    if (check.colourTolUsed) check.colourTol = CeilSqrt(static_cast<std::uint64_t>(maxD2));
    if (check.intensityTolUsed) check.intensityTol = static_cast<std::uint32_t>(maxBand);
    return check;
}

std::uint32_t CeilSqrt(std::uint64_t value) {
    // The double root can be off by one either way for large values; the two loops step it to the
    // exact ceiling.
    auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(value)));
    while (r * r < value)
        ++r;
    while (r > 0 && (r - 1) * (r - 1) >= value)
        --r;
    return static_cast<std::uint32_t>(r);
}
