// The displays and graphs on the real controls, fed with hand-made frames.

#include <qcustomplot.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QLCDNumber>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include <ostream>
#include <utility>

#include "Controls.h"
#include "GraphCursors.h"
#include "PanelControls.h"
#include "Popups.h"
#include "TableAttributes.h"
#include "live_fixture.h"
#include "support/HelpPopups.h"

namespace {

// Collects only the items of the given type. qobject_cast skips every item of another kind, so a
// test counting circles is not thrown off by the cursors or bands on the same plot.
template <typename Item>
std::vector<Item*> ItemsOf(QCustomPlot* plot) {
    std::vector<Item*> items;
    for (int i = 0; i < plot->itemCount(); ++i) {
        if (auto* item = qobject_cast<Item*>(plot->item(i))) items.push_back(item);
    }
    return items;
}

// Adds nothing to LiveUiTest. The tests below set g_dataFrame and the controls by hand, and no
// simulator runs.
class LiveDisplays : public LiveUiTest {};

// Word w holds 100 + w, so each expected value minus 100 names the word a display shows. For
// example, INT expects 105, which is word 5, and the six min/max displays expect 114 to 119, which
// are words 14 to 19.
TEST_F(LiveDisplays, DeltaCIsSignedAndEveryDisplayShowsItsWord) {
    for (std::size_t w = 0; w < kDataFrameWords; ++w)
        g_dataFrame.words[w] = static_cast<std::uint16_t>(100 + w);
    // 0xFFFF as an unsigned word must come out as -1 on DELTA C, which shows the word is read as a
    // signed 16-bit value.
    g_dataFrame.words[kDwDeltaC] = 0xFFFF;
    UpdateLiveDisplays();
    const DataPanelUi& d = g_ui.data;
    EXPECT_EQ(GetCtrlValInt(d.deltaC), -1);
    EXPECT_EQ(GetCtrlValInt(d.red), 100);
    EXPECT_EQ(GetCtrlValInt(d.intensity), 105);
    EXPECT_EQ(GetCtrlValInt(d.col), 107);
    EXPECT_EQ(GetCtrlValInt(d.ledTrig), 1);  // word 9 nonzero
    EXPECT_EQ(GetCtrlValInt(d.page2dValues[2]), 102);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(GetCtrlValInt(d.minMax[i]), static_cast<int>(114 + i));
    EXPECT_EQ(GetCtrlValInt(g_ui.attr.temperature), 110);
    EXPECT_EQ(GetCtrlValInt(g_ui.colBig.display), 107);
    EXPECT_EQ(GetCtrlValInt(g_ui.grpBig.display), 108);
    EXPECT_EQ(GetCtrlValInt(g_ui.tp1.blue), 102);
    EXPECT_EQ(g_currentColor, 0x060606u);  // 100/16, 101/16, 102/16
    EXPECT_EQ(BackgroundColor(d.colorIndicator), 0x060606u);
    // 297 is 3 * 99: the red value of the newest of the 100 entries, each entry holding three
    // values.
    EXPECT_EQ(g_graphHistory.rgb[297], 100.0);  // pushed into the histories
}

// One row of the LED table: the evaluation mode and COL word to feed in, and the LED states
// expected after one display update.
struct LedCase {
    int evalMode;
    std::uint16_t col;
    int out0, out1;  // expected; the LEDs start as OUT0 on, OUT1 off
};

// Lets googletest print a case by its mode and COL instead of as raw bytes when a parameterised
// test fails.
void PrintTo(const LedCase& c, std::ostream* os) {
    *os << "evaluation mode " << c.evalMode << ", COL " << c.col;
}

class OutputLedCases : public LiveUiTest, public ::testing::WithParamInterface<LedCase> {};

// Both LEDs are forced to the same starting state before the update. This lets a case tell "left
// alone" apart from "set to the same value".
TEST_P(OutputLedCases, FollowColInTheModesAboveMinDist) {
    SetCtrlVal(g_ui.param.evalMode, GetParam().evalMode);
    SetCtrlVal(g_ui.data.out0, 1);
    SetCtrlVal(g_ui.data.out1, 0);
    g_dataFrame.words[kDwColor] = GetParam().col;
    UpdateLiveDisplays();
    EXPECT_EQ(GetCtrlValInt(g_ui.data.out0), GetParam().out0);
    EXPECT_EQ(GetCtrlValInt(g_ui.data.out1), GetParam().out1);
    // The evaluation mode goes back to 0 because the control is shared with every later test in
    // the process.
    SetCtrlVal(g_ui.param.evalMode, 0);
}

// Each case starts from OUT0 on and OUT1 off. In modes 3 and 6, COL 255 turns both on and COL 0
// turns both off. Mode 4 with COL 2 gives OUT1 only, and mode 5 with COL 1 gives OUT0 only.
INSTANTIATE_TEST_SUITE_P(Cases, OutputLedCases,
                         ::testing::Values(LedCase{3, 255, 1, 1}, LedCase{6, 255, 1, 1},
                                           LedCase{4, 2, 0, 1}, LedCase{5, 1, 1, 0},
                                           LedCase{3, 0, 0, 0},
                                           // FIRST HIT and MIN DIST leave the LEDs alone.
                                           LedCase{0, 2, 1, 0}, LedCase{2, 255, 1, 0}));

TEST_F(LiveDisplays, RawWordsAndSpreadOnTheCalibrationPage) {
    g_dataFrame.words[kDwRawRed] = 1000;
    g_dataFrame.words[kDwRawGreen] = 1200;
    g_dataFrame.words[kDwRawBlue] = 900;
    ShowRawRgb();
    // 300 is 1200 - 900, the largest raw word minus the smallest. The red word, 1000, lies between
    // them and has no effect on the spread.
    EXPECT_EQ(g_rawSpread, 300);
    EXPECT_EQ(GetCtrlValInt(g_ui.calib.rawDelta), 300);
    EXPECT_EQ(GetCtrlValInt(g_ui.calib.rawGreen), 1200);
    EXPECT_EQ(GetCtrlValInt(g_ui.calib.rawBarBlue), 900);
}

// Every teach cell is set to 1 before each graph test, so the rows a test writes with SetRow are
// the only ones that differ. The calculation mode is reset in both SetUp and TearDown because it
// changes which graphs and ranges the refresh uses.
class LiveGraphs : public LiveUiTest {
  protected:
    void SetUp() override {
        LiveUiTest::SetUp();
        for (int r = 0; r < kTeachRowCount; ++r) {
            for (int c = 0; c < kTeachValueColumns; ++c)
                SetTableCellVal(g_ui.teachTable, r, c, 1);
        }
        SetCtrlVal(g_ui.param.calcMode, 0);
        SetCtrlVal(g_ui.teach.rowNo, 0);
    }
    void TearDown() override { SetCtrlVal(g_ui.param.calcMode, 0); }

