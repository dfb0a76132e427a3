// The child panels of MAINP and the three top-level panels besides it.

#include <qcustomplot.h>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Build.h"
#include "GraphCursors.h"
#include "Internal.h"
#include "Panels.h"

using build::AddRow;
using build::AddStacked;

namespace {

// Joins a panel name and a role with a dot, so N("DATAP", "Status") gives "DATAP.Status". Names
// built elsewhere by prefix concatenation, such as "DATAP.Tab.RGB.MIN_RED", follow the same dotted
// form.
QString N(const char* panel, const char* role) {
    return QStringLiteral("%1.%2").arg(QString::fromUtf8(panel), QString::fromUtf8(role));
}

// Every child panel starts as a styled frame, named with the same string for both arguments of
// build::Name, and hidden. The caller decides when it appears.
QWidget* NewChildPanel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    build::Name(panel, QString::fromUtf8(name), QString::fromUtf8(name));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->hide();
    return panel;
}

// A display with the colour of its signal as background, as the coordinate displays have.
void Tint(QWidget* display, std::uint32_t rgb) {
    SetBackgroundColor(display, rgb);
}

using Traces = std::vector<std::pair<QString, std::uint32_t>>;
// Name and 0xRRGGBB colour pairs for the three traces. The RGB page chart and the 3D page RGB
// chart both use this list, so changing it changes both charts.
const Traces kRgbTraces = {{QStringLiteral("RED"), 0xFF0000},
                           {QStringLiteral("GREEN"), 0x00C000},
                           {QStringLiteral("BLUE"), 0x0000FF}};

// Returns the displays in RED, GREEN, BLUE order, and callers index them 0..2 in that order. For
// example, prefix "DATAP.Tab.RGB" puts "DATAP.Tab.RGB.GREEN" at index 1.
std::array<QSpinBox*, 3> RgbDisplays(QWidget* page, const QString& prefix) {
    std::array<QSpinBox*, 3> d = {
        build::Display(page, prefix + QStringLiteral(".RED"), QStringLiteral("RED")),
        build::Display(page, prefix + QStringLiteral(".GREEN"), QStringLiteral("GREEN")),
        build::Display(page, prefix + QStringLiteral(".BLUE"), QStringLiteral("BLUE"))};
    return d;
}

// The page is created without a parent. It is reparented when BuildDataPanel adds it to the tab
// widget with addTab, which Qt does on insertion.
QWidget* NewDataPage(const char* name, const QString& title) {
    auto* page = new QWidget;
    build::Name(page, QStringLiteral("DATAP.Tab.") + QString::fromUtf8(name), title);
    return page;
}

