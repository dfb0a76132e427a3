/*
 * Keeps per-row statistics of classified frames. StartStats sizes the rows; each frame then goes
 * through AddStatsFrame to AddToRow, which updates the row's exact moments and its open subgroup.
 * A full subgroup is closed by CloseSubgroup, which stores its chart point and collects the
 * baseline until the control limits can be set. From then on it runs the run rules and steps the
 * rule and capability alarms, recording events in the session's capped lists. SummariseRow works
 * out the figures on demand from the moments and the row's region, using the same capability
 * calculation the alarm watches.
 */
#include "StatsMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A2, D3, D4 for subgroups of 2..10 frames (from d2 and d3 of the range of n normal values:
// A2 = 3 / (d2 sqrt(n)), D3 = max(0, 1 - 3 d3 / d2), D4 = 1 + 3 d3 / d2).
constexpr ChartConstants kChartConstants[] = {
    {1.880, 0.000, 3.267}, {1.023, 0.000, 2.574}, {0.729, 0.000, 2.282},
    {0.577, 0.000, 2.114}, {0.483, 0.000, 2.004}, {0.419, 0.076, 1.924},
    {0.373, 0.136, 1.864}, {0.337, 0.184, 1.816}, {0.308, 0.223, 1.777},
};

constexpr int kEightOneSide = 8;
constexpr int kSixTrend = 6;

// The largest eigenvalue of a symmetric 3 x 3 matrix (the trigonometric solution of its
// characteristic cubic).
double LargestEigenvalue(const std::array<std::array<double, 3>, 3>& a) {
    const double p1 = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
    // With no off-diagonal terms the matrix is diagonal and its eigenvalues are the diagonal
    // itself; returning here also keeps p, which is at least sqrt(p1 / 3), from being zero below.
    if (p1 == 0.0) return std::max({a[0][0], a[1][1], a[2][2]});
    const double q = (a[0][0] + a[1][1] + a[2][2]) / 3.0;
    const double p2 = (a[0][0] - q) * (a[0][0] - q) + (a[1][1] - q) * (a[1][1] - q) +
                      (a[2][2] - q) * (a[2][2] - q) + 2.0 * p1;
    const double p = std::sqrt(p2 / 6.0);
    std::array<std::array<double, 3>, 3> b{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            b[i][j] = (a[i][j] - (i == j ? q : 0.0)) / p;
    }
    const double det = b[0][0] * (b[1][1] * b[2][2] - b[1][2] * b[2][1]) -
                       b[0][1] * (b[1][0] * b[2][2] - b[1][2] * b[2][0]) +
                       b[0][2] * (b[1][0] * b[2][1] - b[1][1] * b[2][0]);
    // Rounding can push det / 2 slightly outside [-1, 1], where acos would give NaN.
    const double r = std::clamp(det / 2.0, -1.0, 1.0);
    // acos(r) / 3 lies in [0, pi/3], so this root is the largest of the three.
    return q + 2.0 * p * std::cos(std::acos(r) / 3.0);
}

// The standard deviation of a cloud along u (length2 its squared length), from the cloud's
// covariances over dims axes; along the widest spread when u is zero.
double SdAlong(const std::array<double, 3>& u, double length2,
               const std::array<std::array<double, 3>, 3>& cov, int dims) {
    double variance = 0.0;
    if (length2 == 0.0) {
        variance = LargestEigenvalue(cov);
    } else {
        // Computes u' C u / |u|^2. For example, u = (3, 4) and C = diag(4, 9) give (9*4 + 16*9) /
        // 25 = 7.2, an SD of about 2.68.
        for (int i = 0; i < dims; ++i) {
            for (int j = 0; j < dims; ++j)
                variance += u[i] * cov[i][j] * u[j];
        }
        variance /= length2;
    }
    // Clamping to zero keeps a tiny negative rounding result from making sqrt return NaN.
    return std::sqrt(std::max(variance, 0.0));
}

