// The scope page and SCOPEP without the sensor: help popups, trigger-mode dimming, cursor
// readout, zoom, the comment box and CLOSE.

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "Controls.h"
#include "Events.h"
#include "GraphCursors.h"
#include "PanelControls.h"
#include "Panels.h"
#include "Scope.h"
#include "ScopeDescriptors.h"
#include "support/ScriptedPanelsFixture.h"

namespace {

// Fixture for the scope page tests: after the scripted panels are set up, the shared scope state
// is reset to a default ScopeState and the scope callbacks are bound, so each test starts without
// a cycle time or traces left over from another test.
class ScopePageTest : public ScriptedPanelsFixture<> {
  protected:
    void SetUp() override {
        ScriptedPanelsFixture<>::SetUp();
        // A fatal failure in the base setup leaves the panels unusable, so the scope globals are
        // left untouched.
        if (HasFatalFailure()) return;
        g_scope = ScopeState{};
        BindScopeCallbacks();
    }
};

// Each control's right click must show exactly one INFO! popup whose text matches the table
// character for character, line breaks and trailing spaces included.
TEST_F(ScopePageTest, HelpTexts) {
    const ScopePageUi& s = g_ui.scopeSet;
    const ScopePanelUi& p = g_ui.scope;
    const std::pair<QWidget*, const char*> cases[] = {
        {s.getCycleTime,
         "Get cycle time from sensor. \nDon't interrupt the sensor for 8 seconds \nthen press the "
         "button."},
        {s.scan, "Start data recording and display the result in the graph."},
        {s.breakScan, "Break data recording."},
        {s.triggerMode,
         "Select trigger mode! \nSINGLE SHOT: Data recording starts after pushing SCAN. \nRISING "
         "EDGE: Data recording starts when blue line goes higher than TRIGGER LEVEL. \nFALLING "
         "EDGE: Data recording starts when blue line goes lower than TRIGGER LEVEL. \nINTERNAL "
         "C-No.0: Data recording starts when color number 0 is detected. \nEXTERNAL IN0: Data "
         "recording starts when IN0 goes high."},
        {s.scanRate, "Record a value every SCAN RATE scan."},
        {s.recSignal, "Select the signal which should be recorded."},
        {s.preTrig, "Number of recorded values \nwhich are stored before trigger occured."},
        {s.triggerLevel, "Record starts when blue line passes TRIGGER LEVEL."},
        {s.scanFreq,
         "Sensor scanfrequency. \nDon't interrupt the sensor for 8 seconds \nthen press the "
         "button."},
        {s.print, "Print settings,scope graph and comment."},
        {p.close, "Close PANEL and return to MAIN PANEL. "},
        {p.zoom11,
         "Zoom in: <Ctrl>+Left Mouse Button (drag to select).\nZoom out: Press ZOOM 1:1."},
        {p.signal, "Select a signal which should be displayed in the graph."},
        {p.graph,
         "Displays record results.\nRed line is RED or X or s. \nGreen line is GREEN or Y or i. "
         "\nBlue line is BLUE or INT or M. \n\nUpdate display deltaX and deltaY by moving the "
         "cursors. \nZoom in: <Ctrl>+Left Mouse Button (drag to select).\nZoom out: Press ZOOM "
         "1:1."},
        {p.deltaX,
         "Show delta X in [ms]. \nThe calculation is based on the cycle time shown\nin the "
         "display [ms] and the value of ScanRate."},
        {p.deltaY, "Show delta Y in [digit]."},
    };
    for (const auto& [control, text] : cases) {
        SCOPED_TRACE(control->objectName().toStdString());
        // Popups are cleared per case, so each comparison sees only the popup of the control just
        // clicked.
        popups->clear();
        // FireEvent must report the event as delivered; otherwise the popup check below would have
        // nothing to test.
        ASSERT_TRUE(FireEvent(control, EVENT_RIGHT_CLICK));
        EXPECT_EQ(PopupTexts(QStringLiteral("INFO!")), QStringList{QString::fromLatin1(text)});
    }
    // The comment box has none: a right click does nothing.
    popups->clear();
    // The return value is not asserted here, because the comment box has no help text to show.
    FireEvent(s.comment, EVENT_RIGHT_CLICK);
    EXPECT_TRUE(popups->calls().empty());
}

// Mode 0 (SINGLE SHOT) dims both controls, matching TraceStartIndex ignoring the pre-trigger in
// that mode; the two edge modes use both; modes 3 and 4 dim only the trigger level.
TEST_F(ScopePageTest, TriggerModeDimsLevelAndPreTrigger) {
    const struct {
        int mode;
        bool levelDimmed, preTrigDimmed;
    } cases[] = {
        {0, true, true}, {1, false, false}, {2, false, false}, {3, true, false}, {4, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The value is set first, and the commit event then runs the handler that reads it and
        // dims the controls.
        SetCtrlVal(g_ui.scopeSet.triggerMode, c.mode);
        ASSERT_TRUE(FireEvent(g_ui.scopeSet.triggerMode, EVENT_COMMIT));
        EXPECT_EQ(IsCtrlDimmed(g_ui.scopeSet.triggerLevel), c.levelDimmed);
        EXPECT_EQ(IsCtrlDimmed(g_ui.scopeSet.preTrig), c.preTrigDimmed);
    }
}

// Each scan setting's control holds what its descriptor row says, no more, and starts at the
// row's default: the page reads the same settings kolvex-cli scan starts from.
TEST_F(ScopePageTest, SettingControlsTakeTheDescriptorRows) {
    const ScopePageUi& s = g_ui.scopeSet;
    // Pointers to DodidSettings members tie each field to its control, so DescriptorOfScanSetting
    // can find the descriptor row from the field alone.
    const std::pair<std::uint16_t DodidSettings::*, QWidget*> controls[] = {
        {&DodidSettings::triggerMode, s.triggerMode},
        {&DodidSettings::recSignal, s.recSignal},
        {&DodidSettings::preTrigger, s.preTrig},
        {&DodidSettings::triggerLevel, s.triggerLevel},
        {&DodidSettings::scanRate, s.scanRate},
    };
    for (const auto& [setting, control] : controls) {
        const ScanSettingDescriptor& d = DescriptorOfScanSetting(setting);
        SCOPED_TRACE(d.caption);
        EXPECT_EQ(Caption(control), QString::fromLatin1(d.caption));
        // A ring is checked for its labels, item values and default by item data rather than by
        // index; any other control must be a spin box, and its range and start value are checked.
        if (auto* ring = qobject_cast<QComboBox*>(control)) {
            ASSERT_EQ(ring->count(), static_cast<int>(d.items.size()));
            for (int i = 0; i < ring->count(); ++i) {
                EXPECT_EQ(ring->itemText(i), QString::fromLatin1(d.items[i].label));
                EXPECT_EQ(ring->itemData(i).toInt(), d.items[i].value);
            }
            EXPECT_EQ(ring->currentData().toInt(), d.defaultValue);
        } else {
            auto* number = qobject_cast<QSpinBox*>(control);
            ASSERT_NE(number, nullptr);
            EXPECT_EQ(number->minimum(), d.min);
            EXPECT_EQ(number->maximum(), d.max);
            EXPECT_EQ(number->value(), d.defaultValue);
        }
    }
    // On an untouched page, reading the settings back must give the defaults for every descriptor
    // row, not only for the five controls listed above.
    const DodidSettings shown = ReadDodidSettings();
    const DodidSettings defaults = DefaultDodidSettings();
    for (const ScanSettingDescriptor& d : kScanSettingDescriptors)
        EXPECT_EQ(shown.*d.setting, defaults.*d.setting) << d.caption;

    // A value beyond a row's range cannot be typed in: the control keeps to the row's maximum.
    SetCtrlVal(s.triggerLevel, 5000);
    // The spin box clamps 5000 to its maximum, so the value read back is 4095.
    EXPECT_EQ(ReadDodidSettings().triggerLevel, 4095);
}

// Cursors at x 10.0 and 3.0, T = 2 ms, scan rate 5: delta X 70 ms with 3 places; the digital
// graph's cursors follow to (10, 0) and (3, 0).
TEST_F(ScopePageTest, CursorMoveRefreshesTheReadout) {
    const ScopePanelUi& p = g_ui.scope;
    g_scope.cycleTime = 2.0;
    SetCtrlVal(g_ui.scopeSet.scanRate, 5);
    // Worked readout: 7 samples between x 10 and x 3, times 2 ms, times scan rate 5, gives 70 ms
    // with 3 places; delta Y is trunc(2500.7) - trunc(400.2) = 2500 - 400 = 2100.
    SetGraphCursor(p.graph, 1, 10.0, 2500.7);
    SetGraphCursor(p.graph, 2, 3.0, 400.2);
    ASSERT_TRUE(FireEvent(p.graph, EVENT_VAL_CHANGED));
    EXPECT_DOUBLE_EQ(p.deltaX->value(), 70.0);
    EXPECT_EQ(p.deltaX->decimals(), 3);
    EXPECT_EQ(p.deltaY->value(), 2100);
    // Both coordinates start at -1, so a cursor read that writes nothing would fail the checks
    // below.
    double x = -1, y = -1;
    ASSERT_TRUE(GetGraphCursor(p.digitalGraph, 1, &x, &y));
    EXPECT_EQ(x, 10.0);
    EXPECT_EQ(y, 0.0);
    ASSERT_TRUE(GetGraphCursor(p.digitalGraph, 2, &x, &y));
    EXPECT_EQ(x, 3.0);

    // A new scan rate is taken at once.
    SetCtrlVal(g_ui.scopeSet.scanRate, 100);
    // Committing the scan rate refreshes the readout: 7 × 2 ms × 100 = 1400 ms, above 1000 ms, so
    // no decimal places.
    ASSERT_TRUE(FireEvent(g_ui.scopeSet.scanRate, EVENT_COMMIT));
    EXPECT_DOUBLE_EQ(p.deltaX->value(), 1400.0);
    EXPECT_EQ(p.deltaX->decimals(), 0);

    // Both cursors on one sample.
    SetGraphCursor(p.graph, 2, 10.0, 2500.2);
    // A zoom event refreshes the readout too. Both cursors now sit on x 10, so delta X is 0 with 6
    // places, and the y values truncate to 2500 and 2500, giving 0.
    ASSERT_TRUE(FireEvent(p.graph, EVENT_ZOOM));
    EXPECT_EQ(p.deltaX->value(), 0.0);
    EXPECT_EQ(p.deltaX->decimals(), 6);
    EXPECT_EQ(p.deltaY->value(), 0);

    // No cycle time: delta X stays 0 wherever the cursors are.
    g_scope.cycleTime = 0.0;
    // The cursors are now 90 samples apart, yet with cycle time 0 delta X stays 0.
    SetGraphCursor(p.graph, 2, 100.0, 0.0);
    ASSERT_TRUE(FireEvent(p.graph, EVENT_VAL_CHANGED));
    EXPECT_EQ(p.deltaX->value(), 0.0);
}

// ZOOM 1:1 sets x back to the 128-sample trace and sets the Y maximum from ScopeYMaximum: 10000
// only for recorded signal 1 with calculation mode 1 or 3, otherwise 4100.
TEST_F(ScopePageTest, ZoomOneToOneRestoresTheAxes) {
    QCustomPlot* graph = g_ui.scope.graph;
    const struct {
        int recSignal, calcMode;
        double yMax;
    } cases[] = {{1, 3, 10000.0}, {1, 0, 4100.0}, {0, 1, 4100.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.recSignal << " " << c.calcMode);
        // The axes are first moved off their full range, so the restore is visible in every case.
        graph->xAxis->setRange(20.0, 30.0);
        graph->yAxis->setRange(1000.0, 1200.0);
        SetCtrlVal(g_ui.scopeSet.recSignal, c.recSignal);
        SetCtrlVal(g_ui.param.calcMode, c.calcMode);
        ASSERT_TRUE(FireEvent(g_ui.scope.zoom11, EVENT_COMMIT));
        EXPECT_EQ(graph->xAxis->range(), QCPRange(0.0, 128.0));
        EXPECT_EQ(graph->yAxis->range(), QCPRange(0.0, c.yMax));
    }
}

// Ctrl + left drag zooms the analog graph into the dragged rectangle, the digital graph follows
// it, and the readout is refreshed.
TEST_F(ScopePageTest, CtrlDragZoomsBothGraphsAndRefreshesTheReadout) {
    // The window must be shown and exposed, and the graph replotted, before coordToPixel gives the
    // pixels that the mouse events need.
    g_ui.mainp->resize(1100, 700);
    g_ui.mainp->show();
    ShowChildPanel(g_ui.scopep);
    QCustomPlot* graph = g_ui.scope.graph;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g_ui.mainp));
    graph->replot();
    g_scope.cycleTime = 1.0;
    SetGraphCursor(graph, 1, 10.0, 0.0);
    SetGraphCursor(graph, 2, 3.0, 0.0);  // delta X would be 7 ms once refreshed

