// What the operator sees of each frame: numeric displays, LEDs, colour indicator, strip charts
// and the cursors of the 2D/3D graphs.

#include <qcustomplot.h>
#include <QComboBox>
#include <QFrame>
#include <QHash>
#include <QLCDNumber>
#include <QPointer>
#include <QSet>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <utility>

#include "Controls.h"
#include "GraphCursors.h"
#include "Live.h"
#include "LiveDisplays.h"
#include "LiveHold.h"
#include "PanelControls.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "ParameterView.h"

GraphHistory g_graphHistory;
std::uint32_t g_currentColor = 0;

namespace {

constexpr int kPaintIntervalMs = 25;

// What the held widgets still owe the latest frame.
struct HeldWrites {
    bool displays = false;
    bool rawRgb = false;
    bool graphs = false;
    bool graphsOutOfSight = false;  // a held redraw passed over a graph out of sight
    bool leds = false;
    OutputLeds ledState = {};
};
HeldWrites g_held;

void RedrawGraphsOutOfSight();

// The plots waiting for a paint. Small and fixed: every plot of the live pages fits.
class PaintQueue : public QObject {
  public:
    PaintQueue() {
        timer_.setSingleShot(true);
        timer_.setInterval(kPaintIntervalMs);
        connect(&timer_, &QTimer::timeout, this, [this] { Flush(); });
    }

    // From now on the plot is told when it comes into view.
    void Watch(QCustomPlot* plot) {
        if (plot->property(kWatched).toBool()) return;
        plot->setProperty(kWatched, true);
        plot->installEventFilter(this);
    }

    void Add(QCustomPlot* plot) {
        if (!plot) return;
        Watch(plot);
        plot->setProperty(kDirty, true);
        bool listed = false;
        for (const QPointer<QCustomPlot>& p : waiting_)
            listed = listed || p == plot;
        if (!listed) {
            for (QPointer<QCustomPlot>& p : waiting_) {
                if (!p) {
                    p = plot;
                    listed = true;
                    break;
                }
            }
        }
        if (!listed) plot->replot(QCustomPlot::rpQueuedReplot);  // more plots than slots
        // A held loop flushes the queue itself, right before its paced paint.
        if (!g_liveDisplaysHeld && !timer_.isActive()) timer_.start();
    }

    void Flush() {
        timer_.stop();
        for (QPointer<QCustomPlot>& p : waiting_) {
            if (!p) continue;
            if (p->isVisible()) {
                p->setProperty(kDirty, false);
                // Held widgets paint together with the displays written in the same flush.
                p->replot(g_liveDisplaysHeld ? QCustomPlot::rpQueuedRefresh
                                             : QCustomPlot::rpImmediateRefresh);
            }
            p = nullptr;  // a hidden one keeps its dirty mark for its Show event
        }
    }

  protected:
    // A plot that was hidden while its content changed, or passed over by a held redraw, is
    // drawn and painted when it comes into view.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        RedrawGraphsOutOfSight();  // replots what it draws: the dirty mark is cleared then
        if (object->property(kDirty).toBool()) {
            auto* plot = static_cast<QCustomPlot*>(object);
            plot->setProperty(kDirty, false);
            plot->replot(QCustomPlot::rpQueuedReplot);
        }
        return false;
    }

  private:
    static constexpr const char* kWatched = "kolvexPaintWatched";
    static constexpr const char* kDirty = "kolvexPaintDirty";
    QTimer timer_;
    std::array<QPointer<QCustomPlot>, 32> waiting_;
};

PaintQueue& ThePaintQueue() {
    static PaintQueue* queue = new PaintQueue;
    return *queue;
}

// A held redraw passes over a graph out of sight: its data and ranges come from the history and
// the latest frame when it comes into view (the paint queue's Show watch) or when the hold ends.
bool OutOfSight(QCustomPlot* graph) {
    if (!g_liveDisplaysHeld || graph->isVisible()) return false;
    g_held.graphsOutOfSight = true;
    ThePaintQueue().Watch(graph);
    return true;
}

int CalculationMode() {
    return ShownWord(kPwCalcMode);
}

void SetTriple(const std::array<QSpinBox*, 3>& displays, const DataFrame& f) {
    for (std::size_t i = 0; i < 3; ++i)
        ShowValue(displays[i], static_cast<int>(f.words[i]));
}

