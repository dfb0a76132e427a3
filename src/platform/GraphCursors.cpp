/*
 * Keeps numbered cross-hair cursors for each QCustomPlot in a child object found by name, so every
 * function given only the plot reaches the same list. AddGraphCursor creates that object and a
 * buffered layer on first use. Later calls find a cursor by its 1-based number through Find and
 * ignore unknown numbers. Every position change goes through Place, which stores the coordinates
 * and moves both lines, and then only the cursor layer is repainted. NearestGraphCursor and
 * MoveGraphCursorToPixel work in screen pixels, so a mouse position can pick and drag a cursor.
 */
#include "GraphCursors.h"

#include <qcustomplot.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The layer's creation, each line's setLayer and the repaint lookup all find the layer by this one
// name.
constexpr char kCursorLayer[] = "kolvexCursors";

// One cursor: its two line items, which the plot owns, and the last position placed, kept here so
// reads need not go back to the items; snap is fixed when the cursor is added.
struct Cursor {
    QCPItemStraightLine* vertical = nullptr;
    QCPItemStraightLine* horizontal = nullptr;
    double x = 0.0;
    double y = 0.0;
    bool snap = false;
};

// The cursors of one plot, owned by the plot.
class CursorSet : public QObject {
  public:
    // With the plot as parent, the set and its vector are deleted with the plot; the object name
    // is what SetOf searches for.
    explicit CursorSet(QCustomPlot* plot) : QObject(plot) { setObjectName("kolvexCursorSet"); }
    std::vector<Cursor> cursors;
};

// Only direct children of the plot are searched; a null plot, or a plot without cursors, gives
// nullptr.
CursorSet* SetOf(const QCustomPlot* plot) {
    if (!plot) return nullptr;
    return plot->findChild<CursorSet*>("kolvexCursorSet", Qt::FindDirectChildrenOnly);
}

// Numbers are 1-based: with two cursors, 2 gives cursors[1], while 0, 3 or a negative number give
// nullptr.
Cursor* Find(const QCustomPlot* plot, int cursor) {
    CursorSet* set = SetOf(plot);
    if (!set || cursor < 1 || cursor > static_cast<int>(set->cursors.size())) return nullptr;
    return &set->cursors[cursor - 1];
}

// A straight-line item runs without end through its two points, so points at (x, 0) and (x, 1)
// make a vertical line across the whole plot whatever the axis ranges; the horizontal line works
// the same way.
void Place(Cursor& c, double x, double y) {
    c.x = x;
    c.y = y;
    c.vertical->point1->setCoords(x, 0.0);
    c.vertical->point2->setCoords(x, 1.0);
    c.horizontal->point1->setCoords(0.0, y);
    c.horizontal->point2->setCoords(1.0, y);
}

// Replots only the cursor layer, which its buffered mode allows without redrawing the graphs;
// without that layer nothing is repainted.
void RepaintCursors(QCustomPlot* plot) {
    if (QCPLayer* layer = plot->layer(kCursorLayer)) layer->replot();
}

}  // namespace

// Returns 0 for a null plot, a number no cursor has.
int AddGraphCursor(QCustomPlot* plot, const QColor& color, bool snapToPoint) {
    if (!plot) return 0;
    CursorSet* set = SetOf(plot);
    if (!set) set = new CursorSet(plot);
    if (!plot->layer(kCursorLayer)) {
        plot->addLayer(kCursorLayer, nullptr, QCustomPlot::limAbove);
        // The buffered mode gives the layer its own paint buffer, which is what lets
        // RepaintCursors redraw it alone.
        plot->layer(kCursorLayer)->setMode(QCPLayer::lmBuffered);
    }
    Cursor c;
    c.snap = snapToPoint;
    c.vertical = new QCPItemStraightLine(plot);
    c.horizontal = new QCPItemStraightLine(plot);
    for (QCPItemStraightLine* line : {c.vertical, c.horizontal}) {
        line->setLayer(kCursorLayer);
        line->setPen(QPen(color, 1, Qt::DashLine));
        // The lines are not selectable, so a click on the plot never selects a cursor line.
        line->setSelectable(false);
    }
    // A new cursor starts at (0, 0) in plot coordinates until the program or the operator moves
    // it.
    Place(c, 0.0, 0.0);
    set->cursors.push_back(c);
    RepaintCursors(plot);
    // The number is the new list size: the third cursor added returns 3.
    return static_cast<int>(set->cursors.size());
}

