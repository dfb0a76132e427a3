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
#include "Panels.h"
#include "ParameterControls.h"
#include "RunState.h"

namespace {

constexpr const char* kHelpRgb = "Displays the current color intensity of RED,GREEN and BLUE. ";
constexpr const char* kHelpGraphRgb =
    "Displays RED, GREEN, BLUE. \nLeft double click starts zooming. \nLeft click stops zooming.";
constexpr const char* kHelpGraphInt =
    "Displays intensity INT. \nLeft double click starts zooming. \nLeft click stops zooming.";

void SetManualScale(QCustomPlot* chart, double top) {
    SetAxisAutoscale(chart->yAxis, false);
    chart->yAxis->setRange(0.0, top);
    QueuePlotPaint(chart);
}

void SetAutoScale(QCustomPlot* chart) {
    SetAxisAutoscale(chart->yAxis, true);
    chart->yAxis->rescale();
    QueuePlotPaint(chart);
}

void DisplayPanel(QWidget* panel) {
    if (!panel) return;
    panel->show();
    panel->raise();
}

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
            ControlsToParameterBlock();
            ShowChildPanel(g_ui.datap);
            PlotTaughtRegions();
            RunGoLoop();
        },
        kKeepTransferButtons);
}

void StopGo() {
    g_run.goRunning = 0;
    ++g_run.stopPresses;
}

// The status box of the main panel's first page is the connection log, which otherwise only
// grows.
void ClearConnectionLog() {
    if (g_ui.conn.log) g_ui.conn.log->clear();
}

void ScaleRgbChartByHand() {
    SetManualScale(g_ui.data.rgbChart, 4096.0);
}

void AutoscaleRgbChart() {
    SetAutoScale(g_ui.data.rgbChart);
}

void ScaleIntChartsByHand() {
    const std::array<double, 3> tops = IntChartTops(GetCtrlValInt(g_ui.param.calcMode));
    for (std::size_t i = 0; i < g_ui.data.intCharts.size(); ++i)
        SetManualScale(g_ui.data.intCharts[i], tops[i]);
}

void AutoscaleIntCharts() {
    for (QCustomPlot* chart : g_ui.data.intCharts)
        SetAutoScale(chart);
}

int CBF_GRAPHP(QWidget*, int, void*, int, int) {
    return 0;
}

int CBF_COLBIGP(QWidget* panel, int event, void*, int, int) {
    return HideOnRightClickOrClose(panel, event);
}

int CBF_GRPBIGP(QWidget* panel, int event, void*, int, int) {
    return HideOnRightClickOrClose(panel, event);
}

}  // namespace

void BindLiveCallbacks() {
    BindCommands(g_ui.mainp,
                 {
                     {g_ui.main.go,
                      "Starts data transfer from sensor to PC. \n\nShortcut Key: F11. ", &StartGo},
                     {g_ui.main.stop,
                      "Stops data transfer from sensor to PC. \n\nShortcut Key: F12. ", &StopGo},
                 });
    BindHelp(g_ui.mainp, {{g_ui.attr.temperature, "Displays actual temperature in the sensor."}});

    QWidget* datap = g_ui.datap;
    const DataPanelUi& d = g_ui.data;
    // A left double click opens a big display; a right click on it closes it again.
    BindCommands(
        datap,
        {
            {d.col,
             "Displays the current detected color number in \naccordance with the row in the TEACH "
             "TABLE. \nDouble click opens a big display. \nClose the big display with a right "
             "mouse click. \n\nFailure condition is 255.",
             [] { DisplayPanel(g_ui.colbigp); }, EVENT_LEFT_DOUBLE_CLICK},
            {d.group,
             "Displays the current detected color group. \nDouble click opens a big display. "
             "\nClose the big display with a right mouse click.\n\nFailure condition is 255.",
             [] { DisplayPanel(g_ui.grpbigp); }, EVENT_LEFT_DOUBLE_CLICK},
            {d.showGraph, "Switch to a graphical display for each signal.",
             [] { ShowChildPanel(g_ui.graphp); }},
            // A left click fixes the value axis, a left double click scales it.
            {d.rgbChart, kHelpGraphRgb, &ScaleRgbChartByHand, EVENT_LEFT_CLICK},
            {d.rgbChart, kHelpGraphRgb, &AutoscaleRgbChart, EVENT_LEFT_DOUBLE_CLICK},
            {d.intCharts, kHelpGraphInt, &ScaleIntChartsByHand, EVENT_LEFT_CLICK},
            {d.intCharts, kHelpGraphInt, &AutoscaleIntCharts, EVENT_LEFT_DOUBLE_CLICK},
            // No help: a right double click empties the connection log.
            {d.status, nullptr, &ClearConnectionLog, EVENT_RIGHT_DOUBLE_CLICK},
        });
    BindCommands(g_ui.main.pages[kPageConnection],
                 {{g_ui.conn.log, nullptr, &ClearConnectionLog, EVENT_RIGHT_DOUBLE_CLICK}});
    BindHelp(
        datap,
        {
            {d.tab, "Select TAB-window."},
            {d.x, "Displays the red content of the color currently arriving at the receiver."},
            {d.y, "Displays the green content of the color currently arriving at the receiver. "},
            {d.intensity,
             "Displays the intensity of the color currently arriving at the receiver. "},
            {d.deltaC,
             "Displays the distance to a COLOR HIT. \nWhen no color is detected, delta C depends "
             "on the EVALUATION MODE as follows: \nFIRST HIT: delta C is the distance to the last "
             "enabled row in the TEACH TABLE. \nBEST HIT and MIN DIST: delta C is -1. \nWhen INT "
             "or M is lower than INTLIM, delta C is set to -1."},
            {d.ledTrig,
             "Displays whether the sensor is triggered (LED=green) or not(LED=black). \nSensor is "
             "triggered, when IN0 is +24V or when the sensor self triggers (TRIGGER=SELF)."},
            {{d.red, d.green, d.blue}, kHelpRgb},
            {d.rgbPageValues, kHelpRgb},
            {d.intPageValues, kHelpRgb},
            {d.page2dValues, kHelpRgb},
            {d.minMax, "Displays the minimum and maximum values of RED, GREEN and BLUE."},
            {{d.graph2dXy, d.graph2dInt}, "The two graphs diplay the color and the intensity."},
            {{d.graph3dXy, d.graph3dXi, d.graph3dYi, d.rgbChart3d},
             "The four graphs display a 3 sides view of the 3 dimensional color/intensity sphere "
             "\nplus the intensity of RED, GREEN, BLUE in an extra graph."},
        });

    const GraphPanelUi& g = g_ui.graph;
    BindPanel(g_ui.graphp, CBF_GRAPHP);
    BindCommands(
        g_ui.graphp,
        {
            {g.signal, "Select Signal to be displayed in the graph. ", &ShowSelectedSignalGraph},
            {g.close, kHelpCloseChildPanel, [] { ShowChildPanel(g_ui.datap); }},
        });
    BindHelp(g_ui.graphp, {{g.graphs, "Displays the signals selected with SIGNAL. "}});

    BindPanel(g_ui.colbigp, CBF_COLBIGP);
    BindPanel(g_ui.grpbigp, CBF_GRPBIGP);
}
