#pragma once
// Graph cursors on a QCustomPlot: numbered cross-hairs (1, 2, ...) that the program places
// and reads in plot coordinates and the operator drags with the mouse (the binder turns the
// drag into events, Events.h). Cursors live on their own buffered layer, so moving one
// repaints only that layer.

#include <QColor>
#include <QPoint>

class QCustomPlot;

// Adds a cursor to plot and returns its number (1 for the first). A snapping cursor jumps
// to the nearest plotted data point when the operator moves it; a free one goes where the
// mouse is.
int AddGraphCursor(QCustomPlot* plot, const QColor& color = Qt::yellow, bool snapToPoint = false);

int GetGraphCursorCount(const QCustomPlot* plot);

// Places cursor at (x, y) in plot coordinates; raises no event. Unknown cursors are ignored.
void SetGraphCursor(QCustomPlot* plot, int cursor, double x, double y);

// Reads the position of cursor; false (and x, y untouched) for an unknown cursor.
bool GetGraphCursor(const QCustomPlot* plot, int cursor, double* x, double* y);

// For the binder: the cursor nearest to a pixel position (0 when the plot has none) and the
// move of a cursor to a pixel position (snapped when the cursor snaps).
int NearestGraphCursor(const QCustomPlot* plot, QPoint pixel);
void MoveGraphCursorToPixel(QCustomPlot* plot, int cursor, QPoint pixel);
