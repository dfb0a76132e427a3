#pragma once
// The calculations behind the live displays and graphs, free of widgets so that each one can
// be called on its own: raw spread, output LEDs, current colour, graph histories, the span
// rule and axis ranges of the 2D/3D graphs, the bounds of the taught regions and the
// intensity band.

#include <array>
#include <cstdint>

#include "DataFrame.h"

// max(words 11..13) - min(words 11..13), unsigned.
std::uint16_t RawSpread(const DataFrame& frame);

// OUT0/OUT1 for a detected colour in the evaluation modes above 2: COL as two output bits,
// where any value of 2 or more lights OUT1 and leaves COL - 2 for OUT0 (255 lights both).
struct OutputLeds {
    bool out0 = false;
    bool out1 = false;
};
OutputLeds OutputLedsOfColor(std::uint16_t col);
inline constexpr bool ShowsOutputLeds(int evalMode) {
    return evalMode > 2;
}

// 0xRRGGBB of the live colour indicator: each channel / 16 (integer division), limited to
// 255 for values beyond the 12-bit scale.
std::uint32_t CurrentColorOf(std::uint16_t red, std::uint16_t green, std::uint16_t blue);

// The last 100 frames for the strip charts, oldest first, newest last. Zero at start.
inline constexpr int kHistoryFrames = 100;
struct GraphHistory {
    std::array<double, 3 * kHistoryFrames> rgb = {};    // interleaved RED, GREEN, BLUE triples
    std::array<double, kHistoryFrames> first = {};      // X or s
    std::array<double, kHistoryFrames> second = {};     // Y or i
    std::array<double, kHistoryFrames> intensity = {};  // INT or M
};

// Shifts every history left in place (the vacated entries become 0) and stores the frame's
// values as the newest entries. No allocation.
void PushFrameIntoHistory(GraphHistory& history, const DataFrame& frame);

// The span rule of one coordinate: the window [lo, hi] of the taught regions widened to reach
// the current value v. Integer arithmetic, division truncating toward zero.
struct SpanCentre {
    int span = 0;
    int centre = 0;
};
SpanCentre SpanAndCentre(int v, int lo, int hi);

// Manual axis range of a 2D/3D graph: centre -/+ (half + 25).
struct AxisRange {
    double lo = 0.0;
    double hi = 0.0;
    bool operator==(const AxisRange&) const = default;
};
AxisRange GraphAxisRange(int centre, int half);

// The two square ranges of one XY graph from the span rule of its two coordinates: both axes
// get half = max(span1, span2) / 2 so that circles stay round.
struct XyRanges {
    AxisRange x;
    AxisRange y;
};
XyRanges XyGraphRanges(SpanCentre a, SpanCentre b);

// The ranges an XY graph shows in a plot area of widthPx x heightPx pixels, so that one unit
// takes as many pixels across as up and circles stay round: the axis whose range would be
// drawn more stretched widens about its centre, the other keeps its range exactly. A square
// area keeps both ranges of XyGraphRanges; an area without size changes nothing.
XyRanges SquarePixelRanges(const XyRanges& ranges, double widthPx, double heightPx);

// Bounds of the taught regions, index 0 first coordinate, 1 second, 2 intensity.
struct TaughtBounds {
    std::array<int, 3> min = {0, 0, 0};
    std::array<int, 3> max = {10000, 10000, 10000};
    bool operator==(const TaughtBounds&) const = default;
};

// The five value columns (1..5) of each teach row, as signed integers.
using TeachValues = std::array<std::array<int, 5>, 64>;

// The circle geometry of one row in a calculation mode: modes 0/1 tolerance = column 3,
// intensity = column 4, intensity tolerance = column 5; modes 2/3 tolerance = column 4 for
// all three coordinates, intensity = column 3.
struct TaughtRegion {
    int c1 = 0;
    int c2 = 0;
    int ci = 0;
    int t = 0;
    int ti = 0;
};
TaughtRegion TaughtRegionOfRow(const std::array<int, 5>& row, int calcMode);

// Bounds over every row with column 1 or column 2 above 10 (others count as empty); a
// coordinate that no row reached gets 0..10000.
TaughtBounds ComputeTaughtBounds(const TeachValues& rows, int calcMode);

// The intensity band of one teach row: (v - w) limited to at least 0 .. (v + w) limited to at
// most 4096, with v the intensity column and w the column after it (4/5 in modes 0/1, 3/4 in
// modes 2/3).
struct IntensityBand {
    int lo = 0;
    int hi = 0;
};
IntensityBand IntensityBandOfRow(const std::array<int, 5>& row, int calcMode);

// x of the intensity cursor of the 2D page: the intensity, but at most 1200.0 in the s/i/M
// modes (1, 3).
double IntensityCursorX(std::uint16_t intensity, int calcMode);

// Top of the manual left y axes of the three INT-page charts (X/s, Y/i, INT/M).
std::array<double, 3> IntChartTops(int calcMode);