// Fills rgbChart, rgbPageValues and minMax in the shared g_ui.data, so these pointers stay valid
// only while this page exists.
QWidget* BuildRgbPage() {
    QWidget* page = NewDataPage("RGB", QStringLiteral("RGB"));
    DataPanelUi& d = g_ui.data;
    d.rgbChart = build::StripChart(page, QStringLiteral("DATAP.Tab.RGB.Chart"),
                                   QStringLiteral("RED, GREEN, BLUE"), kRgbTraces);
    d.rgbPageValues = RgbDisplays(page, QStringLiteral("DATAP.Tab.RGB"));
    // names and captions pair up by index. minMax[0..2] hold the minima and minMax[3..5] the
    // maxima, in R, G, B order.
    const char* names[6] = {"MIN_RED", "MIN_GREEN", "MIN_BLUE", "MAX_RED", "MAX_GREEN", "MAX_BLUE"};
    const char* captions[6] = {"MIN R", "MIN G", "MIN B", "MAX R", "MAX G", "MAX B"};
    for (std::size_t i = 0; i < 6; ++i) {
        d.minMax[i] = build::Display(page, QStringLiteral("DATAP.Tab.RGB.") + names[i],
                                     QString::fromUtf8(captions[i]));
    }
    // The grid has six columns. The chart and its caption span all six, the three current values
    // take columns 0, 2 and 4 of row 2, and the six min/max displays fill columns 0..5 of row 4.
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setVerticalSpacing(1);
    grid->addWidget(CaptionOf(d.rgbChart), 0, 0, 1, 6);
    grid->addWidget(d.rgbChart, 1, 0, 1, 6);
    for (int i = 0; i < 3; ++i)
        AddStacked(grid, 2, i * 2, d.rgbPageValues[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 6; ++i)
        AddStacked(grid, 4, i, d.minMax[static_cast<std::size_t>(i)]);
    // Only the chart row stretches, so any extra height goes to the chart and not to the value
    // rows.
    grid->setRowStretch(1, 1);
    return page;
}

// Builds three single-trace strip charts, X, Y and INT, stacked vertically, with a row of three
// values below them.
QWidget* BuildIntPage() {
    QWidget* page = NewDataPage("INT", QStringLiteral("INT"));
    DataPanelUi& d = g_ui.data;
    const char* names[3] = {"ChartX", "ChartY", "ChartINT"};
    const char* captions[3] = {"X", "Y", "INT"};
    // Colours pair with names and captions by index: X is red, Y is 0x00C000 and INT is 0x008080.
    const std::uint32_t colors[3] = {0xFF0000, 0x00C000, 0x008080};
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setVerticalSpacing(0);
    for (std::size_t i = 0; i < 3; ++i) {
        d.intCharts[i] = build::StripChart(page, QStringLiteral("DATAP.Tab.INT.") + names[i],
                                           QString::fromUtf8(captions[i]),
                                           {{QString::fromUtf8(captions[i]), colors[i]}});
        QLabel* cap = CaptionOf(d.intCharts[i]);
        cap->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Chart i takes caption row 2i and plot row 2i+1. For INT (i = 2) that is caption row 4
        // and chart row 5, which leaves row 6 free for the values.
        grid->addWidget(cap, static_cast<int>(i) * 2, 0, 1, 3);
        grid->addWidget(d.intCharts[i], static_cast<int>(i) * 2 + 1, 0, 1, 3);
        // Each chart row gets stretch 1, so the three charts share the extra height equally while
        // the caption rows keep their natural size.
        grid->setRowStretch(static_cast<int>(i) * 2 + 1, 1);
    }
    d.intPageValues = RgbDisplays(page, QStringLiteral("DATAP.Tab.INT"));
    auto* values = new QHBoxLayout;
    // Each caption sits beside its display. Only the displays get stretch 1, so the captions keep
    // their natural width.
    for (QSpinBox* v : d.intPageValues) {
        values->addWidget(CaptionOf(v));
        values->addWidget(v, 1);
    }
    grid->addLayout(values, 6, 0, 1, 3);
    return page;
}

QWidget* Build2dPage() {
    QWidget* page = NewDataPage("2D", QStringLiteral("2D"));
    DataPanelUi& d = g_ui.data;
    d.graph2dXy = build::Plot(page, QStringLiteral("DATAP.Tab.2D.GraphXY"), QStringLiteral("X/Y"),
                              0, 4096, 0, 4096, QStringLiteral("X"), QStringLiteral("Y"));
    d.graph2dInt = build::Plot(page, QStringLiteral("DATAP.Tab.2D.GraphINT"), QStringLiteral("INT"),
                               0, 4096, 0, 100, QStringLiteral("INT"));
    d.graph2dInt->yAxis->setTickLabels(false);
    AddGraphCursor(d.graph2dXy, Qt::black);
    AddGraphCursor(d.graph2dInt, Qt::black);
    d.page2dValues = RgbDisplays(page, QStringLiteral("DATAP.Tab.2D"));
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setVerticalSpacing(1);
    // The X/Y plot fills the left column over rows 1..3. The INT plot sits at row 1 across columns
    // 1..2, and the value rows sit under it at row 2.
    grid->addWidget(CaptionOf(d.graph2dXy), 0, 0);
    grid->addWidget(d.graph2dXy, 1, 0, 3, 1);
    grid->addWidget(CaptionOf(d.graph2dInt), 0, 1, 1, 2);
    grid->addWidget(d.graph2dInt, 1, 1, 1, 2);
    auto* values = new QGridLayout;
    for (int i = 0; i < 3; ++i)
        AddRow(values, i, 0, d.page2dValues[static_cast<std::size_t>(i)]);
    grid->addLayout(values, 2, 1, 1, 2);
    // Row stretch 2:1 between rows 1 and 3, and column stretch 3:2, give the X/Y plot three fifths
    // of the width.
    grid->setRowStretch(1, 2);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    return page;
}

// Three projection plots over 0..4096 plus an RGB strip chart, arranged in a 2×2 grid. Only the
// three plots get a black cursor; the chart gets none.
QWidget* Build3dPage() {
    QWidget* page = NewDataPage("3D", QStringLiteral("3D"));
    DataPanelUi& d = g_ui.data;
    d.graph3dXy = build::Plot(page, QStringLiteral("DATAP.Tab.3D.GraphXY"), QStringLiteral("X/Y"),
                              0, 4096, 0, 4096, QStringLiteral("X"), QStringLiteral("Y"));
    d.graph3dXi =
        build::Plot(page, QStringLiteral("DATAP.Tab.3D.GraphXINT"), QStringLiteral("X/INT"), 0,
                    4096, 0, 4096, QStringLiteral("X"), QStringLiteral("INT"));
    d.graph3dYi =
        build::Plot(page, QStringLiteral("DATAP.Tab.3D.GraphYINT"), QStringLiteral("Y/INT"), 0,
                    4096, 0, 4096, QStringLiteral("Y"), QStringLiteral("INT"));
    d.rgbChart3d = build::StripChart(page, QStringLiteral("DATAP.Tab.3D.ChartRGB"),
                                     QStringLiteral("RED, GREEN, BLUE"), kRgbTraces);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setVerticalSpacing(0);
    // The order here fixes the grid position: XY top-left, X/INT top-right, Y/INT bottom-left and
    // the RGB chart bottom-right.
    QCustomPlot* plots[4] = {d.graph3dXy, d.graph3dXi, d.graph3dYi, d.rgbChart3d};
    for (QCustomPlot* g : {d.graph3dXy, d.graph3dXi, d.graph3dYi})
        AddGraphCursor(g, Qt::black);
    for (int i = 0; i < 4; ++i) {
        // The caption row is (i/2)*2 and the column is i%2. For example, i = 3 (the RGB chart)
        // gives caption row 2, chart row 3, column 1. Only the chart rows 1 and 3 stretch.
        const int r = (i / 2) * 2;
        const int c = i % 2;
        grid->addWidget(CaptionOf(plots[i]), r, c);
        grid->addWidget(plots[i], r + 1, c);
        grid->setRowStretch(r + 1, 1);
    }
    return page;
}

}  // namespace