    // Writes the first five columns of row r. Only five values are given, even where the table has
    // more value columns.
    static void SetRow(int r, std::array<int, 5> values) {
        for (int c = 0; c < 5; ++c)
            SetTableCellVal(g_ui.teachTable, r, c, values[static_cast<std::size_t>(c)]);
    }
};

TEST_F(LiveGraphs, TaughtCirclesInRowColoursAndSquareRangesAroundThem) {
    SetRow(0, {1000, 1000, 100, 2000, 50});
    // The row colour list is what the plots outline rows with.
    const std::int32_t saved = std::exchange(g_rowColours[0], 0x123456);
    PlotTaughtRegions();
    PlotTaughtRegions();  // a second redraw replaces the circles, it does not add to them

    // A second call to PlotTaughtRegions must not add to the earlier circles, so 64 circles here
    // means the set was replaced.
    auto circles = ItemsOf<QCPItemEllipse>(g_ui.data.graph2dXy);
    ASSERT_EQ(circles.size(), 64u);
    EXPECT_EQ(RgbFromColor(circles[0]->pen().color()), 0x123456u);
    EXPECT_EQ(circles[0]->brush().style(), Qt::NoBrush);
    // The row holds X 1000, Y 1000 and radius 100, giving a circle whose corners are 1000 - 100
    // and 1000 + 100 on each axis. The top-left corner has the larger Y.
    EXPECT_EQ(circles[0]->topLeft->coords(), QPointF(900, 1100));
    EXPECT_EQ(circles[0]->bottomRight->coords(), QPointF(1100, 900));
    // The first/intensity projection of the 3D page uses INT -/+ ITO.
    auto side = ItemsOf<QCPItemEllipse>(g_ui.data.graph3dXi);
    ASSERT_EQ(side.size(), 64u);
    // The side view centres the circle on INT 2000 and uses the fifth column, 50, as its vertical
    // half. Its top edge is therefore at 2050.
    EXPECT_EQ(side[0]->topLeft->coords(), QPointF(900, 2050));
    EXPECT_EQ(g_graphBounds, (TaughtBounds{{900, 900, 1950}, {1100, 1100, 2050}}));

    // Inside the bounds: span 200, half 100.
    g_dataFrame.words[kDwXs] = 1000;
    g_dataFrame.words[kDwYi] = 1000;
    RefreshGraphs();
    QCustomPlot* xy = g_ui.data.graph2dXy;
    // Bounds 900..1100 give span 200 and half 100 about centre 1000. The expected range adds 25 on
    // each side, giving 875..1125.
    EXPECT_EQ(xy->xAxis->range(), QCPRange(875, 1125));
    EXPECT_EQ(xy->yAxis->range(), QCPRange(875, 1125));
    // X beyond the bounds: span 600 around 1200 sets both halves to 300.
    g_dataFrame.words[kDwXs] = 1500;
    RefreshGraphs();
    // X = 1500 stretches the X span to 900..1500, which is 600 with centre 1200. The same half of
    // 300 is used on Y about its centre of 1000, giving 700..1300. Each range then widens by 25: X
    // 875..1525 and Y 675..1325.
    EXPECT_EQ(xy->xAxis->range(), QCPRange(875, 1525));
    EXPECT_EQ(xy->yAxis->range(), QCPRange(675, 1325));
    double x = 0, y = 0;
    ASSERT_TRUE(GetGraphCursor(xy, 1, &x, &y));
    EXPECT_EQ(x, 1500.0);
    EXPECT_EQ(y, 1000.0);
    g_rowColours[0] = saved;
}

// The XY graph keeps one unit the same number of pixels across and up as its plot area changes
// shape, so the taught circles stay round: the span rule's ranges stay in view exactly on the
// shorter side and the longer side shows more, about the same centre. The second shape comes
// with no new frame: the resize alone keeps the graph square.
TEST_F(LiveGraphs, XyGraphKeepsOnePixelScaleAsItsAreaChangesShape) {
    SetRow(0, {1000, 1000, 100, 2000, 50});
    PlotTaughtRegions();
    QCustomPlot* xy = g_ui.data.graph2dXy;
    ShowChildPanel(g_ui.datap);
    SetActiveTabPage(g_ui.data.tab, kDataPage2d);
    g_ui.mainp->show();
    // processEvents lets the new fixed size reach the widget before drawing. The first replot lays
    // out the new axis rect, and the second draws with the ranges picked for that rect.
    const auto layOut = [xy](int width, int height) {
        xy->setFixedSize(width, height);
        QCoreApplication::processEvents();
        xy->replot();  // the layout of the new size: the graph measures its area
        xy->replot();  // and draws with the ranges it chose
    };
    // Data units per pixel along one axis. Equal values on both axes mean a circle in data units
    // is drawn round.
    const auto unitsPerPixel = [](const QCPAxis* axis, int pixels) {
        return axis->range().size() / pixels;
    };

    layOut(640, 320);
    g_dataFrame.words[kDwXs] = 1000;
    g_dataFrame.words[kDwYi] = 1000;
    RefreshGraphs();  // span 200, half 100: 875..1125 on both axes when square
    xy->replot();
    QRect area = xy->axisRect()->rect();
    ASSERT_GT(area.width(), area.height());
    // The plot area is wider than tall, so the shorter Y side keeps the exact range. The wider X
    // side must show more than one and a half times the 250 units, centred on the same 1000.
    EXPECT_EQ(xy->yAxis->range(), QCPRange(875, 1125));
    EXPECT_DOUBLE_EQ(xy->xAxis->range().center(), 1000.0);
    EXPECT_GT(xy->xAxis->range().size(), 250.0 * 1.5);
    // Equal scales, up to the pixels the tick labels move the margins by.
    EXPECT_NEAR(unitsPerPixel(xy->xAxis, area.width()) / unitsPerPixel(xy->yAxis, area.height()),
                1.0, 0.03);

    layOut(320, 640);
    area = xy->axisRect()->rect();
    ASSERT_LT(area.width(), area.height());
    EXPECT_EQ(xy->xAxis->range(), QCPRange(875, 1125));
    EXPECT_DOUBLE_EQ(xy->yAxis->range().center(), 1000.0);
    EXPECT_GT(xy->yAxis->range().size(), 250.0 * 1.5);
    EXPECT_NEAR(unitsPerPixel(xy->xAxis, area.width()) / unitsPerPixel(xy->yAxis, area.height()),
                1.0, 0.03);

    g_ui.mainp->hide();
    // setFixedSize fixes both the minimum and the maximum size. Both are cleared so the graph does
    // not stay 320x640 for later tests.
    xy->setMinimumSize(0, 0);
    xy->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// In calculation mode 2 the fourth column, TOL, bounds all three axes. Row 3 gives X 500±100, Y
// 600±100 and INT 700±100.
TEST_F(LiveGraphs, ThreeDimensionalModeMovesTheThreeProjections) {
    SetCtrlVal(g_ui.param.calcMode, 2);
    SetRow(3, {500, 600, 700, 100, 1});  // X, Y, INT, TOL
    PlotTaughtRegions();
    EXPECT_EQ(g_graphBounds, (TaughtBounds{{400, 500, 600}, {600, 700, 800}}));
    g_dataFrame.words[kDwXs] = 500;
    g_dataFrame.words[kDwYi] = 600;
    // INT 1000 lies above the bound of 800, so the INT span runs 600..1000: 400 wide, centre 800,
    // half 200. The Y axis then shows 600±200 and INT shows 800±200, each widened by 25: 375..825
    // and 575..1025.
    g_dataFrame.words[kDwIntM] = 1000;  // above: span 400 around 800
    RefreshGraphs();
    const DataPanelUi& d = g_ui.data;
    EXPECT_EQ(d.graph3dYi->xAxis->range(), QCPRange(375, 825));
    EXPECT_EQ(d.graph3dYi->yAxis->range(), QCPRange(575, 1025));
    double x = 0, y = 0;
    // The XI projection puts X across and intensity up, so its cursor sits at (500, 1000).
    ASSERT_TRUE(GetGraphCursor(d.graph3dXi, 1, &x, &y));
    EXPECT_EQ(x, 500.0);
    EXPECT_EQ(y, 1000.0);
}

TEST_F(LiveGraphs, AllRowsEmptyGiveTheFullRange) {
    SetRow(9, {10, 10, 4000, 4000, 4000});
    PlotTaughtRegions();
    // With only row 9 written and every other cell at 1, the bounds fall back to 0..10000 on all
    // three axes.
    EXPECT_EQ(g_graphBounds, (TaughtBounds{{0, 0, 0}, {10000, 10000, 10000}}));
}

TEST_F(LiveGraphs, IntensityBandOfTheSelectedRow) {
    // The fourth column, 4000, is the band's centre and the fifth, 200, its half-width. The band
    // starts at 4000 - 200 = 3800, and its right edge is expected at 4096 rather than 4200.
    SetRow(5, {1, 1, 1, 4000, 200});
    SetCtrlVal(g_ui.teach.rowNo, 5);
    PlotSelectedIntensityBand();
    auto bands = ItemsOf<QCPItemRect>(g_ui.data.graph2dInt);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0]->topLeft->coords(), QPointF(3800, 100));
    EXPECT_EQ(bands[0]->bottomRight->coords(), QPointF(4096, 0));
    EXPECT_EQ(RgbFromColor(bands[0]->brush().color()), 0x408080u);
    EXPECT_EQ(RgbFromColor(bands[0]->pen().color()), 0x408080u);
}