// The offset of the mean from centre over dims axes and its squared length.
double MeanOffset(const Moments& m, const std::array<double, 3>& centre, int dims,
                  std::array<double, 3>& u) {
    // Zeroing first leaves the axes beyond dims at 0, so the third axis never enters a 2D
    // direction.
    u = {};
    double length2 = 0.0;
    for (int i = 0; i < dims; ++i) {
        u[i] = m.Mean(i) - centre[i];
        length2 += u[i] * u[i];
    }
    return length2;
}

std::array<std::array<double, 3>, 3> CovarianceMatrix(const Moments& m, int dims) {
    // Only the dims x dims block is filled. In 2D the third row and column stay zero, which adds
    // an eigenvalue of 0. Since a covariance matrix has no negative eigenvalues, the largest one
    // is still that of the 2D block.
    std::array<std::array<double, 3>, 3> cov{};
    for (int i = 0; i < dims; ++i) {
        for (int j = i; j < dims; ++j)
            cov[i][j] = cov[j][i] = m.Covariance(i, j);
    }
    return cov;
}

// The standard deviation of the cloud along the line from centre through the mean (dims axes);
// along the widest spread when the mean is on the centre.
double SdTowardsBoundary(const Moments& m, const std::array<double, 3>& centre, int dims) {
    std::array<double, 3> u{};
    const double length2 = MeanOffset(m, centre, dims, u);
    return SdAlong(u, length2, CovarianceMatrix(m, dims), dims);
}

bool RowBoundsColour(std::uint16_t evalMode) {
    // Every evaluation mode except kEvalMinDist has a colour tolerance region to measure a margin
    // against.
    return evalMode != kEvalMinDist;
}

std::array<double, 3> CentreOf(const EvaluatedRow& region) {
    return {static_cast<double>(region.c1), static_cast<double>(region.c2),
            static_cast<double>(region.ci)};
}

// What the capability alarm watches: the lower of the region's capability and, in the 2D modes,
// the band's; NaN when neither can be had. It is judged at every subgroup's close, so each mean
// and covariance is worked out once here; the figures are the same as SummariseRow's.
double WatchedCapability(const Moments& m, const EvaluatedRow& region, std::uint16_t evalMode,
                         std::uint16_t calcMode) {
    // Below two frames no covariance exists, so there is nothing to compare with the threshold.
    if (m.n < 2) return kNaN;
    const bool threeD = IsThreeDimensional(calcMode);
    const int dims = threeD ? 3 : 2;
    const std::array<double, 3> centre = CentreOf(region);
    double capability = kNaN;
    if (RowBoundsColour(evalMode)) {
        std::array<double, 3> u{};
        const double d2 = MeanOffset(m, centre, dims, u);
        capability = CapabilityIndex(region.tol - std::sqrt(d2),
                                     SdAlong(u, d2, CovarianceMatrix(m, dims), dims));
    }
    if (!threeD) {
        // Example: a region tol of 10, a mean 4 from the centre and an SD along that line of 2
        // give (10 - 4) / 6 = 1.0. A band tol of 20, an intensity 5 off and an SD of 3 give 15 / 9
        // ≈ 1.67, so 1.0 is watched.
        const double band =
            CapabilityIndex(region.intensityTol - std::abs(m.Mean(2) - centre[2]), m.Sd(2));
        if (std::isnan(capability) || band < capability) capability = band;
    }
    return capability;
}

void KeepRuleEvent(StatsSession& s, const RuleEvent& e) {
    // The count always grows, so the report can tell how many events were dropped beyond the kept
    // ones.
    ++s.ruleEventCount;
    if (s.ruleEvents.size() < kStatsEventsKept) s.ruleEvents.push_back(e);
}

void KeepAlarmEvent(StatsSession& s, const AlarmEvent& e) {
    ++s.alarmEventCount;
    if (s.alarmEvents.size() < kStatsEventsKept) s.alarmEvents.push_back(e);
}