// Builds the hidden DATAP frame, fills every member of g_ui.data, including the four tab pages,
// and lays it out on an eight-column grid.
QWidget* BuildDataPanel(QWidget* parent) {
    const char* P = "DATAP";
    QWidget* panel = NewChildPanel(parent, P);
    DataPanelUi& d = g_ui.data;
    d.status = build::TextField(panel, N(P, "Status"), QStringLiteral("STATUS"), 287, true);
    d.comPort = build::Display(panel, N(P, "ComPort"), QStringLiteral("COM"), 0, 256);
    d.ipAddress = build::TextField(panel, N(P, "IpAddress"), QStringLiteral("IP"), 255, true);
    d.red = build::Display(panel, N(P, "RED"), QStringLiteral("RED"));
    d.green = build::Display(panel, N(P, "GREEN"), QStringLiteral("GREEN"));
    d.blue = build::Display(panel, N(P, "BLUE"), QStringLiteral("BLUE"));
    d.x = build::Display(panel, N(P, "X"), QStringLiteral("X"));
    d.y = build::Display(panel, N(P, "Y"), QStringLiteral("Y"));
    d.intensity = build::Display(panel, N(P, "INT"), QStringLiteral("INT"));
    Tint(d.x, 0xFF0000);
    SetFrameColor(d.x, 0xE0E0E0);
    Tint(d.y, 0x00FF00);
    SetFrameColor(d.y, 0xE0E0E0);
    // delta C accepts negative values across the full signed 16-bit range, unlike the other
    // displays here, which use the default range.
    d.deltaC = build::Display(panel, N(P, "DeltaC"), QStringLiteral("delta C"), -32768, 32767);
    d.col = build::Display(panel, N(P, "COL"), QStringLiteral("C-No:"));
    d.group = build::Display(panel, N(P, "GROUP"), QStringLiteral("GROUP"));
    d.group->hide();  // shown only with colour groups on
    // The trigger LED is green and the two output LEDs are red. Each is named and given a caption
    // that the flags row places before it.
    d.ledTrig = new Led(0x00FF00, panel);
    build::Name(d.ledTrig, N(P, "LedTrig"), QStringLiteral("TRIG"));
    build::AttachCaption(d.ledTrig, QStringLiteral("TRIG"));
    d.out0 = new Led(0xFF0000, panel);
    build::Name(d.out0, N(P, "OUT0"), QStringLiteral("OUT0"));
    build::AttachCaption(d.out0, QStringLiteral("OUT0"));
    d.out1 = new Led(0xFF0000, panel);
    build::Name(d.out1, N(P, "OUT1"), QStringLiteral("OUT1"));
    build::AttachCaption(d.out1, QStringLiteral("OUT1"));
    // A fixed 36×20 boxed swatch that starts black and is hidden.
    d.colorIndicator = new QFrame(panel);
    build::Name(d.colorIndicator, N(P, "ColorIndicator"), QStringLiteral("COLOR"));
    d.colorIndicator->setFrameShape(QFrame::Box);
    d.colorIndicator->setFixedSize(36, 20);
    SetBackgroundColor(d.colorIndicator, 0x000000);
    build::AttachCaption(d.colorIndicator, QStringLiteral("COLOR"));
    d.colorIndicator->hide();  // shown in automatic row-colour mode only
    d.showGraph = build::Button(panel, N(P, "ShowGraph"), QStringLiteral("GRAPH"));

    d.tab = new QTabWidget(panel);
    build::Name(d.tab, N(P, "Tab"), QStringLiteral("Data tab"));
    // The pages are built in RGB, INT, 2D, 3D order to match titles. Tab index p therefore shows
    // d.pages[p], so the kDataPage* constants must follow this order.
    d.pages = {BuildRgbPage(), BuildIntPage(), Build2dPage(), Build3dPage()};
    const char* titles[kDataPageCount] = {"RGB", "INT", "2D", "3D"};
    for (int p = 0; p < kDataPageCount; ++p) {
        d.tab->addTab(d.pages[static_cast<std::size_t>(p)], QString::fromUtf8(titles[p]));
    }

    // Eight equal columns. Row 0 holds the status line, row 1 the eight value displays, row 3 the
    // flags and row 4 the tab widget, which alone takes extra height.
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    // Status line.
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    // The status gets the room: it shows the sensor's firmware text in full.
    for (QWidget* w : std::initializer_list<QWidget*>{d.status, d.comPort, d.ipAddress}) {
        top->addWidget(CaptionOf(w));
        // Stretch factors are 3 for the status, 0 for COM (which is also capped at 40 px) and 1
        // for IP. This gives the status three quarters of the spare width.
        top->addWidget(w, w == d.status ? 3 : (w == d.comPort ? 0 : 1));
    }
    d.comPort->setMaximumWidth(40);
    grid->addLayout(top, 0, 0, 1, 8);
    // Values: captions above the displays.
    int col = 0;
    // The eight displays take one column each, 0..7, which matches the eight-column spans of the
    // other rows.
    for (QWidget* w : std::initializer_list<QWidget*>{d.red, d.green, d.blue, d.x, d.y, d.intensity,
                                                      d.deltaC, d.col}) {
        AddStacked(grid, 1, col++, w);
    }
    auto* flags = new QHBoxLayout;
    flags->setSpacing(4);
    // Each LED follows its caption, with a 4 px gap between groups. The stretch after the GROUP
    // display pushes the colour swatch and the GRAPH button to the right edge.
    for (QWidget* w : std::initializer_list<QWidget*>{d.ledTrig, d.out0, d.out1}) {
        flags->addWidget(CaptionOf(w));
        flags->addWidget(w);
        flags->addSpacing(4);
    }
    flags->addWidget(CaptionOf(d.group));
    flags->addWidget(d.group);
    flags->addStretch(1);
    flags->addWidget(CaptionOf(d.colorIndicator));
    flags->addWidget(d.colorIndicator);
    flags->addWidget(d.showGraph);
    // A fixed width keeps the GROUP display from shifting the flags row when it is shown or
    // hidden.
    d.group->setFixedWidth(50);
    grid->addLayout(flags, 3, 0, 1, 8);
    grid->addWidget(d.tab, 4, 0, 1, 8);
    grid->setRowStretch(4, 1);
    // Equal stretch spreads the eight value columns evenly across the panel width.
    for (int c = 0; c < 8; ++c)
        grid->setColumnStretch(c, 1);
    // Default modes: BEST HIT shows delta C and C-No, not the output LEDs; trigger CONT and
    // extern teach OFF leave the trigger LED hidden.
    d.out0->hide();
    d.out1->hide();
    d.ledTrig->hide();
    // The panel opens on the 3D page.
    d.tab->setCurrentIndex(kDataPage3d);
    return panel;
}

