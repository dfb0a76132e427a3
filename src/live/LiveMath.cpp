/*
 * Widget-free calculations behind the live displays. They reduce a frame's raw channels to a
 * spread, a colour code to two LED bits and the RGB values to an indicator colour. They also shift
 * the strip-chart histories and turn teach rows into circle geometry, axis ranges, bounds and an
 * intensity band. Each result depends only on the arguments, so the graph code feeds in frame
 * words and shown parameters and draws what comes back.
 */
#include "LiveMath.h"

#include <algorithm>
#include <cstring>

std::uint16_t RawSpread(const DataFrame& frame) {
    const std::uint16_t r = frame.words[kDwRawRed];
    const std::uint16_t g = frame.words[kDwRawGreen];
    const std::uint16_t b = frame.words[kDwRawBlue];
    // hi is never below lo, so the difference cannot wrap. For r=900, g=1200, b=700 the spread is
    // 1200-700=500.
    std::uint16_t hi = r >= g ? r : g;
    if (b >= hi) hi = b;
    std::uint16_t lo = r <= g ? r : g;
    if (b <= lo) lo = b;
    return static_cast<std::uint16_t>(hi - lo);
}

// COL 3 sets OUT1 and leaves 1, which lights OUT0 as well. COL 1 lights OUT0 only, and 0 lights
// neither.
OutputLeds OutputLedsOfColor(std::uint16_t col) {
    int c = col;
    OutputLeds leds;
    if (c >= 2) {
        leds.out1 = true;
        c -= 2;
    }
    leds.out0 = c >= 1;
    return leds;
}

std::uint32_t CurrentColorOf(std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
    // For example, 4095/16 gives 255, while 4100/16 gives 256, which is limited to 255.
    auto channel = [](std::uint16_t v) { return std::min<std::uint32_t>(v / 16u, 255u); };
    return channel(red) << 16 | channel(green) << 8 | channel(blue);
}

namespace {

// Analysis-library Shift by -n: every entry moves n places toward the front, the last n
// become 0.
template <std::size_t N>
void ShiftLeft(std::array<double, N>& values, std::size_t n) {
    // memmove is used because source and target overlap. n must not exceed N; the callers pass 1
    // or 3.
    std::memmove(values.data(), values.data() + n, (N - n) * sizeof(double));
    std::fill(values.end() - static_cast<std::ptrdiff_t>(n), values.end(), 0.0);
}

}  // namespace

void PushFrameIntoHistory(GraphHistory& history, const DataFrame& frame) {
    // The RGB history moves by three, so each frame's triple stays together, with the newest at
    // indices 297..299.
    ShiftLeft(history.rgb, 3);
    history.rgb[3 * kHistoryFrames - 3] = frame.words[kDwRed];
    history.rgb[3 * kHistoryFrames - 2] = frame.words[kDwGreen];
    history.rgb[3 * kHistoryFrames - 1] = frame.words[kDwBlue];
    ShiftLeft(history.first, 1);
    history.first[kHistoryFrames - 1] = frame.words[kDwXs];
    ShiftLeft(history.second, 1);
    history.second[kHistoryFrames - 1] = frame.words[kDwYi];
    ShiftLeft(history.intensity, 1);
    history.intensity[kHistoryFrames - 1] = frame.words[kDwIntM];
}

// With lo=100 and hi=300: v=400 gives span 300, centre 250. v=50 gives span 250, centre 175. v
// inside the window gives span 200, centre 200.
SpanCentre SpanAndCentre(int v, int lo, int hi) {
    SpanCentre s;
    if (v > hi) {
        s.span = v - lo;
        s.centre = lo + s.span / 2;
    } else if (v < lo) {
        s.span = hi - v;
        s.centre = v + s.span / 2;
    } else {
        s.span = hi - lo;
        s.centre = lo + s.span / 2;
    }
    return s;
}

AxisRange GraphAxisRange(int centre, int half) {
    // For centre 200 and half 150, the range is 25..375.
    return {static_cast<double>(centre - half - 25), static_cast<double>(centre + half + 25)};
}