// The run rules on one subgroup of a row whose limits are known; steps the rule alarm.
void JudgeRowSubgroup(StatsSession& s, int row, RowStats& rs, const SubgroupPoint& point) {
    // The session's buffer is reused for every axis and subgroup, keeping its capacity. It is
    // cleared per axis so each hit is recorded with the right axis.
    std::vector<RuleHit>& hits = s.hits;
    bool fired = false;
    for (int axis = 0; axis < kStatsAxes; ++axis) {
        hits.clear();
        JudgeSubgroup(rs.runs[axis], rs.limits[axis], point.mean[axis], point.range[axis], hits);
        for (const RuleHit& hit : hits)
            KeepRuleEvent(s, {row, point.index, axis, hit.rangeChart, hit.rule});
        fired = fired || !hits.empty();
    }
    // The alarm steps once per subgroup: any rule on any axis or chart counts as one firing.
    if (rs.ruleAlarm.Step(fired, s.config.ruleQuietSubgroups))
        KeepAlarmEvent(s, {row, point.index, AlarmKind::kRunRule, rs.ruleAlarm.on, kNaN});
}

void KeepChartPoint(RowStats& rs, const SubgroupPoint& point) {
    if (rs.chart.size() < kChartSubgroupsKept) {
        // The ring is taken whole with its first point: grown by doubling it ends at about the
        // same size anyway, after copying itself over and over while the frames come in.
        if (rs.chart.empty()) rs.chart.reserve(kChartSubgroupsKept);
        rs.chart.push_back(point);
        return;
    }
    // Once full, chartNext is the oldest slot. With 2000 kept, point 2000 (counted from 0) lands
    // in slot 0 and leaves chartNext at 1, where ChartPoints starts reading.
    rs.chart[rs.chartNext] = point;
    rs.chartNext = (rs.chartNext + 1) % kChartSubgroupsKept;
}

void CloseSubgroup(StatsSession& s, int row, RowStats& rs) {
    const double n = s.config.subgroupSize;
    SubgroupPoint point;
    // Post-increment: the first subgroup is index 0.
    point.index = rs.subgroups++;
    for (int axis = 0; axis < kStatsAxes; ++axis) {
        // Dividing by subgroupSize is exact because a subgroup closes exactly when that many
        // frames have been added.
        point.mean[axis] = rs.subgroupSum[axis] / n;
        point.range[axis] = static_cast<double>(rs.subgroupMax[axis] - rs.subgroupMin[axis]);
    }
    // The accumulators are reset before anything else, so the next frame starts a fresh subgroup
    // whatever happens below.
    rs.inSubgroup = 0;
    rs.subgroupSum = {};
    rs.subgroupMin = kEmptySubgroupMin;
    rs.subgroupMax = {};
    KeepChartPoint(rs, point);

    const auto first = static_cast<std::uint64_t>(s.config.baselineFirst);
    const auto end = first + static_cast<std::uint64_t>(s.config.baselineCount);
    // Example: baselineFirst 2 and count 3 collect subgroups 2, 3 and 4 and set the limits at 4.
    // Subgroups 0 and 1 are never judged, and 5 onwards are judged as they close.
    if (!rs.limitsKnown && point.index >= first && point.index < end) {
        for (int axis = 0; axis < kStatsAxes; ++axis) {
            rs.baselineMeanSum[axis] += point.mean[axis];
            rs.baselineRangeSum[axis] += point.range[axis];
        }
        rs.baseline.push_back(point);
        if (point.index + 1 == end) {
            // The limits are known: the baseline's own subgroups are judged first, in order.
            const double count = s.config.baselineCount;
            for (int axis = 0; axis < kStatsAxes; ++axis) {
                rs.limits[axis] =
                    LimitsFromBaseline(rs.baselineMeanSum[axis] / count,
                                       rs.baselineRangeSum[axis] / count, s.config.subgroupSize);
            }
            rs.limitsKnown = true;
            // Replaying the held subgroups in their order feeds the run states the same sequence a
            // live judgement would have seen.
            for (const SubgroupPoint& held : rs.baseline)
                JudgeRowSubgroup(s, row, rs, held);
            rs.baseline.clear();
            // The baseline is never needed again, so its memory (up to kBaselineCountMax points)
            // is released.
            rs.baseline.shrink_to_fit();
        }
    } else if (rs.limitsKnown) {
        JudgeRowSubgroup(s, row, rs, point);
    }

    // moments.n counts every frame of the row, including those in the still-open subgroup. The
    // capability alarm is stepped at each close once the row has enough frames.
    if (rs.moments.n >= static_cast<std::uint64_t>(s.config.capabilityMinFrames)) {
        const double capability =
            WatchedCapability(rs.moments, s.table.rows[static_cast<std::size_t>(row)],
                              s.table.evalMode, s.table.calcMode);
        if (rs.capabilityAlarm.Step(capability, s.config.capabilityThreshold,
                                    s.config.capabilityDeadBand)) {
            KeepAlarmEvent(
                s, {row, point.index, AlarmKind::kCapability, rs.capabilityAlarm.on, capability});
        }
    }
}

