#pragma once
// Statistics of each evaluated teach row over the frames the classification puts in it: the
// spread of the row's frames in its own coordinates (X, Y, INT or s, i, M), how well they sit
// inside the row's tolerance region, X-bar/R control charts with the classic run rules, and
// alarms that do not flap. Frames come one at a time and cost O(1) each, so the same session
// serves a record file, a history range or a running GO.
//
// Conventions:
//  - axes 0, 1, 2 are the calculation mode's first and second coordinate and its intensity;
//  - standard deviations and covariances are sample figures (divided by n - 1);
//  - a figure that cannot be had (fewer than two frames, a region the evaluation mode does not
//    bound) is NaN; the text formats print it as "-" (null in JSON);
//  - subgroups are numbered from 0 here; the text formats count them from 1.
// Standard library only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "TeachClassify.h"

inline constexpr int kStatsAxes = 3;

// Subgroup sizes the control-chart constants are tabled for.
inline constexpr int kSubgroupSizeMin = 2;
inline constexpr int kSubgroupSizeMax = 10;
// Subgroups a baseline may hold (they are kept until the limits are known).
inline constexpr int kBaselineCountMax = 1000;
// Subgroups kept per row for drawing the charts (the latest ones).
inline constexpr std::size_t kChartSubgroupsKept = 2000;
// Run-rule and alarm events kept per session for the report; the rest are only counted.
inline constexpr std::size_t kStatsEventsKept = 1000;

// Capability thresholds an operator may set.
inline constexpr double kCapabilityThresholdMin = 0.01;
inline constexpr double kCapabilityThresholdMax = 10.0;

struct StatsConfig {
    int subgroupSize = 5;    // frames per subgroup, kSubgroupSizeMin..kSubgroupSizeMax
    int baselineFirst = 0;   // first subgroup of the baseline
    int baselineCount = 20;  // subgroups in the baseline, 1..kBaselineCountMax
    // Capability alarm: raised when the row's capability drops below the threshold, cleared
    // only when it is back at the threshold plus the dead band; judged once the row has
    // capabilityMinFrames frames.
    double capabilityThreshold = 1.33;
    double capabilityDeadBand = 0.1;
    int capabilityMinFrames = 30;
    // Run-rule alarm: raised by any rule firing on the row, cleared after this many subgroups
    // in a row without one.
    int ruleQuietSubgroups = 8;
};

// What is wrong with a configuration, in one line; empty when it is usable.
std::string StatsConfigProblem(const StatsConfig& config);

// The control-chart constants for subgroups of n frames (n within the tabled sizes).
struct ChartConstants {
    double a2 = 0.0;
    double d3 = 0.0;
    double d4 = 0.0;
};
ChartConstants ChartConstantsFor(int n);

// Running count and sums of a cloud of points. The coordinates are 16-bit integers, so the sums
// of the values and of their products are kept exactly (the products in 128 bits) and the means
// and covariances follow from them without rounding or cancellation, however many points and
// however far from zero they lie; a point costs a few integer additions.
struct Moments {
    std::uint64_t n = 0;
    std::array<std::uint64_t, kStatsAxes> sum{};
    std::array<unsigned __int128, 6> products{};  // sums of xx, xy, xz, yy, yz, zz

    double Mean(int axis) const;            // NaN without points
    double Covariance(int i, int j) const;  // NaN below two points
    double Sd(int axis) const;              // NaN below two points
};
void AddPoint(Moments& m, const std::array<std::uint16_t, kStatsAxes>& x);

// The covariance ellipse of the first two axes: its semi-axes are the standard deviations
// along the principal directions, major first; the angle (degrees, -90 < angle <= 90) is that
// of the major axis, measured from the first axis towards the second.
struct Ellipse {
    double major = 0.0;
    double minor = 0.0;
    double angle = 0.0;
};
Ellipse CovarianceEllipse(const Moments& m);

// margin / (3 sd): infinite with the margin's sign when sd is 0 (0 for a zero margin); NaN
// when either is NaN.
double CapabilityIndex(double margin, double sd);

// The figures of one row.
struct RowSummary {
    int row = 0;
    std::uint64_t frames = 0;
    std::array<double, kStatsAxes> mean{};
    std::array<double, kStatsAxes> sd{};
    Ellipse ellipse;
    // Distance of the mean inside the colour boundary (negative outside): the circle of the
    // 2D modes in the colour plane, the sphere of the 3D modes.
    double margin = 0.0;
    // 2D modes: distance of the mean intensity inside its band; NaN in the 3D modes.
    double intensityMargin = 0.0;
    // Per axis: the margin to the region's extent along that axis (centre +- colour tolerance,
    // the band for the 2D intensity) over three standard deviations.
    std::array<double, kStatsAxes> axisCapability{};
    // The margin to the circle (sphere) over three standard deviations taken along the line
    // from the centre through the mean, where the boundary is nearest; with the mean on the
    // centre, along the widest spread.
    double regionCapability = 0.0;
    // What the capability alarm watches: the lower of the region's and (2D) the band's.
    double capability = 0.0;
};
// The row's figures from its moments, its region and the modes.
RowSummary SummariseRow(int row, const Moments& m, const EvaluatedRow& region,
                        std::uint16_t evalMode, std::uint16_t calcMode);

enum class RunRule : std::uint8_t {
    kBeyondLimits,  // a point beyond the control limits (X-bar or R chart)
    kEightOneSide,  // 8 X-bar points in a row on one side of the centre line
    kSixTrend,      // 6 X-bar points in a row each higher (or each lower) than the one before
};
const char* RunRuleText(RunRule rule);