// Calculation mode 1 stops the INT cursor at 1200 even though the word is 5000, while mode 0 shows
// 5000 as it is. Both cases check the cursor on the same graph.
TEST_F(LiveGraphs, IntensityCursorStopsAt1200InSimModes) {
    g_dataFrame.words[kDwIntM] = 5000;
    double x = 0, y = 0;
    SetCtrlVal(g_ui.param.calcMode, 1);
    RefreshGraphs();
    ASSERT_TRUE(GetGraphCursor(g_ui.data.graph2dInt, 1, &x, &y));
    EXPECT_EQ(x, 1200.0);
    EXPECT_EQ(y, 50.0);
    SetCtrlVal(g_ui.param.calcMode, 0);
    RefreshGraphs();
    ASSERT_TRUE(GetGraphCursor(g_ui.data.graph2dInt, 1, &x, &y));
    EXPECT_EQ(x, 5000.0);
}

// Each pass pushes one frame into the history and then redraws.
TEST_F(LiveGraphs, StripChartsShowTheHistoryOldestFirst) {
    for (std::uint16_t i = 1; i <= 3; ++i) {
        g_dataFrame.words[kDwRed] = static_cast<std::uint16_t>(10 * i);
        g_dataFrame.words[kDwIntM] = static_cast<std::uint16_t>(100 * i);
        UpdateLiveDisplays();
        RefreshGraphs();
    }
    QCPGraph* red = g_ui.data.rgbChart->graph(0);
    ASSERT_EQ(red->dataCount(), 100);
    EXPECT_EQ(red->data()->at(0)->value, 0.0);  // the first frames show zeros before them
    // The three frames land at the last three of the 100 points, 97 to 99, oldest first. Keys run
    // 0..99, so the newest value sits at key 99.
    EXPECT_EQ(red->data()->at(97)->value, 10.0);
    EXPECT_EQ(red->data()->at(99)->value, 30.0);
    EXPECT_EQ(red->data()->at(99)->key, 99.0);
    QCPGraph* intensity = g_ui.data.intCharts[2]->graph(0);
    // Point 98 holds the second frame's INT of 200, so the intensity chart shifts its history the
    // same way as the RGB chart.
    EXPECT_EQ(intensity->data()->at(98)->value, 200.0);
}