void AddToRow(StatsSession& s, int row, const std::array<std::uint16_t, kStatsAxes>& x) {
    RowStats& rs = s.rows[static_cast<std::size_t>(row)];
    AddPoint(rs.moments, x);
    for (int axis = 0; axis < kStatsAxes; ++axis) {
        rs.subgroupSum[axis] += x[axis];
        rs.subgroupMin[axis] = std::min(rs.subgroupMin[axis], x[axis]);
        rs.subgroupMax[axis] = std::max(rs.subgroupMax[axis], x[axis]);
    }
    // The subgroup closes on the frame that fills it, so inSubgroup never exceeds subgroupSize.
    if (++rs.inSubgroup == s.config.subgroupSize) CloseSubgroup(s, row, rs);
}

}  // namespace

std::string StatsConfigProblem(const StatsConfig& c) {
    // The checks run in order and only the first problem found is reported.
    if (c.subgroupSize < kSubgroupSizeMin || c.subgroupSize > kSubgroupSizeMax) {
        return "the subgroup size must be " + std::to_string(kSubgroupSizeMin) + ".." +
               std::to_string(kSubgroupSizeMax);
    }
    if (c.baselineFirst < 0) return "the baseline cannot start before the first subgroup";
    if (c.baselineCount < 1 || c.baselineCount > kBaselineCountMax) {
        return "the baseline must hold 1.." + std::to_string(kBaselineCountMax) + " subgroups";
    }
    // The negated comparison also rejects NaN, since every comparison with NaN is false.
    if (!(c.capabilityThreshold > 0.0) || !std::isfinite(c.capabilityThreshold))
        return "the capability threshold must be a number above 0";
    if (!(c.capabilityDeadBand >= 0.0) || !std::isfinite(c.capabilityDeadBand))
        return "the capability dead band must be a number of at least 0";
    if (c.capabilityMinFrames < 2) return "capability needs at least 2 frames";
    if (c.ruleQuietSubgroups < 1) return "a run-rule alarm needs at least 1 quiet subgroup";
    return {};
}

ChartConstants ChartConstantsFor(int n) {
    // Out-of-range sizes take the nearest tabled row. The index is n minus the minimum, so n = 5
    // reads the fourth entry.
    return kChartConstants[std::clamp(n, kSubgroupSizeMin, kSubgroupSizeMax) - kSubgroupSizeMin];
}

namespace {

// Where the sum of x_i x_j is kept.
constexpr int kProductIndex[kStatsAxes][kStatsAxes] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};

}  // namespace