int GetGraphCursorCount(const QCustomPlot* plot) {
    const CursorSet* set = SetOf(plot);
    return set ? static_cast<int>(set->cursors.size()) : 0;
}

void SetGraphCursor(QCustomPlot* plot, int cursor, double x, double y) {
    Cursor* c = Find(plot, cursor);
    if (!c) return;
    Place(*c, x, y);
    RepaintCursors(plot);
}

bool GetGraphCursor(const QCustomPlot* plot, int cursor, double* x, double* y) {
    const Cursor* c = Find(plot, cursor);
    if (!c) return false;
    if (x) *x = c->x;
    if (y) *y = c->y;
    return true;
}

// Compares squared pixel distances, which rank the same as real distances; on a tie the earlier,
// lower-numbered cursor stays best.
int NearestGraphCursor(const QCustomPlot* plot, QPoint pixel) {
    const CursorSet* set = SetOf(plot);
    if (!set || set->cursors.empty()) return 0;
    const QCPAxis* xAxis = plot->xAxis;
    const QCPAxis* yAxis = plot->yAxis;
    int best = 1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < set->cursors.size(); ++i) {
        const double dx = xAxis->coordToPixel(set->cursors[i].x) - pixel.x();
        const double dy = yAxis->coordToPixel(set->cursors[i].y) - pixel.y();
        const double distance = dx * dx + dy * dy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i) + 1;
        }
    }
    return best;
}

void MoveGraphCursorToPixel(QCustomPlot* plot, int cursor, QPoint pixel) {
    Cursor* c = Find(plot, cursor);
    if (!c) return;
    // A free cursor goes to these coordinates, the mouse position converted on the plot's main
    // axes.
    double x = plot->xAxis->pixelToCoord(pixel.x());
    double y = plot->yAxis->pixelToCoord(pixel.y());
    if (c->snap) {
        // Snap to the data point nearest on screen among all graphs and curves of the plot.
        double bestDistance = std::numeric_limits<double>::infinity();
        // A generic lambda, so one loop serves both QCPGraph and QCPCurve data; each plottable's
        // own axes convert its points to pixels, NaN gaps are skipped, and a tie keeps the first
        // point found. With no data at all, x and y stay at the mouse position.
        auto consider = [&](const QCPAxis* keyAxis, const QCPAxis* valueAxis, const auto& data) {
            for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
                if (std::isnan(it->key) || std::isnan(it->value)) continue;
                const double dx = keyAxis->coordToPixel(it->key) - pixel.x();
                const double dy = valueAxis->coordToPixel(it->value) - pixel.y();
                const double distance = dx * dx + dy * dy;
                if (distance < bestDistance) {
                    bestDistance = distance;
                    x = it->key;
                    y = it->value;
                }
            }
        };
        // Only graphs and curves are searched; other plottables are passed over.
        for (int p = 0; p < plot->plottableCount(); ++p) {
            QCPAbstractPlottable* plottable = plot->plottable(p);
            if (auto* graph = qobject_cast<QCPGraph*>(plottable)) {
                consider(graph->keyAxis(), graph->valueAxis(), graph->data());
            } else if (auto* curve = qobject_cast<QCPCurve*>(plottable)) {
                consider(curve->keyAxis(), curve->valueAxis(), curve->data());
            }
        }
    }
    Place(*c, x, y);
    RepaintCursors(plot);
}