    // The drag runs between data points (32, 3000) and (96, 1000); the tolerances below allow for
    // rounding to whole pixels.
    const QPoint from(graph->xAxis->coordToPixel(32.0), graph->yAxis->coordToPixel(3000.0));
    const QPoint to(graph->xAxis->coordToPixel(96.0), graph->yAxis->coordToPixel(1000.0));
    QTest::mousePress(graph, Qt::LeftButton, Qt::ControlModifier, from);
    QTest::mouseMove(graph, to);
    QTest::mouseRelease(graph, Qt::LeftButton, Qt::ControlModifier, to);

    EXPECT_NEAR(graph->xAxis->range().lower, 32.0, 1.0);
    EXPECT_NEAR(graph->xAxis->range().upper, 96.0, 1.0);
    EXPECT_NEAR(graph->yAxis->range().lower, 1000.0, 50.0);
    EXPECT_NEAR(graph->yAxis->range().upper, 3000.0, 50.0);
    // With the default scan rate of 1, delta X after the zoom is 7 samples × 1 ms × 1 = 7 ms,
    // which shows that the zoom refreshed the readout.
    EXPECT_DOUBLE_EQ(g_ui.scope.deltaX->value(), 7.0);

    // The digital graph shows the same samples, each below its place on the analog graph;
    // ZOOM 1:1 takes both back to the whole trace.
    QCustomPlot* digital = g_ui.scope.digitalGraph;
    digital->replot();
    EXPECT_EQ(digital->xAxis->range(), graph->xAxis->range());
    // Both plots' pixel positions are mapped into the scope panel's coordinates, so the sample
    // columns of the two graphs are compared in one frame, to within one pixel.
    for (double sample : {40.0, 64.0, 90.0}) {
        const int onAnalog =
            graph->mapTo(g_ui.scopep, QPoint(graph->xAxis->coordToPixel(sample), 0)).x();
        const int onDigital =
            digital->mapTo(g_ui.scopep, QPoint(digital->xAxis->coordToPixel(sample), 0)).x();
        EXPECT_NEAR(onDigital, onAnalog, 1) << sample;
    }
    ASSERT_TRUE(FireEvent(g_ui.scope.zoom11, EVENT_COMMIT));
    EXPECT_EQ(digital->xAxis->range(), QCPRange(0.0, 128.0));
    // The main panel is hidden again, so later tests do not start with a visible window.
    g_ui.mainp->hide();
}

