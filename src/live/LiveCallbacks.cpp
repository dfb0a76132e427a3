// GO, STOP, the live displays' callbacks with their help texts, and the two big displays.

#include <qcustomplot.h>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "AppState.h"
#include "Controls.h"
#include "Events.h"
#include "Help.h"
#include "Live.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "RunState.h"

namespace {

constexpr const char* kHelpGo = "Starts data transfer from sensor to PC. \n\nShortcut Key: F11. ";
constexpr const char* kHelpStop = "Stops data transfer from sensor to PC. \n\nShortcut Key: F12. ";
constexpr const char* kHelpTab = "Select TAB-window.";
constexpr const char* kHelpX =
    "Displays the red content of the color currently arriving at the receiver.";
constexpr const char* kHelpY =
    "Displays the green content of the color currently arriving at the receiver. ";
constexpr const char* kHelpInt =
    "Displays the intensity of the color currently arriving at the receiver. ";
constexpr const char* kHelpRgb = "Displays the current color intensity of RED,GREEN and BLUE. ";
constexpr const char* kHelpMinMax =
    "Displays the minimum and maximum values of RED, GREEN and BLUE.";
constexpr const char* kHelpDeltaC =
    "Displays the distance to a COLOR HIT. \nWhen no color is detected, delta C depends on the "
    "EVALUATION MODE as follows: \nFIRST HIT: delta C is the distance to the last enabled row "
    "in the TEACH TABLE. \nBEST HIT and MIN DIST: delta C is -1. \nWhen INT or M is lower than "
    "INTLIM, delta C is set to -1.";
constexpr const char* kHelpCol =
    "Displays the current detected color number in \naccordance with the row in the TEACH "
    "TABLE. \nDouble click opens a big display. \nClose the big display with a right mouse "
    "click. \n\nFailure condition is 255.";
constexpr const char* kHelpGroup =
    "Displays the current detected color group. \nDouble click opens a big display. \nClose "
    "the big display with a right mouse click.\n\nFailure condition is 255.";
constexpr const char* kHelpLedTrig =
    "Displays whether the sensor is triggered (LED=green) or not(LED=black). \nSensor is "
    "triggered, when IN0 is +24V or when the sensor self triggers (TRIGGER=SELF).";
constexpr const char* kHelpTemp = "Displays actual temperature in the sensor.";
constexpr const char* kHelpGraphRgb =
    "Displays RED, GREEN, BLUE. \nLeft double click starts zooming. \nLeft click stops zooming.";
constexpr const char* kHelpGraphInt =
    "Displays intensity INT. \nLeft double click starts zooming. \nLeft click stops zooming.";
constexpr const char* kHelpGraph2d = "The two graphs diplay the color and the intensity.";
constexpr const char* kHelpGraph3d =
    "The four graphs display a 3 sides view of the 3 dimensional color/intensity sphere \nplus "
    "the intensity of RED, GREEN, BLUE in an extra graph.";
constexpr const char* kHelpShowGraph = "Switch to a graphical display for each signal.";
constexpr const char* kHelpGpClose = "Close PANEL and return to MAIN PANEL. ";
constexpr const char* kHelpSignal = "Select Signal to be displayed in the graph. ";
constexpr const char* kHelpPanelGraph = "Displays the signals selected with SIGNAL. ";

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

}  // namespace

int CBF_ButtonGo(QWidget*, QWidget*, int event, void*, int, int) {
    if (ShowHelpOnRightClick(event, kHelpGo)) return 0;
    // GO is dimmed while a loop runs; a shortcut still queued from before must not nest a
    // second loop inside the first.
    if (event != EVENT_COMMIT || g_run.goRunning) return 0;
    SetButtonsDimmed(1, 1);
    ControlsToParameterBlock();
    ShowChildPanel(g_ui.datap);
    PlotTaughtRegions();
    RunGoLoop();
    SetButtonsDimmed(0, 0);
    return 0;
}

int CBF_ButtonStop(QWidget*, QWidget*, int event, void*, int, int) {
    if (ShowHelpOnRightClick(event, kHelpStop)) return 0;
    if (event == EVENT_COMMIT) {
        g_run.goRunning = 0;
        ++g_run.stopPresses;
    }
    return 0;
}

