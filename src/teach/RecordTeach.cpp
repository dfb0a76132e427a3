// TEACHP2, the recorded-value teach panel: records a stream of data frames, plots every record
// in three projection graphs and teaches the record picked with a graph cursor.
//
// The graphs can hold 60000 points each, so a frame must not cost more as the recording grows:
// each graph keeps its points in one curve on a buffered layer of its own, and the curve paints
// from an image into which every point is drawn once. Only a change of the axes or of the plot
// size draws all points again.

#include <qcustomplot.h>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <array>
#include <vector>

#include "Acquisition.h"
#include "AcquisitionPolicies.h"
#include "AppState.h"
#include "Binders.h"
#include "Controls.h"
#include "Events.h"
#include "GraphCursors.h"
#include "Link.h"
#include "Live.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "ParameterView.h"
#include "Popups.h"
#include "Request.h"
#include "RunState.h"
#include "Teach.h"
#include "TeachInternal.h"

TeachRecord g_teachRecords[kMaxTeachRecords];

namespace {

constexpr const char* kHelpGraph =
    "Display for recorded values. \nMove cursor to select a position \nwhich should be teached "
    "to the table.";

constexpr char kRecordLayer[] = "kolvexTeachRecords";
constexpr QRgb kPointColor = 0xFFFF0000;  // opaque 0xFF0000
constexpr int kMarkerHalf = 1;            // 3 x 3 pixel square markers

// The recorded points of one graph. The data container keeps the points for the cursors (which
// snap to them); drawing goes through an image that only ever gets the points added since the
// last paint, unless the axes or the plot size changed.
class RecordPoints : public QCPCurve {
  public:
    RecordPoints(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPCurve(keyAxis, valueAxis) {
        setLineStyle(QCPCurve::lsNone);
        setScatterStyle(QCPScatterStyle::ssNone);
        setSelectable(QCP::stNone);
    }

    void addPoint(double x, double y) { addData(x, y); }
    void clearPoints() {
        data()->clear();
        cachedCount_ = 0;
        cacheValid_ = false;
    }
    void invalidate() { cacheValid_ = false; }

  protected:
    void draw(QCPPainter* painter) override {
        const QRect rect = clipRect();
        if (rect.isEmpty()) return;
        QCPAxis* xAxis = keyAxis();
        QCPAxis* yAxis = valueAxis();
        const int count = data()->size();
        if (!cacheValid_ || cache_.size() != rect.size() || rect.topLeft() != cacheOrigin_ ||
            xAxis->range() != xRange_ || yAxis->range() != yRange_ || count < cachedCount_) {
            cache_ = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
            cache_.fill(Qt::transparent);
            cacheOrigin_ = rect.topLeft();
            xRange_ = xAxis->range();
            yRange_ = yAxis->range();
            cachedCount_ = 0;
            cacheValid_ = true;
        }
        // Linear axes: pixel = origin + coordinate * scale, relative to the cache image.
        const double x0 = xAxis->coordToPixel(0.0) - rect.left();
        const double xScale = xAxis->coordToPixel(1.0) - rect.left() - x0;
        const double y0 = yAxis->coordToPixel(0.0) - rect.top();
        const double yScale = yAxis->coordToPixel(1.0) - rect.top() - y0;
        const int width = cache_.width();
        const int height = cache_.height();
        const qsizetype stride = cache_.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
        auto* pixels = reinterpret_cast<QRgb*>(cache_.bits());
        const QCPCurveData* points = count > 0 ? &*data()->constBegin() : nullptr;
        for (int i = cachedCount_; i < count; ++i) {
            const double px = x0 + points[i].key * xScale;
            const double py = y0 + points[i].value * yScale;
            if (!(px > -2.0 && px < width + 2.0 && py > -2.0 && py < height + 2.0)) continue;
            const int cx = static_cast<int>(px);
            const int cy = static_cast<int>(py);
            if (cx >= kMarkerHalf && cx < width - kMarkerHalf && cy >= kMarkerHalf &&
                cy < height - kMarkerHalf) {
                QRgb* p = pixels + (cy - kMarkerHalf) * stride + cx - kMarkerHalf;
                for (int row = 0; row <= 2 * kMarkerHalf; ++row, p += stride) {
                    p[0] = kPointColor;
                    p[1] = kPointColor;
                    p[2] = kPointColor;
                }
                continue;
            }
            // Near the edge: only the part of the marker inside the image.
            for (int y = cy - kMarkerHalf; y <= cy + kMarkerHalf; ++y) {
                for (int x = cx - kMarkerHalf; x <= cx + kMarkerHalf; ++x) {
                    if (x >= 0 && x < width && y >= 0 && y < height)
                        pixels[y * stride + x] = kPointColor;
                }
            }
        }
        cachedCount_ = count;
        painter->drawImage(rect.topLeft(), cache_);
    }

  private:
    QImage cache_;
    QPoint cacheOrigin_;
    QCPRange xRange_;
    QCPRange yRange_;
    int cachedCount_ = 0;
    bool cacheValid_ = false;
};

std::array<QCustomPlot*, 3> Graphs() {
    return {g_ui.tp2.graphXy, g_ui.tp2.graphXInt, g_ui.tp2.graphYInt};
}

// The points curve of a graph, made on first use (one per loaded plot).
RecordPoints* PointsOf(QCustomPlot* plot) {
    if (!plot) return nullptr;
    auto* points = plot->findChild<RecordPoints*>(QString::fromLatin1(kRecordLayer),
                                                  Qt::FindDirectChildrenOnly);
    if (points) return points;
    if (!plot->layer(QString::fromLatin1(kRecordLayer))) {
        plot->addLayer(QString::fromLatin1(kRecordLayer), plot->layer(QStringLiteral("main")),
                       QCustomPlot::limAbove);
        plot->layer(QString::fromLatin1(kRecordLayer))->setMode(QCPLayer::lmBuffered);
    }
    points = new RecordPoints(plot->xAxis, plot->yAxis);
    points->setObjectName(QString::fromLatin1(kRecordLayer));
    points->setLayer(QString::fromLatin1(kRecordLayer));
    return points;
}

// Axis tops of the coordinates: the 12-bit X/Y/INT scale, or s 0..10000, i 0..5000, M 0..1200.
std::array<double, 3> CoordinateTops(int calcMode) {
    if (IsSiMode(static_cast<std::uint16_t>(calcMode))) return {10000.0, 5000.0, 1200.0};
    return {4096.0, 4096.0, 4096.0};
}

// Index pairs (x, y) of the coordinates each graph shows.
constexpr int kGraphAxes[3][2] = {{0, 1}, {0, 2}, {1, 2}};

void SetInitialRanges() {
    const std::array<double, 3> tops = CoordinateTops(ShownWord(kPwCalcMode));
    const std::array<QCustomPlot*, 3> graphs = Graphs();
    for (int g = 0; g < 3; ++g) {
        QCustomPlot* plot = graphs[static_cast<std::size_t>(g)];
        if (!plot) continue;
        plot->xAxis->setRange(0.0, tops[static_cast<std::size_t>(kGraphAxes[g][0])]);
        plot->yAxis->setRange(0.0, tops[static_cast<std::size_t>(kGraphAxes[g][1])]);
        plot->replot(QCustomPlot::rpQueuedReplot);
    }
}

// Widens an axis so that v lies inside with some room; true when it changed.
bool Reach(QCPAxis* axis, double v) {
    const QCPRange r = axis->range();
    if (v >= r.lower && v <= r.upper) return false;
    if (v > r.upper) axis->setRangeUpper(r.lower + (v - r.lower) * 1.25);
    if (v < r.lower) axis->setRangeLower(v - (r.upper - v) * 0.25);
    return true;
}

void ShowRecordValues(int c1, int c2, int ci) {
    SetCtrlVal(g_ui.tp2.c1, c1);
    SetCtrlVal(g_ui.tp2.c2, c2);
    SetCtrlVal(g_ui.tp2.ci, ci);
}

void MoveCursorsTo(const TeachRecord& record) {
    const std::array<QCustomPlot*, 3> graphs = Graphs();
    for (int g = 0; g < 3; ++g) {
        const RecordPoint p = RecordPointInGraph(record, g);
        SetGraphCursor(graphs[static_cast<std::size_t>(g)], 1, p.x, p.y);
    }
}

int RecordCounter() {
    return std::clamp(ControlValue(g_ui.tp2.counter), 0, kMaxTeachRecords);
}

// The cells TEACH would write into the selected row (the shown values, and the default
// tolerances when the teach tolerance is on) held against the records since the last reset.
bool RecordsFitTaughtRow() {
    const int row = std::clamp(ControlValue(g_ui.teach.rowNo), 0, kTeachRowCount - 1);
    const int calcMode = ShownWord(kPwCalcMode);
    const int evalMode = ShownWord(kPwEvalMode);
    std::array<std::uint16_t, kTeachValuesPerRow> cells = {};
    for (int c = 0; c < kTeachValueColumns; ++c) {
        cells[static_cast<std::size_t>(c)] =
            ShownParameters().Cell(static_cast<std::size_t>(row), kRwValue0 + c);
    }
    const TeachDefaults d = DefaultTeachTolerances(evalMode, calcMode, ShownWord(kPwPowerMode));
    cells[0] = static_cast<std::uint16_t>(ControlValue(g_ui.tp2.c1));
    cells[1] = static_cast<std::uint16_t>(ControlValue(g_ui.tp2.c2));
    cells[static_cast<std::size_t>(d.intensityCell)] =
        static_cast<std::uint16_t>(ControlValue(g_ui.tp2.ci));
    if (g_app.teachTolerance) {
        cells[static_cast<std::size_t>(d.colourTolCell)] = d.colourTol;
        cells[static_cast<std::size_t>(d.secondTolCell)] = d.secondTol;
    }
    const int n = RecordCounter();
    std::vector<Measurement> records(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        const TeachRecord& record = g_teachRecords[k];
        Measurement& m = records[static_cast<std::size_t>(k)];
        m.coords = {static_cast<std::uint16_t>(record.c1), static_cast<std::uint16_t>(record.c2),
                    static_cast<std::uint16_t>(record.ci)};
        m.intensity = m.coords[2];
    }
    return ConfirmTaughtRowHoldsFrames(row, cells, records, calcMode, evalMode, true);
}

}  // namespace

void RecordTeachValues() {
    g_run.goRunning = 1;
    StopToken stop;
    stop.running = &g_run.goRunning;
    // Only measurements are recorded; every other outcome has been reported and ends the
    // recording. An error reply brings no measurement: recording the last good words again
    // would add a point the sensor never measured.
    AcquisitionSinks sinks;
    sinks.frames.push_back([](const AcquiredFrame&) {
        RecordOneFrame();
        return true;
    });
    RunAcquisition({kRecordedValueTeachAcquisition, 0.0, {}, g_app.link}, stop, sinks, g_dataFrame);
}

void RecordOneFrame() {
    ShowLinkWorking();  // a measured frame: the link works
    int k = RecordCounter();
    if (k >= kMaxTeachRecords) {  // full: nothing more is stored
        g_run.goRunning = 0;
        return;
    }
    const TeachRecord record{static_cast<double>(g_dataFrame.words[kDwXs]),
                             static_cast<double>(g_dataFrame.words[kDwYi]),
                             static_cast<double>(g_dataFrame.words[kDwIntM])};
    ShowRecordValues(g_dataFrame.words[kDwXs], g_dataFrame.words[kDwYi],
                     g_dataFrame.words[kDwIntM]);
    if (k == 0) SetInitialRanges();
    const std::array<QCustomPlot*, 3> graphs = Graphs();
    for (int g = 0; g < 3; ++g) {
        QCustomPlot* plot = graphs[static_cast<std::size_t>(g)];
        RecordPoints* points = PointsOf(plot);
        if (!points) continue;
        const RecordPoint p = RecordPointInGraph(record, g);
        points->addPoint(p.x, p.y);
        bool rescaled = Reach(plot->xAxis, p.x);
        rescaled = Reach(plot->yAxis, p.y) || rescaled;
        SetGraphCursor(plot, 1, p.x, p.y);
        if (rescaled) {
            plot->replot(QCustomPlot::rpQueuedReplot);
        } else {
            plot->layer(QString::fromLatin1(kRecordLayer))->replot();
        }
    }
    g_teachRecords[k] = record;
    ++k;
    if (k >= kMaxTeachRecords) g_run.goRunning = 0;
    SetCtrlVal(g_ui.tp2.counter, k);
}

void SelectRecordAtCursor(int graph) {
    graph = std::clamp(graph, 0, 2);
    const int n = RecordCounter();
    double x = 0.0;
    double y = 0.0;
    int chosen = 0;
    if (GetGraphCursor(Graphs()[static_cast<std::size_t>(graph)], 1, &x, &y)) {
        chosen = FindRecordAtPoint(g_teachRecords, n, graph, x, y);
    }
    const TeachRecord& record = g_teachRecords[chosen];
    ShowRecordValues(static_cast<int>(record.c1), static_cast<int>(record.c2),
                     static_cast<int>(record.ci));
    MoveCursorsTo(record);
}

void OpenRecordTeachPanel() {
    ShowChildPanel(g_ui.teachp2);
    ApplyTeachPanelCaptions();
    if (RecordCounter() == 0) SetInitialRanges();
}

namespace {

void StartRecording() {
    ControlsToParameterBlock();
    PlotTaughtRegions();
    RecordTeachValues();
}

void ResetRecords() {
    if (ConfirmPopup(QStringLiteral("ATTENTION!"),
                     QStringLiteral("Do you really want to reset the table?")) != 1) {
        return;
    }
    // The records stay in the buffer; the counter alone decides which ones exist.
    for (QCustomPlot* plot : Graphs()) {
        if (RecordPoints* points = PointsOf(plot)) {
            points->clearPoints();
            plot->replot(QCustomPlot::rpQueuedReplot);
        }
    }
    SetCtrlVal(g_ui.tp2.counter, 0);
}

void TeachRecordAtCursor() {
    if (!RecordsFitTaughtRow()) return;
    // The current RED, GREEN and BLUE stay as last received.
    g_dataFrame.words[kDwXs] = static_cast<std::uint16_t>(ControlValue(g_ui.tp2.c1));
    g_dataFrame.words[kDwYi] = static_cast<std::uint16_t>(ControlValue(g_ui.tp2.c2));
    g_dataFrame.words[kDwIntM] = static_cast<std::uint16_t>(ControlValue(g_ui.tp2.ci));
    TeachValuesToSelectedRow();
}

int CBF_TEACHP2(QWidget*, int, void*, int, int) {
    return 0;
}

}  // namespace

void BindRecordTeachPanel() {
    const TeachPanel2Ui& p = g_ui.tp2;
    BindPanel(g_ui.teachp2, CBF_TEACHP2);
    BindPage(g_ui.teachp2,
             {
                 CommandRow(p.start, "Start recording of values \nand displaying in the graphs.",
                            WithButtonsDimmed<&StartRecording>),
                 CommandRow(p.reset, "Reset graphs and counter.", &ResetRecords),
                 CommandRow(p.teach,
                            "Teach cursor position to the \nTEACH TABLE row selected \nin the ROW "
                            "No.: function field.",
                            &TeachRecordAtCursor),
                 CommandRow(p.close, kHelpCloseChildPanel, &CloseTeachPanel),
                 // A cursor let go in a graph picks the record under it.
                 CommandRow(p.graphXy, kHelpGraph, [] { SelectRecordAtCursor(0); }),
                 CommandRow(p.graphXInt, kHelpGraph, [] { SelectRecordAtCursor(1); }),
                 CommandRow(p.graphYInt, kHelpGraph, [] { SelectRecordAtCursor(2); }),
                 HelpRow(p.counter, "Displays the amount of recorded values. "),
             });
}