TEST_F(ScopePageTest, CommentBox) {
    QPlainTextEdit* box = g_ui.scopeSet.comment;
    // Typed text beyond 1023 bytes is cut off, never inside a character.
    box->setPlainText(QString(2000, QLatin1Char('a')));
    // 2000 ASCII characters are cut to the 1023-byte limit.
    EXPECT_EQ(box->toPlainText().toUtf8().size(), 1023);
    box->setPlainText(QString(600, QChar(0x00E9)));  // two bytes each in UTF-8
    // 600 characters take 1200 bytes. Since 511 × 2 = 1022 and a 512th character would need 1024
    // bytes, the cut falls at 511 whole characters.
    EXPECT_EQ(box->toPlainText(), QString(511, QChar(0x00E9)));
    // A right double click empties it.
    ASSERT_TRUE(FireEvent(box, EVENT_RIGHT_DOUBLE_CLICK));
    // The double click clears the box without asking, so no popup is recorded.
    EXPECT_TRUE(box->toPlainText().isEmpty());
    EXPECT_TRUE(popups->calls().empty());
}

TEST_F(ScopePageTest, CloseShowsTheDataPanel) {
    ShowChildPanel(g_ui.scopep);
    ASSERT_TRUE(FireEvent(g_ui.scope.close, EVENT_COMMIT));
    // isVisibleTo checks visibility relative to the main panel, so the test works even though the
    // main panel itself is never shown here.
    EXPECT_TRUE(g_ui.datap->isVisibleTo(g_ui.mainp));
    EXPECT_FALSE(g_ui.scopep->isVisibleTo(g_ui.mainp));
}

}  // namespace