double Moments::Mean(int axis) const {
    if (n == 0) return kNaN;
    return static_cast<double>(sum[axis]) / static_cast<double>(n);
}

double Moments::Covariance(int i, int j) const {
    // Example: the points 1 and 3 give n = 2, sum 4 and product sum 10. That is 2*10 - 16 = 4, and
    // 4 / 2 / 1 = 2, the sample variance.
    if (n < 2) return kNaN;
    // (n * sum x_i x_j - sum x_i * sum x_j) / (n (n - 1)), the numerator exact.
    const __int128 numerator =
        static_cast<__int128>(n) * static_cast<__int128>(products[kProductIndex[i][j]]) -
        static_cast<__int128>(sum[i]) * static_cast<__int128>(sum[j]);
    // Most numerators fit 64 bits, whose conversion is one instruction; the library's conversion
    // of a 128-bit integer is slow. Both are exact to the double's precision.
    constexpr __int128 kLow = std::numeric_limits<std::int64_t>::min();
    constexpr __int128 kHigh = std::numeric_limits<std::int64_t>::max();
    const double value = numerator >= kLow && numerator <= kHigh
                             ? static_cast<double>(static_cast<std::int64_t>(numerator))
                             : static_cast<double>(numerator);
    return value / static_cast<double>(n) / static_cast<double>(n - 1);
}

double Moments::Sd(int axis) const {
    // std::max(NaN, 0.0) returns NaN, so below two points the SD stays NaN.
    return std::sqrt(std::max(Covariance(axis, axis), 0.0));
}

void AddPoint(Moments& m, const std::array<std::uint16_t, kStatsAxes>& x) {
    ++m.n;
    // Widening to 32 bits keeps the products from being done in int after promotion. 65535 squared
    // does not fit a 32-bit int, but it does fit uint32.
    const std::uint32_t a = x[0], b = x[1], c = x[2];
    m.sum[0] += a;
    m.sum[1] += b;
    m.sum[2] += c;
    m.products[0] += a * a;
    m.products[1] += a * b;
    m.products[2] += a * c;
    m.products[3] += b * b;
    m.products[4] += b * c;
    m.products[5] += c * c;
}

Ellipse CovarianceEllipse(const Moments& m) {
    const double a = m.Covariance(0, 0);
    const double b = m.Covariance(0, 1);
    const double c = m.Covariance(1, 1);
    // A NaN variance means fewer than two points; then all three figures are NaN.
    if (std::isnan(a)) return {kNaN, kNaN, kNaN};
    // The eigenvalues of the 2 x 2 covariance are mid ± half. For example, a = 4, c = 1 and b = 0
    // give 2.5 ± 1.5, so the semi-axes are 2 and 1 at angle 0.
    const double mid = (a + c) / 2.0;
    const double half = std::hypot((a - c) / 2.0, b);
    Ellipse e;
    e.major = std::sqrt(std::max(mid + half, 0.0));
    e.minor = std::sqrt(std::max(mid - half, 0.0));
    e.angle = 0.5 * std::atan2(2.0 * b, a - c) * 180.0 / std::numbers::pi;
    // atan2 may return -pi, which halves to -90. This moves it to 90, the same axis direction, so
    // the angle stays within (-90, 90].
    if (e.angle <= -90.0) e.angle += 180.0;
    return e;
}

double CapabilityIndex(double margin, double sd) {
    if (std::isnan(margin) || std::isnan(sd)) return kNaN;
    if (sd == 0.0) {
        // A zero margin over a zero SD would be 0/0; it is set to 0 instead.
        if (margin == 0.0) return 0.0;
        return margin > 0.0 ? std::numeric_limits<double>::infinity()
                            : -std::numeric_limits<double>::infinity();
    }
    // Example: a margin of 6 and an SD of 2 give 6 / 6 = 1.0.
    return margin / (3.0 * sd);
}

