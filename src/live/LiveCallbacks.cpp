// GO, STOP, the live displays and graphs with their help texts, GRAPHP, and the two big displays.

#include <qcustomplot.h>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "AppState.h"
#include "Binders.h"
#include "Controls.h"
#include "Events.h"
#include "Live.h"
#include "LiveDisplays.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "ParameterView.h"
#include "RunState.h"

namespace {

// Help text shared by the RGB value displays of every page (the main triple and the triples on the
// RGB, INT and 2D pages).
constexpr const char* kHelpRgb = "Displays the current color intensity of RED,GREEN and BLUE. ";

// The axis is marked manual before its range is set, so the rescale each new frame applies to
// autoscaled axes leaves this range alone; the paint is queued, not done at once.
void SetManualScale(QCustomPlot* chart, double top) {
    SetAxisAutoscale(chart->yAxis, false);
    chart->yAxis->setRange(0.0, top);
    QueuePlotPaint(chart);
}

// Marked autoscaled so every later frame rescales the axis; the rescale here makes the change show
// before the next frame arrives.
void SetAutoScale(QCustomPlot* chart) {
    SetAxisAutoscale(chart->yAxis, true);
    chart->yAxis->rescale();
    QueuePlotPaint(chart);
}

// A panel that was never loaded is ignored; raise brings an already open big display back in
// front.
void DisplayPanel(QWidget* panel) {
    if (!panel) return;
    panel->show();
    panel->raise();
}

// Always answers 0; any event other than a right click or a close leaves the panel as it is.
int HideOnRightClickOrClose(QWidget* panel, int event) {
    if ((event == EVENT_RIGHT_CLICK || event == EVENT_CLOSE) && panel) panel->hide();
    return 0;
}

void StartGo() {
    // GO is dimmed while a loop runs; a shortcut still queued from before must not nest a
    // second loop inside the first.
    if (g_run.goRunning) return;
    RunWithButtonsDimmed(
        [] {
            // The controls go into the parameter block and the taught regions are drawn (which
            // recomputes g_graphBounds) before the loop starts, so the first frame already places
            // the 2D/3D graphs against the current bounds; RunGoLoop returns only when the run
            // ends.
            ControlsToParameterBlock();
            ShowChildPanel(g_ui.datap);
            PlotTaughtRegions();
            RunGoLoop();
        },
        kKeepTransferButtons);
}

// Only clears the flag the GO loop polls; the loop finishes the transaction in progress and then
// ends. Each press is also counted in g_run.stopPresses.
void StopGo() {
    g_run.goRunning = 0;
    ++g_run.stopPresses;
}

// The status box of the main panel's first page is the connection log, which otherwise only
// grows.
void ClearConnectionLog() {
    // Null while the panels are not loaded.
    if (g_ui.conn.log) g_ui.conn.log->clear();
}

// Manual range of the RGB chart: 0..4096.
void ScaleRgbChartByHand() {
    SetManualScale(g_ui.data.rgbChart, 4096.0);
}

void AutoscaleRgbChart() {
    SetAutoScale(g_ui.data.rgbChart);
}

void ScaleIntChartsByHand() {
    // One top per INT chart, chosen by the calculation mode the controls show, so a mode change
    // gives other ranges at the next left click.
    const std::array<double, 3> tops = IntChartTops(ShownWord(kPwCalcMode));
    for (std::size_t i = 0; i < g_ui.data.intCharts.size(); ++i)
        SetManualScale(g_ui.data.intCharts[i], tops[i]);
}

void AutoscaleIntCharts() {
    for (QCustomPlot* chart : g_ui.data.intCharts)
        SetAutoScale(chart);
}

// The signal graph panel itself reacts to no event.
int CBF_GRAPHP(QWidget*, int, void*, int, int) {
    return 0;
}

// Both big displays close on a right click or on a close request; a left double click on COL or
// GROUP opens them again.
int CBF_COLBIGP(QWidget* panel, int event, void*, int, int) {
    return HideOnRightClickOrClose(panel, event);
}

int CBF_GRPBIGP(QWidget* panel, int event, void*, int, int) {
    return HideOnRightClickOrClose(panel, event);
}

}  // namespace