XyRanges XyGraphRanges(SpanCentre a, SpanCentre b) {
    // Both axes take half the larger span, so one unit covers the same range on x and y.
    const int half = std::max(a.span, b.span) / 2;
    return {GraphAxisRange(a.centre, half), GraphAxisRange(b.centre, half)};
}

XyRanges SquarePixelRanges(const XyRanges& ranges, double widthPx, double heightPx) {
    if (!(widthPx > 0.0) || !(heightPx > 0.0)) return ranges;
    // For x 0..1000 in 500 px (2 units/px) and y 0..300 in 300 px (1 unit/px), the scale is 2
    // units/px. y widens to 600 units about 150, giving -150..450, while x is unchanged.
    const double unitsPerPixel =
        std::max((ranges.x.hi - ranges.x.lo) / widthPx, (ranges.y.hi - ranges.y.lo) / heightPx);
    // Only ever wider: the axis that sets the scale keeps its range bit for bit.
    const auto widen = [](AxisRange r, double size) {
        if (!(size > r.hi - r.lo)) return r;
        const double centre = (r.lo + r.hi) / 2.0;
        return AxisRange{centre - size / 2.0, centre + size / 2.0};
    };
    return {widen(ranges.x, unitsPerPixel * widthPx), widen(ranges.y, unitsPerPixel * heightPx)};
}

TaughtRegion TaughtRegionOfRow(const std::array<int, 5>& row, int calcMode) {
    TaughtRegion r;
    r.c1 = row[0];
    r.c2 = row[1];
    // In modes 2/3, row[4] is not used, and one tolerance serves all three coordinates.
    if (calcMode >= 2) {
        r.ci = row[2];
        r.t = row[3];
        r.ti = r.t;
    } else {
        r.t = row[2];
        r.ci = row[3];
        r.ti = row[4];
    }
    return r;
}

TaughtBounds ComputeTaughtBounds(const TeachValues& rows, int calcMode) {
    TaughtBounds b;
    // Starting min at 10000 and max at 0 lets the first counted row set both. A row with c1 and c2
    // both at 10 or less counts as empty.
    b.min = {10000, 10000, 10000};
    b.max = {0, 0, 0};
    for (const auto& row : rows) {
        const TaughtRegion r = TaughtRegionOfRow(row, calcMode);
        if (!(r.c1 > 10 || r.c2 > 10)) continue;
        b.min[0] = std::min(b.min[0], r.c1 - r.t);
        b.max[0] = std::max(b.max[0], r.c1 + r.t);
        b.min[1] = std::min(b.min[1], r.c2 - r.t);
        b.max[1] = std::max(b.max[1], r.c2 + r.t);
        b.min[2] = std::min(b.min[2], r.ci - r.ti);
        b.max[2] = std::max(b.max[2], r.ci + r.ti);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // A coordinate that no row reached ends with min 10000 and max 0, and the swap turns it
        // into 0..10000.
        if (b.max[i] < b.min[i]) std::swap(b.min[i], b.max[i]);
    }
    return b;
}

IntensityBand IntensityBandOfRow(const std::array<int, 5>& row, int calcMode) {
    // For v=800 and w=100 the band is 700..900. For v=50 and w=100 the lower end is limited,
    // giving 0..150.
    const std::size_t vColumn = calcMode >= 2 ? 2 : 3;  // column 3 or 4, 0-based
    const int v = row[vColumn];
    const int w = row[vColumn + 1];
    return {std::max(v - w, 0), std::min(v + w, 4096)};
}

double IntensityCursorX(std::uint16_t intensity, int calcMode) {
    // In modes 1 and 3 the cursor stops at 1200, which is the top IntChartTops gives the intensity
    // chart in those modes.
    if ((calcMode == 1 || calcMode == 3) && intensity > 1200) return 1200.0;
    return intensity;
}

std::array<double, 3> IntChartTops(int calcMode) {
    if (calcMode == 1 || calcMode == 3) return {10000.0, 5000.0, 1200.0};
    return {4096.0, 4096.0, 4096.0};
}