// Puts count values (every stride-th entry of values) into a trace as points 0..count-1.
// Once the trace holds count points only the values are overwritten: no allocation per frame.
void PlotTrace(QCPGraph* trace, const double* values, int count, int stride) {
    QSharedPointer<QCPGraphDataContainer> data = trace->data();
    if (data->size() != count) {
        QVector<QCPGraphData> points(count);
        for (int i = 0; i < count; ++i)
            points[i] = QCPGraphData(i, values[i * stride]);
        data->set(points, true);
        return;
    }
    auto it = data->begin();
    for (int i = 0; i < count; ++i, ++it)
        it->value = values[i * stride];
}

void FinishChart(QCustomPlot* chart) {
    if (IsAxisAutoscaled(chart->yAxis)) chart->yAxis->rescale();
    QueuePlotPaint(chart);
}

void PlotRgbChart(QCustomPlot* chart) {
    if (!chart || OutOfSight(chart)) return;
    for (int t = 0; t < 3 && t < chart->graphCount(); ++t) {
        PlotTrace(chart->graph(t), g_graphHistory.rgb.data() + t, kHistoryFrames, 3);
    }
    FinishChart(chart);
}

void PlotSingleChart(QCustomPlot* chart, const std::array<double, kHistoryFrames>& history) {
    if (!chart || chart->graphCount() < 1 || OutOfSight(chart)) return;
    PlotTrace(chart->graph(0), history.data(), kHistoryFrames, 1);
    FinishChart(chart);
}

// Cursor 1 to (x, y); a cursor already there is not repainted.
void MoveCursor(QCustomPlot* plot, double x, double y) {
    if (OutOfSight(plot)) return;
    double oldX = 0.0, oldY = 0.0;
    if (GetGraphCursor(plot, 1, &oldX, &oldY) && oldX == x && oldY == y) return;
    SetGraphCursor(plot, 1, x, y);
}

// An XY graph keeps one unit the same number of pixels on both axes, so the taught circles
// stay round whatever shape the plot area has. The ranges of the span rule are what the graph
// must show at least; the axis along the longer side shows more. The area is measured after
// the layout that follows a change of the widget's size, and only then: the ranges' tick
// labels move the margins by a few pixels, and measuring after every layout could swing
// between two areas for ever.
struct SquareXyGraph {
    XyRanges part;  // the span rule's ranges (the graph's own until a frame set them)
    bool partKnown = false;
    QSize widgetSize;  // the widget size `area` was measured at; invalid until measured
    QSize area;        // the axis rect then
};
QHash<const QCustomPlot*, SquareXyGraph> g_squareXyGraphs;

// Shows the part ranges square in pixels; true when the axes changed.
bool ShowSquareRanges(QCustomPlot* plot, const SquareXyGraph& g) {
    const QSize area = g.widgetSize.isValid() ? g.area : plot->axisRect()->rect().size();
    const XyRanges shown = SquarePixelRanges(g.part, area.width(), area.height());
    const QCPRange x(shown.x.lo, shown.x.hi);
    const QCPRange y(shown.y.lo, shown.y.hi);
    if (plot->xAxis->range() == x && plot->yAxis->range() == y) return false;
    plot->xAxis->setRange(x);
    plot->yAxis->setRange(y);
    return true;
}

void KeepXyGraphSquareAfterLayout(QCustomPlot* plot) {
    SquareXyGraph& g = g_squareXyGraphs[plot];
    if (plot->size() == g.widgetSize) return;
    g.widgetSize = plot->size();
    g.area = plot->axisRect()->rect().size();
    if (!g.partKnown) {
        const QCPRange x = plot->xAxis->range(), y = plot->yAxis->range();
        g.part = {{x.lower, x.upper}, {y.lower, y.upper}};
        g.partKnown = true;
    }
    if (ShowSquareRanges(plot, g)) plot->replot(QCustomPlot::rpQueuedReplot);
}

// Sets the manual ranges of an XY graph and places its cursor. A changed range needs a full
// paint (queued); an unchanged one leaves the paint to the cursor layer alone.
void MoveXyGraph(QCustomPlot* plot, const XyRanges& ranges, double cursorX, double cursorY) {
    if (!plot || OutOfSight(plot)) return;
    SquareXyGraph& g = g_squareXyGraphs[plot];
    g.part = ranges;
    g.partKnown = true;
    if (ShowSquareRanges(plot, g)) QueuePlotPaint(plot);
    MoveCursor(plot, cursorX, cursorY);
}

