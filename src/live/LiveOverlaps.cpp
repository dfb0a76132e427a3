// What the taught regions mean for the measurements: the region each overlapping pair of rows
// shares, filled in the 2D/3D graphs and marked in the teach table, and the points of a replayed
// record file coloured by the row the replay gave them.

#include <qcustomplot.h>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "Controls.h"
#include "Live.h"
#include "PanelControls.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "ParameterTransfer.h"
#include "ParameterView.h"
#include "TeachOverlap.h"
#include "TeachTableModel.h"

namespace {

constexpr std::uint32_t kSharedOutline = 0xD00000;
constexpr int kSharedFillAlpha = 80;
constexpr std::uint32_t kNoRowPoint = 0x808080;  // replayed lines without a colour
// Enough lenses for the eye to find every overlap of a sensible table; a table of 64 equal
// rows shows its first pairs.
constexpr std::size_t kMaxLensesPerPlot = 64;
constexpr int kPointsPerArc = 24;
// The graphs show at most this many replayed points; a longer file is thinned evenly.
constexpr std::size_t kMaxReplayPoints = 60000;
constexpr std::size_t kPairsListed = 8;
constexpr int kPartnersNamed = 8;

// The four graphs that draw regions, in the order of their projections: 2D first/second;
// 3D first/second, first/intensity, second/intensity.
std::array<QCustomPlot*, 4> RegionPlots() {
    const DataPanelUi& d = g_ui.data;
    return {d.graph2dXy, d.graph3dXy, d.graph3dXi, d.graph3dYi};
}
// Coordinates (0 first, 1 second, 2 intensity) each graph shows on x and y.
constexpr int kPlotAxes[4][2] = {{0, 1}, {0, 1}, {0, 2}, {1, 2}};

bool PlotShownInMode(std::size_t plot, bool threeD) {
    return threeD ? plot > 0 : plot == 0;
}

struct LensPool {
    QPointer<QCustomPlot> plot;
    std::vector<QCPCurve*> curves;
};
std::array<LensPool, 4> g_lenses;

QCPCurve* LensCurve(std::size_t index, QCustomPlot* plot, std::size_t i) {
    LensPool& pool = g_lenses[index];
    if (pool.plot != plot) {
        pool.plot = plot;
        pool.curves.clear();
    }
    while (pool.curves.size() <= i) {
        auto* curve = new QCPCurve(plot->xAxis, plot->yAxis);
        curve->setName(QStringLiteral("Shared region"));
        curve->setSelectable(QCP::stNone);
        curve->setPen(QPen(ColorFromRgb(kSharedOutline), 2));
        QColor fill = ColorFromRgb(kSharedOutline);
        fill.setAlpha(kSharedFillAlpha);
        curve->setBrush(fill);
        pool.curves.push_back(curve);
    }
    return pool.curves[i];
}

std::int32_t Coordinate(const EvaluatedRow& row, int axis) {
    return axis == 0 ? row.c1 : axis == 1 ? row.c2 : row.ci;
}

void DrawSharedRegions(const EvaluationTable& table, const std::vector<RowOverlap>& overlaps) {
    const std::array<QCustomPlot*, 4> plots = RegionPlots();
    for (std::size_t p = 0; p < plots.size(); ++p) {
        QCustomPlot* plot = plots[p];
        if (!plot) continue;
        const bool shown = PlotShownInMode(p, table.ThreeD());
        const std::size_t lenses = shown ? std::min(overlaps.size(), kMaxLensesPerPlot) : 0;
        for (std::size_t i = 0; i < lenses; ++i) {
            const EvaluatedRow& a = table.rows[static_cast<std::size_t>(overlaps[i].rowA)];
            const EvaluatedRow& b = table.rows[static_cast<std::size_t>(overlaps[i].rowB)];
            const int ax = kPlotAxes[p][0];
            const int ay = kPlotAxes[p][1];
            const std::vector<PlanePoint> outline = SharedDiscOutline(
                {double(Coordinate(a, ax)), double(Coordinate(a, ay))}, a.tol,
                {double(Coordinate(b, ax)), double(Coordinate(b, ay))}, b.tol, kPointsPerArc);
            QVector<double> xs, ys;
            double extent = 0;
            for (const PlanePoint& pt : outline) {
                xs.push_back(pt.x);
                ys.push_back(pt.y);
                extent = std::max({extent, std::abs(pt.x - outline.front().x),
                                   std::abs(pt.y - outline.front().y)});
            }
            if (!outline.empty()) {  // closed outline
                xs.push_back(outline.front().x);
                ys.push_back(outline.front().y);
            }
            QCPCurve* curve = LensCurve(p, plot, i);
            curve->setData(xs, ys);
            // Regions too thin to see (rows that touch) get a ring around them.
            const bool thin = extent < (a.tol + b.tol) / 20.0;
            curve->setScatterStyle(
                thin ? QCPScatterStyle(QCPScatterStyle::ssCircle, ColorFromRgb(kSharedOutline), 14)
                     : QCPScatterStyle());
            curve->setVisible(true);
        }
        if (g_lenses[p].plot == plot) {
            for (std::size_t i = lenses; i < g_lenses[p].curves.size(); ++i)
                g_lenses[p].curves[i]->setVisible(false);
        }
        QueuePlotPaint(plot);
    }
}

QString PairText(const RowOverlap& o) {
    return QStringLiteral("%1/%2 (%3)").arg(o.rowA).arg(o.rowB).arg(o.depth);
}

void MarkOverlappingRows(const std::vector<RowOverlap>& overlaps) {
    const std::array<bool, kTeachRows> overlapping = OverlappingRows(overlaps);
    // Each row's tip names the rows it overlaps, the first few of them.
    std::array<QString, kTeachRows> tips;
    std::array<int, kTeachRows> partners{};
    const auto note = [&tips, &partners](int row, int other, std::int32_t depth) {
        const auto r = static_cast<std::size_t>(row);
        if (++partners[r] > kPartnersNamed) return;
        if (!tips[r].isEmpty()) tips[r] += QLatin1Char('\n');
        tips[r] += QLatin1String("OVERLAPS ROW ") + QString::number(other) + QLatin1String(" BY ") +
                   QString::number(depth);
    };
    for (const RowOverlap& o : overlaps) {
        note(o.rowA, o.rowB, o.depth);
        note(o.rowB, o.rowA, o.depth);
    }
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        if (partners[r] > kPartnersNamed) {
            tips[r] += QLatin1String("\nAND ") + QString::number(partners[r] - kPartnersNamed) +
                       QLatin1String(" MORE ROWS");
        }
    }
    ShownTeachTable().MarkOverlaps(overlapping, tips);
    if (QLabel* label = g_ui.teach.overlaps) {
        QString text;
        if (!overlaps.empty()) {
            QStringList pairs;
            for (std::size_t i = 0; i < overlaps.size() && i < kPairsListed; ++i)
                pairs << PairText(overlaps[i]);
            text = QStringLiteral("OVERLAPPING ROWS: ") + pairs.join(QStringLiteral(", "));
            if (overlaps.size() > kPairsListed)
                text += QStringLiteral(" ... (%1 PAIRS)").arg(overlaps.size());
        }
        if (label->text() != text) label->setText(text);
    }
}

