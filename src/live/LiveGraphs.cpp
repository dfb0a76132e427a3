// The taught regions and the intensity band in the 2D/3D graphs, and the single-signal graphs
// of GRAPHP.

#include <qcustomplot.h>
#include <QComboBox>
#include <QPointer>
#include <QSpinBox>
#include <QTableWidget>

#include "Controls.h"
#include "Live.h"
#include "LiveHold.h"
#include "PanelControls.h"
#include "Panels.h"
#include "ParameterView.h"

// Bounds of the taught regions as last computed by PlotTaughtRegions. They cover all 64 rows in
// the calculation mode that was shown at the time.
TaughtBounds g_graphBounds;

namespace {

// Returns the background of the row's colour cell in the teach table as 0xRRGGBB. It falls back to
// black when the table or that cell does not exist. This is the default target of
// g_rowColorLookup.
std::uint32_t TeachTableRowColor(int row) {
    const QTableWidget* table = g_ui.teachTable;
    const QTableWidgetItem* item = table ? table->item(row, kTeachColorColumn) : nullptr;
    return item ? RgbFromColor(item->background().color()) : 0x000000;
}

constexpr std::uint32_t kBandColor = 0x408080;

// Reads the value columns of one row from the shown parameters, not the stored block. A row
// outside 0..kTeachRows-1 gives five zeros.
std::array<int, 5> TeachRow(int row) {
    std::array<int, 5> values = {};
    if (row < 0 || row >= static_cast<int>(kTeachRows)) return values;
    const ParameterModel& shown = ShownParameters();
    for (std::size_t c = 0; c < kTeachValuesPerRow; ++c)
        values[c] = shown.Cell(static_cast<std::size_t>(row), kRwValue0 + c);
    return values;
}

// The 64 circles of one graph, made once per plot and then only moved and recoloured.
struct RegionItems {
    QPointer<QCustomPlot> plot;
    std::array<QCPItemEllipse*, kTeachRowCount> circles = {};
};

// 0: 2D first/second; 1: 3D first/second; 2: 3D first/intensity; 3: 3D second/intensity.
std::array<RegionItems, 4> g_regions;

struct BandItem {
    QPointer<QCustomPlot> plot;
    QCPItemRect* rect = nullptr;
};
BandItem g_band;

// The circles are created only the first time a plot is met, or when the slot's plot differs. A
// deleted plot nulls the QPointer, so a new plot always gets fresh items. After that, each redraw
// only moves the existing items.
RegionItems& RegionsOf(std::size_t index, QCustomPlot* plot) {
    RegionItems& r = g_regions[index];
    if (r.plot != plot) {
        r.plot = plot;
        for (QCPItemEllipse*& circle : r.circles) {
            circle = new QCPItemEllipse(plot);
            circle->setBrush(Qt::NoBrush);
            circle->setSelectable(false);
        }
    }
    return r;
}

// The ellipse is set by its bounding box in plot coordinates, where y grows upward, so the
// top-left corner takes y1. For centre (500,300) with tolerance 50 this gives top-left (450,350)
// and bottom-right (550,250).
void PlaceCircle(QCPItemEllipse* circle, int x0, int y0, int x1, int y1, const QPen& pen) {
    circle->topLeft->setCoords(x0, y1);
    circle->bottomRight->setCoords(x1, y0);
    circle->setPen(pen);
}

// GRAPHP signals in selector order, with their trace colours.
constexpr std::array<std::uint32_t, kSignalCount> kSignalColors = {
    0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0x00FF00, 0x008080, 0x008080};

// n counts samples since the last reset and is the x of the next sample. previous/current hold the
// last two samples with their x values, previousN and currentN.
struct SignalGraphState {
    int n = 0;  // sample counter
    int previousN = 0;
    int currentN = 0;
    std::array<std::int16_t, kSignalCount> previous = {};
    std::array<std::int16_t, kSignalCount> current = {};
};
SignalGraphState g_signalGraph;

// Current values of the seven signals as the graphs hold them (16-bit integers).
std::array<std::int16_t, kSignalCount> SignalValues() {
    const DataFrame& f = g_dataFrame;
    const std::size_t words[kSignalCount] = {kDwRed, kDwGreen, kDwBlue, kDwXs,
                                             kDwYi,  kDwIntM,  kDwTemp};
    std::array<std::int16_t, kSignalCount> v = {};
    for (std::size_t s = 0; s < kSignalCount; ++s) {
        v[s] = static_cast<std::int16_t>(f.words[words[s]]);
    }
    return v;
}

// Each single-signal plot holds one trace as graph 0. It is created with the signal's colour the
// first time the plot is used.
QCPGraph* SignalTrace(std::size_t s) {
    QCustomPlot* plot = g_ui.graph.graphs[s];
    if (plot->graphCount() == 0) {
        QCPGraph* trace = plot->addGraph();
        trace->setPen(QPen(ColorFromRgb(kSignalColors[s]), 1));
    }
    return plot->graph(0);
}

}  // namespace