// The numeric displays, the colour indicator and (when a frame asked for it) the output LEDs
// from g_dataFrame.
void WriteLiveDisplays() {
    const DataFrame& f = g_dataFrame;
    DataPanelUi& d = g_ui.data;
    const int red = f.words[kDwRed], green = f.words[kDwGreen], blue = f.words[kDwBlue];

    SetTriple(d.rgbPageValues, f);
    SetTriple(d.intPageValues, f);
    SetTriple(d.page2dValues, f);

    ShowValue(d.red, red);
    ShowValue(d.green, green);
    ShowValue(d.blue, blue);
    ShowValue(d.x, static_cast<int>(f.words[kDwXs]));
    ShowValue(d.y, static_cast<int>(f.words[kDwYi]));
    ShowValue(d.intensity, static_cast<int>(f.words[kDwIntM]));
    ShowValue(d.deltaC, static_cast<int>(f.deltaC()));
    ShowValue(d.col, static_cast<int>(f.words[kDwColor]));
    ShowValue(d.group, static_cast<int>(f.words[kDwGroup]));
    ShowValue(d.ledTrig, f.words[kDwTrigger] != 0 ? 1 : 0);

    for (std::size_t i = 0; i < d.minMax.size(); ++i) {
        ShowValue(d.minMax[i], static_cast<int>(f.words[kDwMinMax0 + i]));
    }

    ShowValue(g_ui.attr.temperature, static_cast<int>(f.words[kDwTemp]));

    ShowValue(g_ui.colBig.display, static_cast<int>(f.words[kDwColor]));
    ShowValue(g_ui.grpBig.display, static_cast<int>(f.words[kDwGroup]));

    ShowValue(g_ui.tp1.red, red);
    ShowValue(g_ui.tp1.green, green);
    ShowValue(g_ui.tp1.blue, blue);

    if (BackgroundColor(d.colorIndicator) != g_currentColor) {
        SetBackgroundColor(d.colorIndicator, g_currentColor);
    }

    if (g_held.leds) {
        ShowValue(d.out1, g_held.ledState.out1 ? 1 : 0);
        ShowValue(d.out0, g_held.ledState.out0 ? 1 : 0);
        g_held.leds = false;
    }
    g_held.displays = false;
}

void RedrawGraphs() {
    g_held.graphs = false;
    g_held.graphsOutOfSight = false;
    const DataPanelUi& d = g_ui.data;
    if (!d.rgbChart) return;
    PlotRgbChart(d.rgbChart);
    PlotSingleChart(d.intCharts[0], g_graphHistory.first);
    PlotSingleChart(d.intCharts[1], g_graphHistory.second);
    PlotSingleChart(d.intCharts[2], g_graphHistory.intensity);
    if (IsThreeDimensional(static_cast<std::uint16_t>(CalculationMode()))) {
        Update3DGraphs();
    } else {
        Update2DGraphs();
    }
}

// Draws the graphs a held redraw passed over: while held those now in sight (the others stay
// owed), after the hold all of them.
void RedrawGraphsOutOfSight() {
    if (!g_held.graphsOutOfSight) return;
    RedrawGraphs();
    if (g_liveDisplaysHeld) ThePaintQueue().Flush();
}

}  // namespace

void UpdateLiveDisplays() {
    const DataFrame& f = g_dataFrame;
    if (!g_ui.data.red) return;  // panels not loaded
    g_currentColor = CurrentColorOf(f.words[kDwRed], f.words[kDwGreen], f.words[kDwBlue]);
    // The LEDs follow only the frames that arrive while the evaluation mode shows them.
    if (ShowsOutputLeds(ShownWord(kPwEvalMode))) {
        g_held.ledState = OutputLedsOfColor(f.words[kDwColor]);
        g_held.leds = true;
    }
    g_held.displays = true;
    if (!g_liveDisplaysHeld) WriteLiveDisplays();
    PushGraphHistory();
}

void ShowRawRgb() {
    g_rawSpread = RawSpread(g_dataFrame);
    if (g_liveDisplaysHeld) {
        g_held.rawRgb = true;
    } else {
        WriteRawRgbDisplays();
    }
}