TEST_F(LiveDisplays, IntChartClicksSetTheModeRangesOrAutoscale) {
    SetCtrlVal(g_ui.param.calcMode, 3);
    // In calculation mode 3, a left click on any one INT chart sets all three to fixed ranges from
    // 0 to 10000, 5000 and 1200, and switches their autoscale off.
    FireEvent(g_ui.data.intCharts[1], EVENT_LEFT_CLICK);
    const double tops[3] = {10000, 5000, 1200};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(g_ui.data.intCharts[i]->yAxis->range(), QCPRange(0, tops[i]));
        EXPECT_FALSE(IsAxisAutoscaled(g_ui.data.intCharts[i]->yAxis));
    }
    // A double click on any INT chart turns autoscale back on for all three.
    FireEvent(g_ui.data.intCharts[0], EVENT_LEFT_DOUBLE_CLICK);
    for (QCustomPlot* chart : g_ui.data.intCharts)
        EXPECT_TRUE(IsAxisAutoscaled(chart->yAxis));
    SetCtrlVal(g_ui.param.calcMode, 0);
    // In mode 0 a click gives the full 0..4096 range instead of the mode-3 tops.
    FireEvent(g_ui.data.intCharts[2], EVENT_LEFT_CLICK);
    EXPECT_EQ(g_ui.data.intCharts[0]->yAxis->range(), QCPRange(0, 4096));

    // The RGB chart follows the same double-click and click rule on its own axis.
    FireEvent(g_ui.data.rgbChart, EVENT_LEFT_DOUBLE_CLICK);
    EXPECT_TRUE(IsAxisAutoscaled(g_ui.data.rgbChart->yAxis));
    FireEvent(g_ui.data.rgbChart, EVENT_LEFT_CLICK);
    EXPECT_FALSE(IsAxisAutoscaled(g_ui.data.rgbChart->yAxis));
    EXPECT_EQ(g_ui.data.rgbChart->yAxis->range(), QCPRange(0, 4096));
}