void BindLiveCallbacks() {
    BindPage(
        g_ui.mainp,
        {
            CommandRow(g_ui.main.go,
                       "Starts data transfer from sensor to PC. \n\nShortcut Key: F11. ", &StartGo),
            CommandRow(g_ui.main.stop,
                       "Stops data transfer from sensor to PC. \n\nShortcut Key: F12. ", &StopGo),
            HelpRow(g_ui.attr.temperature, "Displays actual temperature in the sensor."),
        });

    QWidget* datap = g_ui.datap;
    const DataPanelUi& d = g_ui.data;
    // Hooks the four XY graphs to their layout signal before the pages are bound; a graph already
    // hooked is skipped, so rebinding adds no second connection.
    KeepXyGraphsSquare();
    BindPage(
        datap,
        {
            HelpRow(d.tab, "Select TAB-window."),
            // No help: a right double click empties the connection log.
            CommandRow(d.status, nullptr, &ClearConnectionLog, EVENT_RIGHT_DOUBLE_CLICK),
            HelpRow({d.red, d.green, d.blue}, kHelpRgb),
            HelpRow(d.x,
                    "Displays the red content of the color currently arriving at the receiver."),
            HelpRow(d.y,
                    "Displays the green content of the color currently arriving at the receiver. "),
            HelpRow(d.intensity,
                    "Displays the intensity of the color currently arriving at the receiver. "),
            HelpRow(d.deltaC,
                    "Displays the distance to a COLOR HIT. \nWhen no color is detected, delta C "
                    "depends on the EVALUATION MODE as follows: \nFIRST HIT: delta C is the "
                    "distance to the last enabled row in the TEACH TABLE. \nBEST HIT and MIN DIST: "
                    "delta C is -1. \nWhen INT or M is lower than INTLIM, delta C is set to -1."),
            // A left double click opens a big display; a right click on it closes it again.
            CommandRow(
                d.col,
                "Displays the current detected color number in \naccordance with the row in the "
                "TEACH TABLE. \nDouble click opens a big display. \nClose the big display with a "
                "right mouse click. \n\nFailure condition is 255.",
                [] { DisplayPanel(g_ui.colbigp); }, EVENT_LEFT_DOUBLE_CLICK),
            CommandRow(
                d.group,
                "Displays the current detected color group. \nDouble click opens a big display. "
                "\nClose the big display with a right mouse click.\n\nFailure condition is 255.",
                [] { DisplayPanel(g_ui.grpbigp); }, EVENT_LEFT_DOUBLE_CLICK),
            HelpRow(
                d.ledTrig,
                "Displays whether the sensor is triggered (LED=green) or not(LED=black). \nSensor "
                "is triggered, when IN0 is +24V or when the sensor self triggers (TRIGGER=SELF)."),
            CommandRow(d.showGraph, "Switch to a graphical display for each signal.",
                       [] { ShowChildPanel(g_ui.graphp); }),
            // A left click fixes the value axis, a left double click scales it.
            CommandRow(d.rgbChart,
                       "Displays RED, GREEN, BLUE. \nLeft double click starts zooming. \nLeft "
                       "click stops zooming.",
                       &ScaleRgbChartByHand, EVENT_LEFT_CLICK),
            CommandRow(d.rgbChart, nullptr, &AutoscaleRgbChart, EVENT_LEFT_DOUBLE_CLICK),
            HelpRow(d.rgbPageValues, kHelpRgb),
            HelpRow(d.minMax, "Displays the minimum and maximum values of RED, GREEN and BLUE."),
            CommandRow(d.intCharts,
                       "Displays intensity INT. \nLeft double click starts zooming. \nLeft click "
                       "stops zooming.",
                       &ScaleIntChartsByHand, EVENT_LEFT_CLICK),
            CommandRow(d.intCharts, nullptr, &AutoscaleIntCharts, EVENT_LEFT_DOUBLE_CLICK),
            HelpRow(d.intPageValues, kHelpRgb),
            HelpRow({d.graph2dXy, d.graph2dInt},
                    "The two graphs diplay the color and the intensity."),
            HelpRow(d.page2dValues, kHelpRgb),
            HelpRow({d.graph3dXy, d.graph3dXi, d.graph3dYi, d.rgbChart3d},
                    "The four graphs display a 3 sides view of the 3 dimensional color/intensity "
                    "sphere \nplus the intensity of RED, GREEN, BLUE in an extra graph."),
        });
    // The connection log on the first page empties on a right double click too, the same as the
    // status box of the data panel.
    BindPage(g_ui.main.pages[kPageConnection],
             {
                 CommandRow(g_ui.conn.log, nullptr, &ClearConnectionLog, EVENT_RIGHT_DOUBLE_CLICK),
             });

    const GraphPanelUi& g = g_ui.graph;
    // The GRAPHP panel callback is bound before the page rows, which then add CLOSE (back to the
    // data panel) and the signal selection.
    BindPanel(g_ui.graphp, CBF_GRAPHP);
    BindPage(g_ui.graphp,
             {
                 CommandRow(g.close, kHelpCloseChildPanel, [] { ShowChildPanel(g_ui.datap); }),
                 CommandRow(g.signal, "Select Signal to be displayed in the graph. ",
                            &ShowSelectedSignalGraph),
                 HelpRow(g.graphs, "Displays the signals selected with SIGNAL. "),
             });

    BindPanel(g_ui.colbigp, CBF_COLBIGP);
    BindPanel(g_ui.grpbigp, CBF_GRPBIGP);
}