// Builds the hidden GRAPHP frame, with one plot per signal and one display per signal, and fills
// g_ui.graph.
QWidget* BuildGraphPanel(QWidget* parent) {
    const char* P = "GRAPHP";
    QWidget* panel = NewChildPanel(parent, P);
    GraphPanelUi& g = g_ui.graph;
    // Each name's index is the signal number and also the ring item's value. That value indexes
    // g.graphs, so the kSignal* constants must follow this order.
    const char* names[kSignalCount] = {"RED", "GREEN", "BLUE", "X", "Y", "INT", "TEMP"};
    build::RingItems items;
    for (int s = 0; s < kSignalCount; ++s)
        items.emplace_back(QString::fromUtf8(names[s]), s);
    g.signal = build::Ring(panel, N(P, "Signal"), QStringLiteral("SIGNAL"), items, kSignalRed);
    g.close = build::Button(panel, N(P, "Close"), QStringLiteral("CLOSE"));
    auto* graphs = new QWidget(panel);
    // All plots go into cell (0,0) of one grid and overlap there. All but RED start hidden, in
    // step with the selector's initial value kSignalRed.
    auto* stack = new QGridLayout(graphs);
    stack->setContentsMargins(0, 0, 0, 0);
    for (int s = 0; s < kSignalCount; ++s) {
        // TEMP uses a 0..255 y range and every other signal uses 0..4096. All share an x range of
        // 0..100 samples.
        const double yMax = s == kSignalTemp ? 255.0 : 4096.0;
        QCustomPlot* plot = build::Plot(graphs, QStringLiteral("GRAPHP.Graph") + names[s],
                                        QString::fromUtf8(names[s]), 0, 100, 0, yMax,
                                        QStringLiteral("sample"), QString::fromUtf8(names[s]),
                                        false);  // the selector names the visible graph
        stack->addWidget(plot, 0, 0);
        if (s != kSignalRed) plot->hide();
        g.graphs[static_cast<std::size_t>(s)] = plot;
    }
    g.red = build::Display(panel, N(P, "RED"), QStringLiteral("RED"));
    g.green = build::Display(panel, N(P, "GREEN"), QStringLiteral("GREEN"));
    g.blue = build::Display(panel, N(P, "BLUE"), QStringLiteral("BLUE"));
    g.x = build::Display(panel, N(P, "X"), QStringLiteral("X"));
    g.y = build::Display(panel, N(P, "Y"), QStringLiteral("Y"));
    g.intensity = build::Display(panel, N(P, "INT"), QStringLiteral("INT"));
    g.temperature = build::Display(panel, N(P, "TEMP"), QStringLiteral("TEMP"));

    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(3, 3, 3, 3);
    auto* top = new QHBoxLayout;
    top->addWidget(CaptionOf(g.signal));
    top->addWidget(g.signal);
    top->addStretch(1);
    top->addWidget(g.close);
    grid->addLayout(top, 0, 0, 1, 7);
    grid->addWidget(graphs, 1, 0, 1, 7);
    int col = 0;
    // Seven displays in columns 0..6, matching the seven-column spans of the top row and the graph
    // area.
    for (QWidget* w : std::initializer_list<QWidget*>{g.red, g.green, g.blue, g.x, g.y, g.intensity,
                                                      g.temperature}) {
        AddStacked(grid, 2, col++, w);
    }
    grid->setRowStretch(1, 1);
    return panel;
}