RowSummary SummariseRow(int row, const Moments& m, const EvaluatedRow& region,
                        std::uint16_t evalMode, std::uint16_t calcMode) {
    RowSummary s;
    s.row = row;
    s.frames = m.n;
    for (int axis = 0; axis < kStatsAxes; ++axis) {
        s.mean[axis] = m.n > 0 ? m.Mean(axis) : kNaN;
        s.sd[axis] = m.Sd(axis);
    }
    s.ellipse = CovarianceEllipse(m);
    const bool threeD = IsThreeDimensional(calcMode);
    const bool bounded = RowBoundsColour(evalMode) && m.n > 0;
    const std::array<double, 3> centre = CentreOf(region);
    const int dims = threeD ? 3 : 2;
    if (bounded) {
        double d2 = 0.0;
        for (int i = 0; i < dims; ++i)
            d2 += (s.mean[i] - centre[i]) * (s.mean[i] - centre[i]);
        // The margin is the tolerance minus the Euclidean distance of the mean from the centre,
        // over 2 axes in 2D and 3 in 3D. It is negative outside the region.
        s.margin = region.tol - std::sqrt(d2);
    } else {
        s.margin = kNaN;
    }
    s.intensityMargin =
        threeD || m.n == 0 ? kNaN : region.intensityTol - std::abs(s.mean[2] - centre[2]);
    for (int axis = 0; axis < kStatsAxes; ++axis) {
        double axisMargin = kNaN;
        // In 2D the intensity axis is measured against its band. The other axes are measured
        // against the colour tolerance along that axis alone, as if the region were a box.
        if (axis == 2 && !threeD)
            axisMargin = s.intensityMargin;
        else if (bounded)
            axisMargin = region.tol - std::abs(s.mean[axis] - centre[axis]);
        s.axisCapability[axis] = CapabilityIndex(axisMargin, s.sd[axis]);
    }
    s.regionCapability =
        bounded && m.n >= 2 ? CapabilityIndex(s.margin, SdTowardsBoundary(m, centre, dims)) : kNaN;
    s.capability = WatchedCapability(m, region, evalMode, calcMode);
    return s;
}