// Maps a teach row to its colour. Callers check it for null and then fall back to black for
// circles and grey for replayed points.
RowColorLookup g_rowColorLookup = &TeachTableRowColor;

// The intensity band is refreshed first, even when the region graphs are missing. Each row then
// gets one circle in every projection. The intensity axis uses ci ± ti, while the first and second
// coordinates use ± t.
void PlotTaughtRegions() {
    PlotSelectedIntensityBand();
    const DataPanelUi& d = g_ui.data;
    if (!d.graph2dXy || !g_ui.teachTable) return;
    // The calculation mode decides which teach column is the tolerance and which is the intensity
    // (see TaughtRegionOfRow).
    const int mode = ShownWord(kPwCalcMode);
    QCustomPlot* plots[4] = {d.graph2dXy, d.graph3dXy, d.graph3dXi, d.graph3dYi};
    TeachValues rows = {};
    for (int r = 0; r < kTeachRowCount; ++r) {
        const std::size_t row = static_cast<std::size_t>(r);
        rows[row] = TeachRow(r);
        const TaughtRegion g = TaughtRegionOfRow(rows[row], mode);
        const QPen pen(ColorFromRgb(g_rowColorLookup ? g_rowColorLookup(r) : 0), 1);
        // Every row is drawn, active or not.
        PlaceCircle(RegionsOf(0, plots[0]).circles[row], g.c1 - g.t, g.c2 - g.t, g.c1 + g.t,
                    g.c2 + g.t, pen);
        PlaceCircle(RegionsOf(1, plots[1]).circles[row], g.c1 - g.t, g.c2 - g.t, g.c1 + g.t,
                    g.c2 + g.t, pen);
        PlaceCircle(RegionsOf(2, plots[2]).circles[row], g.c1 - g.t, g.ci - g.ti, g.c1 + g.t,
                    g.ci + g.ti, pen);
        PlaceCircle(RegionsOf(3, plots[3]).circles[row], g.c2 - g.t, g.ci - g.ti, g.c2 + g.t,
                    g.ci + g.ti, pen);
    }
    // The bounds come from the same rows the circles were drawn from, so graph ranges and circles
    // agree.
    g_graphBounds = ComputeTaughtBounds(rows, mode);
    for (QCustomPlot* plot : plots)
        QueuePlotPaint(plot);
    ShowTaughtOverlaps();
}

// Draws the intensity range of the row selected in rowNo as a filled rectangle from y 0 to 100 on
// the 2D intensity graph. For intensity 800 with width 100, the rectangle spans x 700..900.
void PlotSelectedIntensityBand() {
    QCustomPlot* plot = g_ui.data.graph2dInt;
    if (!plot || !g_ui.teachTable || !g_ui.teach.rowNo) return;
    // A row number beyond the table shows the last row, and a negative one shows row 0.
    const int n = std::clamp(GetCtrlValInt(g_ui.teach.rowNo), 0, kTeachRowCount - 1);
    const IntensityBand band = IntensityBandOfRow(TeachRow(n), ShownWord(kPwCalcMode));
    if (g_band.plot != plot) {
        g_band.plot = plot;
        g_band.rect = new QCPItemRect(plot);
        g_band.rect->setPen(QPen(ColorFromRgb(kBandColor)));
        g_band.rect->setBrush(QBrush(ColorFromRgb(kBandColor)));
        g_band.rect->setSelectable(false);
    }
    g_band.rect->topLeft->setCoords(band.lo, 100.0);
    g_band.rect->bottomRight->setCoords(band.hi, 0.0);
    QueuePlotPaint(plot);
}