// Builds the hidden TEACHP1 frame and fills g_ui.tp1. It holds a table of captured frames with
// rows numbered 1..kMeanFrameRows, a one-row MEAN table with the same six columns, and the CTO/ITO
// teach choices.
QWidget* BuildTeachPanel1(QWidget* parent) {
    const char* P = "TEACHP1";
    QWidget* panel = NewChildPanel(parent, P);
    TeachPanel1Ui& t = g_ui.tp1;
    t.capture = build::Button(panel, N(P, "Capture"), QStringLiteral("CAPTURE"));
    t.undo = build::Button(panel, N(P, "Undo"), QStringLiteral("UNDO"));
    t.resetTable = build::Button(panel, N(P, "ResetTable"), QStringLiteral("RESET TABLE"));
    t.teach = build::Button(panel, N(P, "Teach"), QStringLiteral("TEACH"));
    t.close = build::Button(panel, N(P, "Close"), QStringLiteral("CLOSE"));
    const QStringList headers = {QStringLiteral("RED"),  QStringLiteral("GREEN"),
                                 QStringLiteral("BLUE"), QStringLiteral("X"),
                                 QStringLiteral("Y"),    QStringLiteral("INT")};
    QStringList frameRows;
    for (int r = 1; r <= kMeanFrameRows; ++r)
        frameRows << QString::number(r);
    t.values = build::Table(panel, N(P, "Values"), QStringLiteral("CAPTURED VALUES"),
                            kMeanFrameRows, headers, -1, 0, frameRows);
    t.mean = build::Table(panel, N(P, "Mean"), QStringLiteral("MEAN"), 1, headers, -1, 0,
                          {QStringLiteral("MEAN")});
    // Both tables stretch their six columns evenly, so the captured and mean columns line up.
    for (QTableWidget* table : {t.values, t.mean}) {
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    }
    // The mean table is read-only and exactly one row tall: its height is the header height plus
    // 22 px, and it has no vertical scroll bar.
    t.mean->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t.mean->setFixedHeight(t.mean->horizontalHeader()->sizeHint().height() + 22);
    t.mean->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t.counter = build::Display(panel, N(P, "Counter"), QStringLiteral("FRAMES"), 0, 100);
    t.maxDeltaXy = build::Display(panel, N(P, "MaxDeltaXY"), QStringLiteral("d (X/Y)"));
    t.maxDeltaInt = build::Display(panel, N(P, "MaxDeltaINT"), QStringLiteral("d INT"));
    // Each ring has four choices with values 0..3 and starts at 0, the plain VALUE option.
    t.ctoWith = build::Ring(panel, N(P, "TeachCtoWith"), QStringLiteral("TEACH CTO WITH"),
                            {{QStringLiteral("VALUE CTO"), 0},
                             {QStringLiteral("d (X/Y)"), 1},
                             {QStringLiteral("d (X/Y)+VALUE CTO"), 2},
                             {QStringLiteral("KEEP ROW VALUE"), 3}},
                            0);
    t.itoWith = build::Ring(panel, N(P, "TeachItoWith"), QStringLiteral("TEACH ITO WITH"),
                            {{QStringLiteral("VALUE ITO"), 0},
                             {QStringLiteral("d INT"), 1},
                             {QStringLiteral("d INT+VALUE ITO"), 2},
                             {QStringLiteral("KEEP ROW VALUE"), 3}},
                            0);
    t.valueCto =
        build::Numeric(panel, N(P, "ValueCto"), QStringLiteral("VALUE CTO"), 0, 65535, 100);
    t.valueIto =
        build::Numeric(panel, N(P, "ValueIto"), QStringLiteral("VALUE ITO"), 0, 65535, 100);
    t.red = build::Display(panel, N(P, "RED"), QStringLiteral("RED"));
    t.green = build::Display(panel, N(P, "GREEN"), QStringLiteral("GREEN"));
    t.blue = build::Display(panel, N(P, "BLUE"), QStringLiteral("BLUE"));

    // Row 0 holds the action buttons with CLOSE pushed right, rows 1 and 2 the tables, and row 3
    // six displays. The CTO and ITO choices fill rows 5 and 6. Only the captured-values table
    // stretches.
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setVerticalSpacing(2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {t.capture, t.undo, t.resetTable, t.teach})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(t.close);
    grid->addLayout(buttons, 0, 0, 1, 6);
    grid->addWidget(t.values, 1, 0, 1, 6);
    build::DetachCaption(t.values);
    grid->addWidget(t.mean, 2, 0, 1, 6);
    build::DetachCaption(t.mean);
    AddStacked(grid, 3, 0, t.counter);
    AddStacked(grid, 3, 1, t.maxDeltaXy);
    AddStacked(grid, 3, 2, t.maxDeltaInt);
    AddStacked(grid, 3, 3, t.red);
    AddStacked(grid, 3, 4, t.green);
    AddStacked(grid, 3, 5, t.blue);
    // Each ring and its caption are placed by hand so the ring spans two columns. Its numeric
    // value takes the third column of that half.
    grid->addWidget(CaptionOf(t.ctoWith), 5, 0, 1, 2);
    grid->addWidget(t.ctoWith, 6, 0, 1, 2);
    AddStacked(grid, 5, 2, t.valueCto);
    grid->addWidget(CaptionOf(t.itoWith), 5, 3, 1, 2);
    grid->addWidget(t.itoWith, 6, 3, 1, 2);
    AddStacked(grid, 5, 5, t.valueIto);
    grid->setRowStretch(1, 1);
    return panel;
}