int CBF_TabDataP1(QWidget*, QWidget*, int event, void*, int, int) {
    ShowHelpOnRightClick(event, kHelpTab);
    return 0;
}

int CBF_DispX(QWidget*, QWidget*, int event, void*, int, int) {
    ShowHelpOnRightClick(event, kHelpX);
    return 0;
}

int CBF_DispY(QWidget*, QWidget*, int event, void*, int, int) {
    ShowHelpOnRightClick(event, kHelpY);
    return 0;
}

int CBF_DispINT(QWidget*, QWidget*, int event, void*, int, int) {
    ShowHelpOnRightClick(event, kHelpInt);
    return 0;
}

int CBF_DispRGB(QWidget*, QWidget*, int event, void*, int, int) {
    ShowHelpOnRightClick(event, kHelpRgb);
    return 0;
}

int CBF_DispMinMaxRGB(QWidget*, QWidget*, int event, void*, int, int) {
    ShowHelpOnRightClick(event, kHelpMinMax);
    return 0;
}

int CBF_DispDeltaC(QWidget*, QWidget*, int event, void*, int, int) {
    ShowHelpOnRightClick(event, kHelpDeltaC);
    return 0;
}

int CBF_DispCOL(QWidget*, QWidget*, int event, void*, int, int) {
    if (ShowHelpOnRightClick(event, kHelpCol)) return 0;
    if (event == EVENT_LEFT_DOUBLE_CLICK) DisplayPanel(g_ui.colbigp);
    return 0;
}

int CBF_DispGroup(QWidget*, QWidget*, int event, void*, int, int) {
    if (ShowHelpOnRightClick(event, kHelpGroup)) return 0;
    if (event == EVENT_LEFT_DOUBLE_CLICK) DisplayPanel(g_ui.grpbigp);
    return 0;
}

int CBF_LedTrig(QWidget*, QWidget*, int event, void*, int, int) {
    ShowHelpOnRightClick(event, kHelpLedTrig);
    return 0;
}

int CBF_DispRED(QWidget*, QWidget*, int event, void*, int, int) {
    ShowHelpOnRightClick(event, kHelpRgb);
    return 0;
}

int CBF_DispGREEN(QWidget*, QWidget*, int event, void*, int, int) {
    ShowHelpOnRightClick(event, kHelpRgb);
    return 0;
}

int CBF_DispBLUE(QWidget*, QWidget*, int event, void*, int, int) {
    ShowHelpOnRightClick(event, kHelpRgb);
    return 0;
}

// A right double click empties the status box of the main panel's first page: the
// connection log, which otherwise only grows.
int CBF_DispStatus(QWidget*, QWidget*, int event, void*, int, int) {
    if (event == EVENT_RIGHT_DOUBLE_CLICK && g_ui.conn.log) g_ui.conn.log->clear();
    return 0;
}

int CBF_DispTemp(QWidget*, QWidget*, int event, void*, int, int) {
    ShowHelpOnRightClick(event, kHelpTemp);
    return 0;
}

int CBF_GraphRGB(QWidget*, QWidget*, int event, void*, int, int) {
    if (ShowHelpOnRightClick(event, kHelpGraphRgb)) return 0;
    QCustomPlot* chart = g_ui.data.rgbChart;
    if (event == EVENT_LEFT_CLICK) SetManualScale(chart, 4096.0);
    if (event == EVENT_LEFT_DOUBLE_CLICK) SetAutoScale(chart);
    return 0;
}

int CBF_GraphINT1(QWidget*, QWidget*, int event, void*, int, int) {
    if (ShowHelpOnRightClick(event, kHelpGraphInt)) return 0;
    const auto& charts = g_ui.data.intCharts;
    if (event == EVENT_LEFT_CLICK) {
        const std::array<double, 3> tops = IntChartTops(GetCtrlValInt(g_ui.param.calcMode));
        for (std::size_t i = 0; i < charts.size(); ++i)
            SetManualScale(charts[i], tops[i]);
    }
    if (event == EVENT_LEFT_DOUBLE_CLICK) {
        for (QCustomPlot* chart : charts)
            SetAutoScale(chart);
    }
    return 0;
}