// The replayed points of one graph, one scatter graph per COLOR (kTeachRows: no colour).
struct PointPool {
    QPointer<QCustomPlot> plot;
    std::map<int, QCPGraph*> graphs;
};
std::array<PointPool, 4> g_replayPoints;

// The table the replayed points were classified with; empty while no replay result is shown.
std::optional<EvaluationTable> g_replayedWith;

// Replayed points lie under the taught regions and the cursors, so those stay in sight.
constexpr char kReplayLayer[] = "kolvexReplayedLines";

QCPGraph* PointGraph(std::size_t index, QCustomPlot* plot, int colour) {
    PointPool& pool = g_replayPoints[index];
    if (pool.plot != plot) {
        pool.plot = plot;
        pool.graphs.clear();
    }
    auto found = pool.graphs.find(colour);
    if (found != pool.graphs.end()) return found->second;
    const QString layer = QString::fromLatin1(kReplayLayer);
    if (!plot->layer(layer))
        plot->addLayer(layer, plot->layer(QStringLiteral("main")), QCustomPlot::limBelow);
    QCPGraph* graph = plot->addGraph(plot->xAxis, plot->yAxis);
    graph->setLayer(layer);
    graph->setName(QStringLiteral("Replayed lines"));
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setSelectable(QCP::stNone);
    pool.graphs.emplace(colour, graph);
    return graph;
}