// Builds the hidden TEACHP2 frame and fills g_ui.tp2. It has three 0..4096 projection plots in a
// 2×2 grid, with the X, Y and INT values in the bottom-right cell.
QWidget* BuildTeachPanel2(QWidget* parent) {
    const char* P = "TEACHP2";
    QWidget* panel = NewChildPanel(parent, P);
    TeachPanel2Ui& t = g_ui.tp2;
    t.start = build::Button(panel, N(P, "Start"), QStringLiteral("START"));
    t.reset = build::Button(panel, N(P, "Reset"), QStringLiteral("RESET"));
    t.teach = build::Button(panel, N(P, "Teach"), QStringLiteral("TEACH"));
    t.close = build::Button(panel, N(P, "Close"), QStringLiteral("CLOSE"));
    t.counter = build::Display(panel, N(P, "Counter"), QStringLiteral("VALUES"));
    t.graphXy = build::Plot(panel, N(P, "GraphXY"), QStringLiteral("X/Y"), 0, 4096, 0, 4096);
    t.graphXInt = build::Plot(panel, N(P, "GraphXINT"), QStringLiteral("X/INT"), 0, 4096, 0, 4096);
    t.graphYInt = build::Plot(panel, N(P, "GraphYINT"), QStringLiteral("Y/INT"), 0, 4096, 0, 4096);
    // The cursors snap to recorded points so that a cursor always names one record.
    for (QCustomPlot* g : {t.graphXy, t.graphXInt, t.graphYInt}) {
        AddGraphCursor(g, Qt::black, true);
    }
    // c1, c2 and ci are named X, Y and INT. X and Y get the same red and green tint and grey frame
    // as the data panel's coordinate displays.
    t.c1 = build::Display(panel, N(P, "X"), QStringLiteral("X"));
    t.c2 = build::Display(panel, N(P, "Y"), QStringLiteral("Y"));
    t.ci = build::Display(panel, N(P, "INT"), QStringLiteral("INT"));
    Tint(t.c1, 0xFF0000);
    SetFrameColor(t.c1, 0xE0E0E0);
    Tint(t.c2, 0x00FF00);
    SetFrameColor(t.c2, 0xE0E0E0);

    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setVerticalSpacing(1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {t.start, t.reset, t.teach})
        buttons->addWidget(b);
    buttons->addWidget(CaptionOf(t.counter));
    buttons->addWidget(t.counter);
    buttons->addStretch(1);
    buttons->addWidget(t.close);
    grid->addLayout(buttons, 0, 0, 1, 2);
    grid->addWidget(CaptionOf(t.graphXy), 1, 0);
    grid->addWidget(t.graphXy, 2, 0);
    grid->addWidget(CaptionOf(t.graphXInt), 1, 1);
    grid->addWidget(t.graphXInt, 2, 1);
    grid->addWidget(CaptionOf(t.graphYInt), 3, 0);
    grid->addWidget(t.graphYInt, 4, 0);
    auto* values = new QGridLayout;
    // Empty stretching rows 0 and 4 centre the three value rows vertically in the cell beside the
    // Y/INT plot.
    values->setRowStretch(0, 1);
    AddRow(values, 1, 0, t.c1);
    AddRow(values, 2, 0, t.c2);
    AddRow(values, 3, 0, t.ci);
    values->setRowStretch(4, 1);
    grid->addLayout(values, 3, 1, 2, 1);
    grid->setRowStretch(2, 1);
    grid->setRowStretch(4, 1);
    return panel;
}