void WriteRawRgbDisplays() {
    const CalibrationPageUi& c = g_ui.calib;
    if (!c.rawRed) return;  // panels not loaded
    const int raw[3] = {g_dataFrame.words[kDwRawRed], g_dataFrame.words[kDwRawGreen],
                        g_dataFrame.words[kDwRawBlue]};
    ShowValue(c.rawRed, raw[0]);
    ShowValue(c.rawGreen, raw[1]);
    ShowValue(c.rawBlue, raw[2]);
    ShowValue(c.rawBarRed, raw[0]);
    ShowValue(c.rawBarGreen, raw[1]);
    ShowValue(c.rawBarBlue, raw[2]);
    ShowValue(c.rawDelta, static_cast<int>(g_rawSpread));
    // The calibrated values beside the raw ones, so the effect of the factors shows at once.
    ShowValue(c.barRed, g_dataFrame.words[kDwRed]);
    ShowValue(c.barGreen, g_dataFrame.words[kDwGreen]);
    ShowValue(c.barBlue, g_dataFrame.words[kDwBlue]);
}

void FlushLiveDisplays() {
    if (g_held.displays) WriteLiveDisplays();
    if (g_held.rawRgb) {
        g_held.rawRgb = false;
        WriteRawRgbDisplays();
    }
    if (g_held.graphs) RedrawGraphs();
    ThePaintQueue().Flush();
}

void WriteOwedDisplays() {
    WriteOwedValues();
    RedrawGraphsOutOfSight();
}

namespace {
constexpr const char* kAutoscaleProperty = "kolvexAutoscale";
}  // namespace

void SetAxisAutoscale(QCPAxis* axis, bool autoscale) {
    axis->setProperty(kAutoscaleProperty, autoscale);
}

bool IsAxisAutoscaled(const QCPAxis* axis) {
    return axis->property(kAutoscaleProperty).toBool();
}

void KeepXyGraphsSquare() {
    const DataPanelUi& d = g_ui.data;
    for (QCustomPlot* plot : {d.graph2dXy, d.graph3dXy, d.graph3dXi, d.graph3dYi}) {
        if (!plot || plot->property("kolvexKeptSquare").toBool()) continue;
        plot->setProperty("kolvexKeptSquare", true);
        QObject::connect(plot, &QCustomPlot::afterLayout, plot,
                         [plot] { KeepXyGraphSquareAfterLayout(plot); });
        QObject::connect(plot, &QObject::destroyed, [plot] { g_squareXyGraphs.remove(plot); });
    }
}

void QueuePlotPaint(QCustomPlot* plot) {
    ThePaintQueue().Add(plot);
}

void PushGraphHistory() {
    PushFrameIntoHistory(g_graphHistory, g_dataFrame);
}

void RefreshGraphs() {
    g_held.graphs = true;
    if (!g_liveDisplaysHeld) RedrawGraphs();
}

void Update2DGraphs() {
    const DataPanelUi& d = g_ui.data;
    const int c1 = g_dataFrame.words[kDwXs];
    const int c2 = g_dataFrame.words[kDwYi];
    const SpanCentre s1 = SpanAndCentre(c1, g_graphBounds.min[0], g_graphBounds.max[0]);
    const SpanCentre s2 = SpanAndCentre(c2, g_graphBounds.min[1], g_graphBounds.max[1]);
    MoveXyGraph(d.graph2dXy, XyGraphRanges(s1, s2), c1, c2);
    if (d.graph2dInt) {
        MoveCursor(d.graph2dInt, IntensityCursorX(g_dataFrame.words[kDwIntM], CalculationMode()),
                   50.0);
    }
}

void Update3DGraphs() {
    const DataPanelUi& d = g_ui.data;
    const int c[3] = {g_dataFrame.words[kDwXs], g_dataFrame.words[kDwYi],
                      g_dataFrame.words[kDwIntM]};
    SpanCentre s[3];
    for (std::size_t i = 0; i < 3; ++i) {
        s[i] = SpanAndCentre(c[i], g_graphBounds.min[i], g_graphBounds.max[i]);
    }
    MoveXyGraph(d.graph3dXy, XyGraphRanges(s[0], s[1]), c[0], c[1]);
    MoveXyGraph(d.graph3dXi, XyGraphRanges(s[0], s[2]), c[0], c[2]);
    MoveXyGraph(d.graph3dYi, XyGraphRanges(s[1], s[2]), c[1], c[2]);
    PlotRgbChart(d.rgbChart3d);
}