// The points in the graphs of the 2D or 3D calculation modes; an empty list takes them away.
void DrawReplayedPoints(const std::vector<ClassifiedPoint>& points, bool threeD) {
    const std::size_t step = points.size() / kMaxReplayPoints + 1;
    const std::array<QCustomPlot*, 4> plots = RegionPlots();
    for (std::size_t p = 0; p < plots.size(); ++p) {
        QCustomPlot* plot = plots[p];
        if (!plot) continue;
        std::map<int, std::pair<QVector<double>, QVector<double>>> byColour;
        if (PlotShownInMode(p, threeD)) {
            for (std::size_t i = 0; i < points.size(); i += step) {
                const ClassifiedPoint& pt = points[i];
                const int colour = pt.color < kTeachRows ? pt.color : static_cast<int>(kTeachRows);
                auto& [xs, ys] = byColour[colour];
                xs.push_back(pt.coords[static_cast<std::size_t>(kPlotAxes[p][0])]);
                ys.push_back(pt.coords[static_cast<std::size_t>(kPlotAxes[p][1])]);
            }
        }
        if (g_replayPoints[p].plot == plot) {
            for (auto& [colour, graph] : g_replayPoints[p].graphs) {
                if (!byColour.count(colour)) graph->data()->clear();
            }
        }
        for (auto& [colour, data] : byColour) {
            QCPGraph* graph = PointGraph(p, plot, colour);
            const std::uint32_t rgb = colour < static_cast<int>(kTeachRows) && g_rowColorLookup
                                          ? g_rowColorLookup(colour)
                                          : kNoRowPoint;
            graph->setScatterStyle(
                QCPScatterStyle(QCPScatterStyle::ssDisc, ColorFromRgb(rgb), ColorFromRgb(rgb), 3));
            graph->setData(data.first, data.second);
        }
        QueuePlotPaint(plot);
    }
}

}  // namespace

void ShowTaughtOverlaps() {
    if (!g_ui.teachTable) return;
    ParameterBlock shown = g_parameterBlock;
    TakeShownParameters(shown);
    const EvaluationTable table = PrepareEvaluation(shown);
    // A replay's counts and points say what the table it ran with did; a table that
    // classifies differently would be credited with them. Re-reading the record file on every
    // edit would cost a long file's read per keystroke and could read a file grown since, so
    // the result goes and REPLAY (its dialog remembers the file) gives the new table's.
    if (g_replayedWith && !SameEvaluation(*g_replayedWith, table)) ClearReplayResult();
    const std::vector<RowOverlap> overlaps = FindOverlaps(table);
    DrawSharedRegions(table, overlaps);
    MarkOverlappingRows(overlaps);
}

void PlotReplayedPoints(const std::vector<ClassifiedPoint>& points,
                        const EvaluationTable& classifiedWith) {
    g_replayedWith = classifiedWith;
    DrawReplayedPoints(points, classifiedWith.ThreeD());
}

void ClearReplayResult() {
    g_replayedWith.reset();
    DrawReplayedPoints({}, false);
    TeachPageUi& t = g_ui.teach;
    if (!t.replayTable) return;  // panels not loaded
    t.replayTable->setRowCount(0);
    SetCtrlVal(t.replaySummary, QString());
    SetCtrlVisible(t.replaySummary, false);
    SetCtrlVisible(t.replayTable, false);
    SetCtrlDimmed(t.replayClear, true);
}