struct ChartLimits {
    double centre = 0.0;
    double lower = 0.0;
    double upper = 0.0;
};

// Control limits of one axis from the baseline's subgroups: X-bar chart centre the mean of the
// subgroup means, limits +- A2 times the mean range; R chart centre the mean range, limits
// D3 and D4 times it.
struct AxisLimits {
    ChartLimits xbar;
    ChartLimits range;
};
AxisLimits LimitsFromBaseline(double meanOfMeans, double meanRange, int subgroupSize);

// The run rules of one axis, one subgroup after another (a name of its own: the platform has
// a RunState of the program's runs).
struct RunRuleState {
    int side = 0;     // -1 below the centre line, +1 above, 0 none yet or on it
    int sideRun = 0;  // points in a row on that side
    bool haveLast = false;
    double last = 0.0;
    int rising = 0;  // points in a row, each higher than the one before (1: a single point)
    int falling = 0;
};
struct RuleHit {
    RunRule rule;
    bool rangeChart;  // true: the R chart's point
};
// Judges the next subgroup (mean xbar, range r) against limits and appends the rules it fires
// to hits. A point on a limit is not beyond it; a point on the centre line ends a run on one
// side; an equal neighbour ends a trend. A run that goes on fires again with every point.
void JudgeSubgroup(RunRuleState& state, const AxisLimits& limits, double xbar, double r,
                   std::vector<RuleHit>& hits);

struct SubgroupPoint {
    std::uint64_t index = 0;
    std::array<double, kStatsAxes> mean{};
    std::array<double, kStatsAxes> range{};
};

struct RuleEvent {
    int row = 0;
    std::uint64_t subgroup = 0;
    int axis = 0;
    bool rangeChart = false;
    RunRule rule = RunRule::kBeyondLimits;
};

enum class AlarmKind : std::uint8_t { kCapability, kRunRule };
struct AlarmEvent {
    int row = 0;
    std::uint64_t subgroup = 0;  // the subgroup whose close changed it
    AlarmKind kind = AlarmKind::kCapability;
    bool raised = false;      // false: cleared
    double capability = 0.0;  // the capability that changed it (capability alarms)
};

// A two-state alarm with a dead band: raised at or beyond one threshold, cleared only at the
// other.
struct CapabilityAlarm {
    bool on = false;
    // Steps the alarm with the latest capability; true when its state changed. A NaN leaves
    // it as it is.
    bool Step(double capability, double threshold, double deadBand);
};
struct RuleAlarm {
    bool on = false;
    int quiet = 0;  // subgroups since the last rule fired
    // Steps the alarm at a subgroup's close; true when its state changed.
    bool Step(bool fired, int quietSubgroups);
};

// The smallest values of a subgroup without frames: any frame's value is at most these, so a
// frame needs no test for being the subgroup's first.
inline constexpr std::array<std::uint16_t, kStatsAxes> kEmptySubgroupMin = {0xFFFF, 0xFFFF, 0xFFFF};

// Everything kept for one row.
struct RowStats {
    Moments moments;
    // The open subgroup.
    int inSubgroup = 0;
    std::array<std::uint32_t, kStatsAxes> subgroupSum{};
    std::array<std::uint16_t, kStatsAxes> subgroupMin = kEmptySubgroupMin;
    std::array<std::uint16_t, kStatsAxes> subgroupMax{};
    std::uint64_t subgroups = 0;  // closed so far
    // Baseline: sums of the subgroup means and ranges, its subgroups until the limits are
    // known, then the limits.
    std::array<double, kStatsAxes> baselineMeanSum{};
    std::array<double, kStatsAxes> baselineRangeSum{};
    std::vector<SubgroupPoint> baseline;
    bool limitsKnown = false;
    std::array<AxisLimits, kStatsAxes> limits{};
    std::array<RunRuleState, kStatsAxes> runs{};
    // The latest subgroups, for the charts (a ring of kChartSubgroupsKept).
    std::vector<SubgroupPoint> chart;
    std::size_t chartNext = 0;
    CapabilityAlarm capabilityAlarm;
    RuleAlarm ruleAlarm;
};

struct StatsSession {
    EvaluationTable table;
    StatsConfig config;
    ChartConstants constants;
    std::vector<RowStats> rows;         // one per evaluated row; none in the threshold modes
    std::uint64_t frames = 0;           // frames seen
    std::uint64_t unclassified = 0;     // of them, frames no row took
    std::vector<RuleEvent> ruleEvents;  // the first kStatsEventsKept
    std::uint64_t ruleEventCount = 0;
    std::vector<AlarmEvent> alarmEvents;  // the first kStatsEventsKept
    std::uint64_t alarmEventCount = 0;
    std::vector<RuleHit> hits;  // the rules one subgroup fires, kept for its capacity
};

// A session over table's evaluated rows; config must be usable (StatsConfigProblem).
StatsSession StartStats(const EvaluationTable& table, const StatsConfig& config);

// The next frame: its coordinates and the COLOR the classification gave it. COL2 gives a
// frame to each row whose bit is set; the other modes to the row COLOR names.
void AddStatsFrame(StatsSession& session, const std::array<std::uint16_t, 3>& coords,
                   std::uint16_t color);

RowSummary SummariseRow(const StatsSession& session, int row);

// The row's kept subgroups, oldest first.
std::vector<SubgroupPoint> ChartPoints(const RowStats& row);

// Axis names of the calculation mode: "X", "Y", "INT" or "s", "i", "M".
std::array<const char*, kStatsAxes> AxisNames(std::uint16_t calcMode);