// Hides every signal plot and then shows only the selected one. A selection outside
// 0..kSignalCount-1 falls back to the red signal.
void ShowSelectedSignalGraph() {
    const GraphPanelUi& g = g_ui.graph;
    if (!g.signal) return;
    int selected = GetCtrlValInt(g.signal);
    if (selected < 0 || selected >= kSignalCount) selected = kSignalRed;
    for (QCustomPlot* plot : g.graphs)
        SetCtrlVisible(plot, false);
    SetCtrlVisible(g.graphs[static_cast<std::size_t>(selected)], true);
}

// The current frame becomes both previous and current sample, and every trace is emptied. The next
// update therefore starts a new line at x 0.
void ResetSignalGraphPanel() {
    g_signalGraph.n = 0;
    g_signalGraph.previousN = g_signalGraph.currentN = 0;
    g_signalGraph.current = g_signalGraph.previous = SignalValues();
    for (QCustomPlot* plot : g_ui.graph.graphs) {
        if (!plot) continue;
        if (plot->graphCount() > 0) plot->graph(0)->data()->clear();
        QueuePlotPaint(plot);
    }
}

int SignalGraphSampleCount() {
    return g_signalGraph.n;
}

// Writes the seven numeric displays through ShowValue, which may defer them while held. It then
// moves current into previous and appends the new sample at x = n to every trace.
void UpdateSignalGraphPanel() {
    const GraphPanelUi& g = g_ui.graph;
    if (!g.red) return;
    const DataFrame& f = g_dataFrame;
    ShowValue(g.red, static_cast<int>(f.words[kDwRed]));
    ShowValue(g.green, static_cast<int>(f.words[kDwGreen]));
    ShowValue(g.blue, static_cast<int>(f.words[kDwBlue]));
    ShowValue(g.x, static_cast<int>(f.words[kDwXs]));
    ShowValue(g.y, static_cast<int>(f.words[kDwYi]));
    ShowValue(g.intensity, static_cast<int>(f.words[kDwIntM]));
    ShowValue(g.temperature, static_cast<int>(f.words[kDwTemp]));

    SignalGraphState& s = g_signalGraph;
    const auto values = SignalValues();
    s.previousN = s.currentN;
    s.previous = s.current;
    s.currentN = s.n;
    s.current = values;
    if (s.n == 0) s.previous = values;  // the first segment is a single point

    for (std::size_t i = 0; i < kSignalCount; ++i) {
        QCustomPlot* plot = g.graphs[i];
        QCPGraph* trace = SignalTrace(i);
        // The trace is one line through every sample, so the segment from the previous
        // sample ends at the point added here; sample 0 starts a new line with one point.
        if (s.n == 0) trace->data()->clear();
        // When n is past 0 but the trace is empty, for example just created by SignalTrace, the
        // previous sample is put back first. That way the new point still draws a segment from it.
        if (s.n != 0 && trace->data()->isEmpty()) trace->addData(s.previousN, s.previous[i]);
        trace->addData(s.currentN, s.current[i]);
        // The x axis grows by a quarter beyond the newest sample, so it is not widened at every
        // sample. Sample 80 past an upper bound of 79 gives an upper bound of 100. The y axis only
        // ever expands, to the value exactly.
        if (s.currentN > plot->xAxis->range().upper) plot->xAxis->setRangeUpper(s.currentN * 1.25);
        if (s.current[i] > plot->yAxis->range().upper) plot->yAxis->setRangeUpper(s.current[i]);
        if (s.current[i] < plot->yAxis->range().lower) plot->yAxis->setRangeLower(s.current[i]);
        QueuePlotPaint(plot);
    }
    // n is incremented after drawing, so SignalGraphSampleCount reports the number of samples
    // drawn since the reset.
    ++s.n;
}

// Runs only when the third INT chart exists and its y axis is manual. All three charts then get
// 0..top. In the s/i/M mode the tops are 10000, 5000 and 1200; otherwise each top is 4096.
void ApplyCoordinateChartRanges(bool siMode) {
    auto& charts = g_ui.data.intCharts;
    if (!charts[2] || IsAxisAutoscaled(charts[2]->yAxis)) return;
    const double top[3] = {siMode ? 10000.0 : 4096.0, siMode ? 5000.0 : 4096.0,
                           siMode ? 1200.0 : 4096.0};
    for (int i = 0; i < 3; ++i) {
        SetAxisAutoscale(charts[i]->yAxis, false);
        charts[i]->yAxis->setRange(0.0, top[i]);
        charts[i]->replot(QCustomPlot::rpQueuedReplot);
    }
}