TEST_F(LiveDisplays, BigDisplaysOpenOnDoubleClickAndCloseOnRightClickOrClose) {
    struct Case {
        QWidget* display;
        QWidget* panel;
    };
    // Each big display is closed once by a right click and once by the close event, and is
    // reopened in between. This shows that neither way of closing stops a later double click from
    // working.
    for (const Case& c : {Case{g_ui.data.col, g_ui.colbigp}, Case{g_ui.data.group, g_ui.grpbigp}}) {
        FireEvent(c.display, EVENT_LEFT_DOUBLE_CLICK);
        EXPECT_TRUE(c.panel->isVisible());
        FirePanelEvent(c.panel, EVENT_RIGHT_CLICK);
        EXPECT_FALSE(c.panel->isVisible());
        FireEvent(c.display, EVENT_LEFT_DOUBLE_CLICK);  // can be reopened
        EXPECT_TRUE(c.panel->isVisible());
        FirePanelEvent(c.panel, EVENT_CLOSE);
        EXPECT_FALSE(c.panel->isVisible());
    }
}

TEST_F(LiveDisplays, HelpPopupsOnRightClickWithTheirTexts) {
    ScriptedPopups popups;
    struct Case {
        QWidget* control;
        const char* text;
    };
    const Case cases[] = {
        {g_ui.main.go, "Starts data transfer from sensor to PC. \n\nShortcut Key: F11. "},
        {g_ui.main.stop, "Stops data transfer from sensor to PC. \n\nShortcut Key: F12. "},
        {g_ui.data.group,
         "Displays the current detected color group. \nDouble click opens a big display. \nClose "
         "the big display with a right mouse click.\n\nFailure condition is 255."},
        {g_ui.graph.signal, "Select Signal to be displayed in the graph. "},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(FireEvent(c.control, EVENT_RIGHT_CLICK));
    // One popup per right click, each titled "INFO!" with that control's text, in the order the
    // controls were clicked.
    ASSERT_EQ(popups.calls().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(popups.calls()[i].title, QStringLiteral("INFO!"));
        EXPECT_EQ(popups.calls()[i].text, QString::fromUtf8(cases[i].text));
    }
    EXPECT_EQ(g_run.goRunning, 0);  // the help did not start GO
    // The status display has no help: a right double click, on it or on the log itself, empties
    // the connection log on the main panel's first page and nothing else.
    for (QWidget* control :
         {static_cast<QWidget*>(g_ui.data.status), static_cast<QWidget*>(g_ui.conn.log)}) {
        // The status text and the log are set before every pass, so each of the two controls is
        // checked from the same state.
        SetCtrlVal(g_ui.data.status, "TIMEOUT!");
        g_ui.conn.log->setPlainText(QStringLiteral("TRY TO CONNECT!\nTIMEOUT!\n\n"));
        FireEvent(control, EVENT_RIGHT_CLICK);
        FireEvent(control, EVENT_RIGHT_DOUBLE_CLICK);
        EXPECT_EQ(g_ui.conn.log->toPlainText(), QString());
        EXPECT_EQ(GetCtrlValText(g_ui.data.status), QStringLiteral("TIMEOUT!"));
    }
    // The count is unchanged from before the loop, so neither click on the status display or the
    // log opened a popup.
    EXPECT_EQ(popups.calls().size(), std::size(cases));
}

// Every display and graph of DATAP and GRAPHP, and the temperature display, shows its help under
// "INFO!" on a right click and does nothing else.
TEST_F(LiveDisplays, EveryLiveControlShowsItsHelpText) {
    ScriptedPopups popups;
    const DataPanelUi& d = g_ui.data;
    ShowChildPanel(g_ui.datap);
    // ShowChildPanel puts DATAP in view first, so the right clicks reach controls that are shown.
    ExpectHelpOnRightClick(popups, {d.tab}, "Select TAB-window.");
    ExpectHelpOnRightClick(
        popups, {d.x}, "Displays the red content of the color currently arriving at the receiver.");
    ExpectHelpOnRightClick(
        popups, {d.y},
        "Displays the green content of the color currently arriving at the receiver. ");
    ExpectHelpOnRightClick(
        popups, {d.intensity},
        "Displays the intensity of the color currently arriving at the receiver. ");
    ExpectHelpOnRightClick(popups, {d.red, d.green, d.blue},
                           "Displays the current color intensity of RED,GREEN and BLUE. ");
    for (const auto* values : {&d.rgbPageValues, &d.intPageValues, &d.page2dValues}) {
        for (QWidget* display : *values) {
            ExpectHelpOnRightClick(popups, {display},
                                   "Displays the current color intensity of RED,GREEN and BLUE. ");
        }
    }
    for (QWidget* display : d.minMax) {
        ExpectHelpOnRightClick(popups, {display},
                               "Displays the minimum and maximum values of RED, GREEN and BLUE.");
    }
    ExpectHelpOnRightClick(
        popups, {d.deltaC},
        "Displays the distance to a COLOR HIT. \nWhen no color is detected, delta C depends on the "
        "EVALUATION MODE as follows: \nFIRST HIT: delta C is the distance to the last enabled row "
        "in the TEACH TABLE. \nBEST HIT and MIN DIST: delta C is -1. \nWhen INT or M is lower than "
        "INTLIM, delta C is set to -1.");
    ExpectHelpOnRightClick(
        popups, {d.col},
        "Displays the current detected color number in \naccordance with the row in the TEACH "
        "TABLE. \nDouble click opens a big display. \nClose the big display with a right mouse "
        "click. \n\nFailure condition is 255.");
    ExpectHelpOnRightClick(
        popups, {d.ledTrig},
        "Displays whether the sensor is triggered (LED=green) or not(LED=black). \nSensor is "
        "triggered, when IN0 is +24V or when the sensor self triggers (TRIGGER=SELF).");
    ExpectHelpOnRightClick(popups, {d.showGraph}, "Switch to a graphical display for each signal.");
    ExpectHelpOnRightClick(popups, {d.rgbChart},
                           "Displays RED, GREEN, BLUE. \nLeft double click starts zooming. \nLeft "
                           "click stops zooming.");
    for (QWidget* chart : d.intCharts) {
        ExpectHelpOnRightClick(popups, {chart},
                               "Displays intensity INT. \nLeft double click starts zooming. \nLeft "
                               "click stops zooming.");
    }
    ExpectHelpOnRightClick(popups, {d.graph2dXy, d.graph2dInt},
                           "The two graphs diplay the color and the intensity.");
    ExpectHelpOnRightClick(popups, {d.graph3dXy, d.graph3dXi, d.graph3dYi, d.rgbChart3d},
                           "The four graphs display a 3 sides view of the 3 dimensional "
                           "color/intensity sphere \nplus the intensity of RED, GREEN, BLUE in an "
                           "extra graph.");
    ExpectHelpOnRightClick(popups, {g_ui.attr.temperature},
                           "Displays actual temperature in the sensor.");
    ExpectHelpOnRightClick(popups, {g_ui.graph.close}, "Close PANEL and return to MAIN PANEL. ");
    for (QWidget* graph : g_ui.graph.graphs)
        ExpectHelpOnRightClick(popups, {graph}, "Displays the signals selected with SIGNAL. ");

    // The right click on COL must not open the big display, which opens only on a double click.
    EXPECT_FALSE(g_ui.colbigp->isVisible());
    EXPECT_TRUE(g_ui.datap->isVisibleTo(g_ui.mainp));  // the help did not switch panels
    EXPECT_EQ(g_run.goRunning, 0);
}

TEST_F(LiveDisplays, SignalGraphPanelShowsTheSelectionAndOneSegmentPerSample) {
    // SHOW GRAPH swaps the data panel for the signal graph panel.
    FireEvent(g_ui.data.showGraph, EVENT_COMMIT);
    EXPECT_FALSE(g_ui.graphp->isHidden());
    EXPECT_TRUE(g_ui.datap->isHidden());

    SetCtrlVal(g_ui.graph.signal, 5);
    FireEvent(g_ui.graph.signal, EVENT_COMMIT);
    // Selecting signal 5 leaves only graph 5 shown, and every other index is hidden.
    for (int s = 0; s < kSignalCount; ++s) {
        EXPECT_EQ(g_ui.graph.graphs[static_cast<std::size_t>(s)]->isHidden(), s != 5) << s;
    }

    g_dataFrame.words[kDwTemp] = 40;
    // The 40 written before the reset never becomes a sample. The three updates give keys 0, 1 and
    // 2 with values 41 to 43, and the temperature display shows the last one.
    ResetSignalGraphPanel();
    for (std::uint16_t i = 0; i < 3; ++i) {
        g_dataFrame.words[kDwTemp] = static_cast<std::uint16_t>(41 + i);
        UpdateSignalGraphPanel();
    }
    EXPECT_EQ(SignalGraphSampleCount(), 3);
    EXPECT_EQ(GetCtrlValInt(g_ui.graph.temperature), 43);
    QCPGraph* temp = g_ui.graph.graphs[kSignalTemp]->graph(0);
    ASSERT_EQ(temp->dataCount(), 3);
    EXPECT_EQ(temp->data()->at(0)->key, 0.0);
    EXPECT_EQ(temp->data()->at(0)->value, 41.0);
    EXPECT_EQ(temp->data()->at(2)->key, 2.0);
    EXPECT_EQ(temp->data()->at(2)->value, 43.0);
    EXPECT_EQ(RgbFromColor(g_ui.graph.graphs[kSignalBlue]->graph(0)->pen().color()), 0x0000FFu);
    // A reset empties the traces and sets the sample count back to 0, so a later run starts again
    // at key 0.
    ResetSignalGraphPanel();
    EXPECT_EQ(temp->dataCount(), 0);
    EXPECT_EQ(SignalGraphSampleCount(), 0);

    // CLOSE brings the data panel back into view.
    FireEvent(g_ui.graph.close, EVENT_COMMIT);
    EXPECT_FALSE(g_ui.datap->isHidden());
}

}  // namespace