const char* RunRuleText(RunRule rule) {
    switch (rule) {
        case RunRule::kBeyondLimits:
            return "beyond the limits";
        case RunRule::kEightOneSide:
            return "8 in a row on one side";
        case RunRule::kSixTrend:
            return "6 rising or falling";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

AxisLimits LimitsFromBaseline(double meanOfMeans, double meanRange, int subgroupSize) {
    const ChartConstants k = ChartConstantsFor(subgroupSize);
    AxisLimits l;
    // Example: a mean of 100, a mean range of 10 and n = 5 use A2 = 0.577, giving limits of
    // 94.23..105.77. D3 is 0 and D4 is 2.114, so the R chart runs 0..21.14.
    l.xbar = {meanOfMeans, meanOfMeans - k.a2 * meanRange, meanOfMeans + k.a2 * meanRange};
    l.range = {meanRange, k.d3 * meanRange, k.d4 * meanRange};
    return l;
}

void JudgeSubgroup(RunRuleState& st, const AxisLimits& limits, double xbar, double r,
                   std::vector<RuleHit>& hits) {
    // Strict comparisons: a point exactly on a limit does not fire.
    if (xbar > limits.xbar.upper || xbar < limits.xbar.lower)
        hits.push_back({RunRule::kBeyondLimits, false});
    if (r > limits.range.upper || r < limits.range.lower)
        hits.push_back({RunRule::kBeyondLimits, true});

    const int side = xbar > limits.xbar.centre ? 1 : xbar < limits.xbar.centre ? -1 : 0;
    if (side == 0)
        st.sideRun = 0;
    else if (side == st.side)
        ++st.sideRun;
    else
        st.sideRun = 1;
    st.side = side;
    if (st.sideRun >= kEightOneSide) hits.push_back({RunRule::kEightOneSide, false});

    // The counters count points, not steps, and start at 1. After an equal or first value both
    // reset to 1, and a change of direction restarts the opposite counter at 1, counting the
    // turning point.
    if (st.haveLast && xbar > st.last) {
        ++st.rising;
        st.falling = 1;
    } else if (st.haveLast && xbar < st.last) {
        ++st.falling;
        st.rising = 1;
    } else {
        st.rising = st.falling = 1;
    }
    st.haveLast = true;
    st.last = xbar;
    if (st.rising >= kSixTrend || st.falling >= kSixTrend)
        hits.push_back({RunRule::kSixTrend, false});
}

bool CapabilityAlarm::Step(double capability, double threshold, double deadBand) {
    if (std::isnan(capability)) return false;
    // Example: with a threshold of 1.33 and a dead band of 0.1, a value of 1.2 raises the alarm.
    // It stays raised at 1.40 and clears at 1.43.
    if (!on && capability < threshold) {
        on = true;
        return true;
    }
    if (on && capability >= threshold + deadBand) {
        on = false;
        return true;
    }
    return false;
}

bool RuleAlarm::Step(bool fired, int quietSubgroups) {
    if (fired) {
        // A firing while the alarm is on restarts the quiet count but reports no change.
        quiet = 0;
        if (on) return false;
        on = true;
        return true;
    }
    if (!on) return false;
    // With quietSubgroups = 8 the alarm clears at the 8th subgroup in a row without a firing.
    if (++quiet < quietSubgroups) return false;
    on = false;
    quiet = 0;
    return true;
}

StatsSession StartStats(const EvaluationTable& table, const StatsConfig& config) {
    StatsSession s;
    s.table = table;
    s.config = config;
    s.constants = ChartConstantsFor(config.subgroupSize);
    int rows = 0;
    if (!IsThresholdMode(table.evalMode))
        rows = table.evalMode == kEvalCol2 ? std::min(table.rowCount, 2) : table.rowCount;
    s.rows.resize(static_cast<std::size_t>(std::max(rows, 0)));
    return s;
}

void AddStatsFrame(StatsSession& s, const std::array<std::uint16_t, 3>& coords,
                   std::uint16_t color) {
    ++s.frames;
    // kStatsAxes is 3, so this binds to coords without copying.
    const std::array<std::uint16_t, kStatsAxes>& x = coords;
    const int rows = static_cast<int>(s.rows.size());
    if (s.table.evalMode == kEvalCol2) {
        bool taken = false;
        for (int r = 0; r < rows; ++r) {
            // A COL2 frame may be added to several rows but counts once in frames. It is
            // unclassified only when no row took it.
            if (color != kNoColour && (color >> r) & 1) {
                AddToRow(s, r, x);
                taken = true;
            }
        }
        if (!taken) ++s.unclassified;
        return;
    }
    // In the other modes COLOR is a row index; any value at or beyond the row count is
    // unclassified.
    if (color < rows)
        AddToRow(s, color, x);
    else
        ++s.unclassified;
}

RowSummary SummariseRow(const StatsSession& s, int row) {
    return SummariseRow(row, s.rows[static_cast<std::size_t>(row)].moments,
                        s.table.rows[static_cast<std::size_t>(row)], s.table.evalMode,
                        s.table.calcMode);
}

std::vector<SubgroupPoint> ChartPoints(const RowStats& row) {
    std::vector<SubgroupPoint> points;
    points.reserve(row.chart.size());
    for (std::size_t i = 0; i < row.chart.size(); ++i)
        points.push_back(row.chart[(row.chartNext + i) % row.chart.size()]);
    return points;
}

std::array<const char*, kStatsAxes> AxisNames(std::uint16_t calcMode) {
    if (IsSiMode(calcMode)) return {"s", "i", "M"};
    return {"X", "Y", "INT"};
}