// Builds the hidden SCOPEP frame and fills g_ui.scope. It has an analog graph above a digital
// graph on a shared sample axis, two cursors on each, and delta X and delta Y readouts.
QWidget* BuildScopePanel(QWidget* parent) {
    const char* P = "SCOPEP";
    QWidget* panel = NewChildPanel(parent, P);
    ScopePanelUi& s = g_ui.scope;
    s.signal = build::Ring(panel, N(P, "Signal"), QStringLiteral("SIGNAL"),
                           {{QStringLiteral("ALL"), 0},
                            {QStringLiteral("RED / X / s"), 1},
                            {QStringLiteral("GREEN / Y / i"), 2},
                            {QStringLiteral("BLUE / INT / M"), 3}},
                           0);
    s.zoom11 = build::Button(panel, N(P, "Zoom11"), QStringLiteral("ZOOM 1:1"));
    s.close = build::Button(panel, N(P, "Close"), QStringLiteral("CLOSE"));
    // A red label that is hidden until shown elsewhere. It sits next to the signal selector in the
    // top row.
    s.scanIndicator = new QLabel(QStringLiteral("SCAN IN PROGRESS"), panel);
    build::Name(s.scanIndicator, N(P, "ScanIndicator"), QStringLiteral("SCAN IN PROGRESS"));
    s.scanIndicator->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: #FF0000; padding: 1px 4px; }"));
    s.scanIndicator->hide();
    // Both graphs span 0..128 on x. The analog graph runs 0..4100 in digits; the digital graph
    // runs -0.5..3.5 with its y tick labels hidden.
    s.graph = build::Plot(panel, N(P, "Graph"), QStringLiteral("SCOPE"), 0, 128, 0, 4100, QString(),
                          QStringLiteral("digit"));
    s.digitalGraph = build::Plot(panel, N(P, "DigitalGraph"), QStringLiteral("DIGITAL"), 0, 128,
                                 -0.5, 3.5, QStringLiteral("sample"));
    s.digitalGraph->yAxis->setTickLabels(false);
    // A sample stands at the same place on both graphs: the digital graph takes the analog
    // graph's left and right margins (its own tick labels are narrower) after every layout.
    s.digitalGraph->axisRect()->setAutoMargins(QCP::msTop | QCP::msBottom);
    // Using the digital graph as the context object ends the connection when that graph is
    // destroyed. The lambda holds both plot pointers by value.
    QObject::connect(s.graph, &QCustomPlot::afterLayout, s.digitalGraph,
                     [analog = s.graph, digital = s.digitalGraph] {
                         const QMargins from = analog->axisRect()->margins();
                         QMargins to = digital->axisRect()->margins();
                         // If the margins already match, the handler returns and no replot
                         // happens. For example, with an analog left margin of 52 and a digital
                         // one of 30, the first pass sets 52 and replots; later layouts find them
                         // equal and stop.
                         if (to.left() == from.left() && to.right() == from.right()) return;
                         to.setLeft(from.left());
                         to.setRight(from.right());
                         digital->axisRect()->setMargins(to);
                         // A queued replot waits for the event loop, so several layout passes lead
                         // to one repaint of the digital graph.
                         digital->replot(QCustomPlot::rpQueuedReplot);
                     });
    // Cursors 1 and 2 on both graphs; the digital graph's follow the analog graph's.
    for (QCustomPlot* g : {s.graph, s.digitalGraph}) {
        // The call order sets the cursor order: the purple cursor is cursor 1 and the orange one
        // is cursor 2 on each graph.
        AddGraphCursor(g, QColor(0x80, 0x00, 0x80));
        AddGraphCursor(g, QColor(0xFF, 0x80, 0x00));
    }
    s.deltaX = build::DisplayDouble(panel, N(P, "DeltaX"), QStringLiteral("delta X [ms]"), 6);
    s.deltaY = build::Display(panel, N(P, "DeltaY"), QStringLiteral("delta Y [digit]"));

    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setVerticalSpacing(1);
    auto* top = new QHBoxLayout;
    top->addWidget(CaptionOf(s.signal));
    top->addWidget(s.signal);
    top->addWidget(s.scanIndicator);
    top->addStretch(1);
    top->addWidget(s.zoom11);
    top->addWidget(s.close);
    grid->addLayout(top, 0, 0, 1, 4);
    // Neither graph gets a caption row, so they sit directly under the top row with no caption
    // between them.
    build::DetachCaption(s.graph);
    build::DetachCaption(s.digitalGraph);
    grid->addWidget(s.graph, 1, 0, 1, 4);
    grid->addWidget(s.digitalGraph, 2, 0, 1, 4);
    AddRow(grid, 3, 0, s.deltaX);
    AddRow(grid, 3, 2, s.deltaY);
    // Row stretch 3:1 gives the analog graph three times the extra height of the digital graph.
    grid->setRowStretch(1, 3);
    grid->setRowStretch(2, 1);
    return panel;
}