int CBF_Graph2D(QWidget*, QWidget*, int event, void*, int, int) {
    ShowHelpOnRightClick(event, kHelpGraph2d);
    return 0;
}

int CBF_Graph3D(QWidget*, QWidget*, int event, void*, int, int) {
    ShowHelpOnRightClick(event, kHelpGraph3d);
    return 0;
}

int CBF_ButtonShowGraph(QWidget*, QWidget*, int event, void*, int, int) {
    if (ShowHelpOnRightClick(event, kHelpShowGraph)) return 0;
    if (event == EVENT_COMMIT) ShowChildPanel(g_ui.graphp);
    return 0;
}

int CBF_ButtonGpClose(QWidget*, QWidget*, int event, void*, int, int) {
    if (ShowHelpOnRightClick(event, kHelpGpClose)) return 0;
    if (event == EVENT_COMMIT) ShowChildPanel(g_ui.datap);
    return 0;
}

int CBF_EditSignal(QWidget*, QWidget*, int event, void*, int, int) {
    if (ShowHelpOnRightClick(event, kHelpSignal)) return 0;
    if (event == EVENT_COMMIT) ShowSelectedSignalGraph();
    return 0;
}

int CBF_PanelGraphGraph(QWidget*, QWidget*, int event, void*, int, int) {
    ShowHelpOnRightClick(event, kHelpPanelGraph);
    return 0;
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

void BindLiveCallbacks() {
    BindControl(g_ui.mainp, g_ui.main.go, CBF_ButtonGo);
    BindControl(g_ui.mainp, g_ui.main.stop, CBF_ButtonStop);

    QWidget* datap = g_ui.datap;
    const DataPanelUi& d = g_ui.data;
    BindControl(datap, d.tab, CBF_TabDataP1);
    BindControl(datap, d.x, CBF_DispX);
    BindControl(datap, d.y, CBF_DispY);
    BindControl(datap, d.intensity, CBF_DispINT);
    BindControl(datap, d.deltaC, CBF_DispDeltaC);
    BindControl(datap, d.col, CBF_DispCOL);
    BindControl(datap, d.group, CBF_DispGroup);
    BindControl(datap, d.ledTrig, CBF_LedTrig);
    BindControl(datap, d.red, CBF_DispRED);
    BindControl(datap, d.green, CBF_DispGREEN);
    BindControl(datap, d.blue, CBF_DispBLUE);
    BindControl(datap, d.status, CBF_DispStatus);
    BindControl(g_ui.main.pages[kPageConnection], g_ui.conn.log, CBF_DispStatus);
    BindControl(datap, d.showGraph, CBF_ButtonShowGraph);
    for (const auto* values : {&d.rgbPageValues, &d.intPageValues, &d.page2dValues}) {
        for (QSpinBox* display : *values)
            BindControl(datap, display, CBF_DispRGB);
    }
    for (QSpinBox* display : d.minMax)
        BindControl(datap, display, CBF_DispMinMaxRGB);
    BindControl(datap, d.rgbChart, CBF_GraphRGB);
    for (QCustomPlot* chart : d.intCharts)
        BindControl(datap, chart, CBF_GraphINT1);
    for (QCustomPlot* graph : {d.graph2dXy, d.graph2dInt})
        BindControl(datap, graph, CBF_Graph2D);
    for (QCustomPlot* graph : {d.graph3dXy, d.graph3dXi, d.graph3dYi, d.rgbChart3d}) {
        BindControl(datap, graph, CBF_Graph3D);
    }

    BindControl(g_ui.mainp, g_ui.attr.temperature, CBF_DispTemp);

    const GraphPanelUi& g = g_ui.graph;
    BindPanel(g_ui.graphp, CBF_GRAPHP);
    BindControl(g_ui.graphp, g.signal, CBF_EditSignal);
    BindControl(g_ui.graphp, g.close, CBF_ButtonGpClose);
    for (QCustomPlot* plot : g.graphs)
        BindControl(g_ui.graphp, plot, CBF_PanelGraphGraph);

    BindPanel(g_ui.colbigp, CBF_COLBIGP);
    BindPanel(g_ui.grpbigp, CBF_GRPBIGP);
}