// Creates a parentless top-level window. The flag picks the GRPBIGP or COLBIGP names, the title,
// the caption and which of g_ui.grpBig or g_ui.colBig it fills. Calling it twice with the same
// flag replaces that member's pointers.
QWidget* BuildBigDisplayPanel(bool group) {
    const char* P = group ? "GRPBIGP" : "COLBIGP";
    auto* panel = new QWidget(nullptr, Qt::Window);
    build::Name(panel, QString::fromUtf8(P), QString::fromUtf8(P));
    panel->setWindowTitle(group ? QStringLiteral("GROUP") : QStringLiteral("COLOR NUMBER"));
    BigDisplayUi& b = group ? g_ui.grpBig : g_ui.colBig;
    b.sensorId = new QLabel(panel);
    build::Name(b.sensorId, N(P, "ID"), QStringLiteral("SENSOR ID"));
    b.sensorId->setAlignment(Qt::AlignCenter);
    auto* caption = new QLabel(group ? QStringLiteral("GROUP") : QStringLiteral("C-No:"), panel);
    QFont f = caption->font();
    f.setPointSize(14);
    f.setBold(true);
    caption->setFont(f);
    caption->setAlignment(Qt::AlignCenter);
    // A flat three-digit LCD that starts at 0. It is the only item given stretch, so resizing the
    // window enlarges the digits.
    b.display = new QLCDNumber(3, panel);
    build::Name(b.display, N(P, group ? "GROUP" : "COL"),
                group ? QStringLiteral("GROUP") : QStringLiteral("C-No:"));
    b.display->setSegmentStyle(QLCDNumber::Flat);
    b.display->setMinimumSize(240, 120);
    b.display->display(0);
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(b.sensorId);
    layout->addWidget(caption);
    layout->addWidget(b.display, 1);
    panel->resize(300, 220);
    return panel;
}

// Creates a parentless modal dialog with one captioned text field, whose pointer is stored in
// g_ui.password.password.
QDialog* BuildPasswordPanel() {
    const char* P = "PASSWORDP";
    auto* panel = new QDialog(nullptr);
    build::Name(panel, QString::fromUtf8(P), QString::fromUtf8(P));
    panel->setWindowTitle(QStringLiteral("PASSWORD"));
    panel->setModal(true);
    g_ui.password.password =
        build::TextField(panel, N(P, "Password"), QStringLiteral("ENTER PASSWORD"), 20);
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(CaptionOf(g_ui.password.password));
    layout->addWidget(g_ui.password.password);
    panel->resize(260, 90);
    return panel;
}
