// The panels: what LoadPanels builds, the page numbering, ShowChildPanel, SetButtonsDimmed
// and the names and initial values of the controls that the subsystems bind to.

#include <gtest/gtest.h>

#include <qcustomplot.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QImage>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "AppState.h"
#include "Controls.h"
#include "Panels.h"

namespace {

// Builds the one QApplication on first call and returns it on every later call, so each test can
// call this freely. Qt widgets need an application object before any of them is created, and
// QApplication keeps references to argc and argv for its whole life, which is why all three live
// in statics here rather than on the stack.
QApplication& App() {
    static int argc = 1;
    static char name[] = "panels_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: input devices that the key and focus tests bring into being are torn
    // down with the process, after an application destroyed at exit would be gone.
    static QApplication* app = new QApplication(argc, argv);
    // Dereferencing is fine because the pointer was set on the first call and is never reset.
    return *app;
}

// Gives each test a freshly built set of panels. SetUp creates the application before LoadPanels
// builds any widget, and TearDown throws the panels away, so no test sees what another test did to
// g_ui.
class PanelsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        // LoadPanels reports success with 0. The ASSERT ends the test when loading fails, so no
        // check goes on to use null pointers in g_ui.
        ASSERT_EQ(LoadPanels(), 0);
    }
    // Every SetUp that succeeded is paired with a discard. The next test's LoadPanels therefore
    // starts from nothing, and the stale-record test below shows that this leaves no top-level
    // window behind.
    void TearDown() override { DiscardPanels(); }
};

// Checks each of the nine panel pointers in g_ui for its object name and where it sits. The five
// child panels must hang in main.childArea and the other four must be parentless top-level
// windows.
TEST_F(PanelsTest, LoadPanelsBuildsTheNinePanelsWithTheirParents) {
    // The exact title is compared, so any change to the title text must be made here as well.
    EXPECT_EQ(g_ui.mainp->windowTitle(), QStringLiteral("KOLVEX-Dodid V1.1"));
    struct Case {
        QWidget* panel;
        const char* name;
        bool child;
    };
    // The child flag picks one of two sets of checks: a parent and ancestry check for child
    // panels, a window check for top-level panels.
    const Case cases[] = {{g_ui.mainp, "MAINP", false},        {g_ui.datap, "DATAP", true},
                          {g_ui.graphp, "GRAPHP", true},       {g_ui.teachp1, "TEACHP1", true},
                          {g_ui.teachp2, "TEACHP2", true},     {g_ui.scopep, "SCOPEP", true},
                          {g_ui.colbigp, "COLBIGP", false},    {g_ui.grpbigp, "GRPBIGP", false},
                          {g_ui.passwordp, "PASSWORDP", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ASSERT rather than EXPECT, so a null panel ends this case before objectName()
        // dereferences it.
        ASSERT_NE(c.panel, nullptr);
        EXPECT_EQ(c.panel->objectName(), QString::fromUtf8(c.name));
        if (c.child) {
            // All five share the one child area of the main panel.
            EXPECT_EQ(c.panel->parentWidget(), g_ui.main.childArea);
            // The ancestry check adds to the direct-parent check above: it proves that the child
            // area itself lies inside mainp.
            EXPECT_TRUE(g_ui.mainp->isAncestorOf(c.panel));
        } else {
            // A top-level panel must be a window of its own and must have no parent, so closing
            // mainp does not take it down.
            EXPECT_TRUE(c.panel->isWindow());
            EXPECT_EQ(c.panel->parentWidget(), nullptr);
        }
    }
    // The child area sits in a scroll area of its own (for small screens).
    EXPECT_TRUE(g_ui.mainp->isAncestorOf(g_ui.main.childArea));
    // QScrollArea::setWidget reparents its widget onto the area's viewport. Two parentWidget()
    // steps are therefore needed: first the viewport, then the QScrollArea itself.
    EXPECT_NE(qobject_cast<QScrollArea*>(g_ui.main.childArea->parentWidget()->parentWidget()),
              nullptr);
    // The main window's initial size is the kMainWidth by kMainHeight pair that the panels code
    // defines.
    EXPECT_EQ(g_ui.mainp->size(), QSize(kMainWidth, kMainHeight));
}

// Counts the top-level widgets whose object name matches exactly. A discard that leaves a window
// behind gives 1 where 0 is expected, and a reload that adds a second window gives 2 where 1 is
// expected.
int TopLevelsNamed(const char* name) {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(name)) ++n;
    }
    return n;
}

// Discard must reset every pointer in the g_ui record and close every top-level window. Loading
// twice in a row must then leave exactly one of each window.
TEST_F(PanelsTest, DiscardAndReloadLeaveNoStaleRecordOrWindow) {
    DiscardPanels();
    // The panel pointers and the nested control pointers alike go back to null, so code that runs
    // after a discard finds nullptr rather than a dangling pointer.
    EXPECT_EQ(g_ui.mainp, nullptr);
    EXPECT_EQ(g_ui.main.send, nullptr);
    EXPECT_EQ(g_ui.teachTable, nullptr);
    // Only the four top-level panels are counted here, because the five child panels live inside
    // MAINP and are destroyed with it.
    for (const char* name : {"MAINP", "COLBIGP", "GRPBIGP", "PASSWORDP"}) {
        EXPECT_EQ(TopLevelsNamed(name), 0) << name;
    }
    ASSERT_EQ(LoadPanels(), 0);
    // There is no discard between the two loads, so LoadPanels has to replace the earlier set
    // itself, or each count below would be 2.
    ASSERT_EQ(LoadPanels(), 0);  // loading again replaces, never duplicates
    for (const char* name : {"MAINP", "COLBIGP", "GRPBIGP", "PASSWORDP"}) {
        EXPECT_EQ(TopLevelsNamed(name), 1) << name;
    }
}

// Checks the main tab's page order against the kPage constants that the program uses as indices,
// and checks the data panel's tab the same way.
TEST_F(PanelsTest, MainTabPagesAreNumberedAsTheProgramUsesThem) {
    QTabWidget* tab = g_ui.main.tab;
    // The expected array is sized by kMainPageCount, so index p in it lines up with tab index p
    // and with g_ui.main.pages[p].
    ASSERT_EQ(tab->count(), kMainPageCount);
    const char* expected[kMainPageCount] = {
        "MAINP.Tab.Conn",  "MAINP.Tab.Param",    "MAINP.Tab.GroupHold",
        "MAINP.Tab.Teach", "MAINP.Tab.Recorder", "MAINP.Tab.Calib",
        "MAINP.Tab.Attr",  "MAINP.Tab.Scope",    "MAINP.Tab.Offset"};
    for (int p = 0; p < kMainPageCount; ++p) {
        SCOPED_TRACE(p);
        // Each page sits in a scroll area of its own (for small screens).
        auto* scroll = qobject_cast<QScrollArea*>(tab->widget(p));
        ASSERT_NE(scroll, nullptr);
        // The cast to size_t is needed because pages is indexed by std::size_t while the loop
        // counts in int.
        EXPECT_EQ(scroll->widget(), g_ui.main.pages[static_cast<std::size_t>(p)]);
        EXPECT_EQ(scroll->widget()->objectName(), QString::fromUtf8(expected[p]));
    }
    // Pages hold their own controls.
    EXPECT_TRUE(tab->widget(kPageConnection)->isAncestorOf(g_ui.conn.log));
    EXPECT_TRUE(tab->widget(kPageParameters)->isAncestorOf(g_ui.param.power));
    EXPECT_TRUE(tab->widget(kPageGroupHold)->isAncestorOf(g_ui.groupHold.holdTable));
    EXPECT_TRUE(tab->widget(kPageTeach)->isAncestorOf(g_ui.teachTable));
    EXPECT_TRUE(tab->widget(kPageRecorder)->isAncestorOf(g_ui.recorder.start));
    EXPECT_TRUE(tab->widget(kPageCalibration)->isAncestorOf(g_ui.calib.decoration));
    EXPECT_TRUE(tab->widget(kPageAttributes)->isAncestorOf(g_ui.attr.temperature));
    EXPECT_TRUE(tab->widget(kPageScope)->isAncestorOf(g_ui.scopeSet.scan));
    EXPECT_TRUE(tab->widget(kPageOffset)->isAncestorOf(g_ui.offset.close));
    // The offset page waits for the password.
    EXPECT_FALSE(tab->isTabVisible(kPageOffset));
    // Every page whose index is below the offset page's index must be visible from the start.
    for (int p = 0; p < kPageOffset; ++p)
        EXPECT_TRUE(tab->isTabVisible(p)) << p;

    QTabWidget* dataTab = g_ui.data.tab;
    // Unlike the main tab, the data tab's pages are not wrapped in scroll areas, so widget(page)
    // is compared with data.pages directly.
    ASSERT_EQ(dataTab->count(), kDataPageCount);
    struct DataCase {
        int page;
        const char* name;
        QWidget* control;
    };
    // Each data page is checked with one control it must contain. For the INT page the chart
    // checked is intCharts[2].
    const DataCase dataCases[] = {{kDataPageRgb, "DATAP.Tab.RGB", g_ui.data.rgbChart},
                                  {kDataPageInt, "DATAP.Tab.INT", g_ui.data.intCharts[2]},
                                  {kDataPage2d, "DATAP.Tab.2D", g_ui.data.graph2dInt},
                                  {kDataPage3d, "DATAP.Tab.3D", g_ui.data.graph3dYi}};
    for (const DataCase& c : dataCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dataTab->widget(c.page), g_ui.data.pages[static_cast<std::size_t>(c.page)]);
        EXPECT_EQ(dataTab->widget(c.page)->objectName(), QString::fromUtf8(c.name));
        EXPECT_TRUE(dataTab->widget(c.page)->isAncestorOf(c.control));
    }
}

// ShowChildPanel keeps exactly one of the five child panels shown at a time, and falls back to
// DATAP for any widget that is not one of them.
TEST_F(PanelsTest, ShowChildPanelShowsExactlyOneChild) {
    QWidget* children[] = {g_ui.datap, g_ui.graphp, g_ui.teachp1, g_ui.teachp2, g_ui.scopep};
    // isHidden() looks at the explicit hide state only. This lets the check work even though mainp
    // is never shown in this test, where isVisible() would be false for every child.
    auto visibleChild = [&]() -> QWidget* {
        QWidget* shown = nullptr;
        for (QWidget* c : children) {
            if (!c->isHidden()) {
                // When a second non-hidden child turns up, this case fails, but the lambda still
                // returns the last one it found.
                EXPECT_EQ(shown, nullptr) << "two child panels visible";
                shown = c;
            }
        }
        return shown;
    };
    // Right after LoadPanels, DATAP is the child that is shown.
    EXPECT_EQ(visibleChild(), g_ui.datap);  // after loading
    for (QWidget* c : children) {
        ShowChildPanel(c);
        EXPECT_EQ(visibleChild(), c) << c->objectName().toStdString();
    }
    // Anything that is not one of the five shows DATAP.
    QWidget foreign;
    // Each case shows SCOPEP first, so that falling back to DATAP appears as a change. The cases
    // are an unrelated widget, a top-level panel, the main panel itself and a null pointer, and
    // all four must end with DATAP shown.
    for (QWidget* other : {&foreign, g_ui.colbigp, g_ui.mainp, static_cast<QWidget*>(nullptr)}) {
        ShowChildPanel(g_ui.scopep);
        ShowChildPanel(other);
        EXPECT_EQ(visibleChild(), g_ui.datap);
    }
}

// Dimmed state of every control SetButtonsDimmed knows about, in one snapshot.
struct Dimming {
    bool transfer;  // SEND, GET, RAM, EEPROM, FILE
    // GO is tracked on its own because (1,1) dims it while it leaves the transfer group usable.
    bool go;
    bool connect;    // Try-to-connect, baud-rate selector
    bool baudAndHw;  // Change baud rate, Generate hardware file
    bool commands;   // calibration, offset, recorder, scope, TEACHP2 start
};

// The five controls that Dimming::transfer treats as one group. They must always be dimmed or
// undimmed together.
std::vector<QWidget*> TransferControls() {
    return {g_ui.main.send, g_ui.main.get, g_ui.main.memRam, g_ui.main.memEeprom,
            g_ui.main.memFile};
}
// The fifteen command controls spread over the calibration, offset, recorder and scope pages and
// TEACHP2, gathered into one group for Dimming::commands.
std::vector<QWidget*> CommandControls() {
    return {g_ui.calib.sendCF,   g_ui.calib.getCF,         g_ui.calib.calcCF,
            g_ui.calib.selfCal,  g_ui.offset.send,         g_ui.offset.get,
            g_ui.offset.calc,    g_ui.recorder.selectFile, g_ui.recorder.mode,
            g_ui.recorder.start, g_ui.recorder.startTrig,  g_ui.scopeSet.getCycleTime,
            g_ui.scopeSet.scan,  g_ui.scopeSet.breakScan,  g_ui.tp2.start};
}

// true when every control of the group is dimmed, false when none is; fails on a mix.
bool GroupDimmed(const std::vector<QWidget*>& group) {
    // Counts dimmed members through IsCtrlDimmed. With 3 of 5 dimmed, the EXPECT below fails, yet
    // the function still returns true; the test has already failed by then, even if the snapshot
    // comparison happens to match.
    int dimmed = 0;
    for (QWidget* w : group)
        dimmed += IsCtrlDimmed(w) ? 1 : 0;
    EXPECT_TRUE(dimmed == 0 || dimmed == static_cast<int>(group.size()));
    return dimmed > 0;
}

// The braced values follow the order in which Dimming declares its fields: transfer, go, connect,
// baudAndHw, commands.
Dimming Snapshot() {
    return {GroupDimmed(TransferControls()), IsCtrlDimmed(g_ui.main.go),
            GroupDimmed({g_ui.conn.tryConnect, g_ui.conn.baudRate}),
            GroupDimmed({g_ui.conn.changeBaud, g_ui.conn.genHwFile}),
            GroupDimmed(CommandControls())};
}

// Drives SetButtonsDimmed through several call sequences and compares the resulting dim state of
// every control group with a table of expected states.
TEST_F(PanelsTest, SetButtonsDimmedFollowsItsTable) {
    struct Case {
        const char* what;
        // The (keep, dim) pairs are passed to SetButtonsDimmed in order. Later calls build on the
        // state left by earlier ones; for example, (0,1) followed by (1,0) leaves the transfer
        // controls dimmed.
        std::vector<std::pair<int, int>> calls;
        Dimming expected;
        // This flag is written to g_app.sensorIdentified before the calls, because the outcome for
        // baud change and hardware file depends on it.
        bool identified;  // a sensor identified itself over the link
    };
    // Baud change and hardware file come back after an operation only while the sensor the
    // link identified is there.
    const Case cases[] = {
        {"(0,1) dims everything", {{0, 1}}, {true, true, true, true, true}, true},
        {"(0,1) then (0,0) leaves baud change and hardware file dimmed without a sensor",
         {{0, 1}, {0, 0}},
         {false, false, false, true, false},
         false},
        {"(0,1) then (0,0) undims everything with an identified sensor",
         {{0, 1}, {0, 0}},
         {false, false, false, false, false},
         true},
        {"(1,1) keeps the transfer controls and dims GO",
         {{1, 1}},
         {false, true, true, true, true},
         true},
        {"(1,1) then (0,0) undims all but baud change and hardware file without a sensor",
         {{1, 1}, {0, 0}},
         {false, false, false, true, false},
         false},
        {"(1,0) leaves dimmed transfer controls dimmed",
         {{0, 1}, {1, 0}},
         {true, false, false, false, false},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag is set before the reset below, since SetButtonsDimmed(0,0) itself consults it
        // for baud change and hardware file.
        g_app.sensorIdentified = c.identified ? 1 : 0;
        // Start from everything usable, as after a successful identification.
        SetButtonsDimmed(0, 0);
        SetCtrlDimmed(g_ui.conn.changeBaud, false);
        SetCtrlDimmed(g_ui.conn.genHwFile, false);
        for (auto [keep, dim] : c.calls)
            SetButtonsDimmed(keep, dim);
        // One snapshot is taken after all the calls. Each group inside it also checks, through
        // GroupDimmed, that its members agree with one another.
        const Dimming d = Snapshot();
        EXPECT_EQ(d.transfer, c.expected.transfer);
        EXPECT_EQ(d.go, c.expected.go);
        EXPECT_EQ(d.connect, c.expected.connect);
        EXPECT_EQ(d.baudAndHw, c.expected.baudAndHw);
        EXPECT_EQ(d.commands, c.expected.commands);
        // Never dimmed: STOP, the parameter-set selectors, Accept.
        for (QWidget* w :
             {static_cast<QWidget*>(g_ui.main.stop), static_cast<QWidget*>(g_ui.main.paraSet0),
              static_cast<QWidget*>(g_ui.main.paraSet1)}) {
            // Stop and the two parameter-set selectors must stay usable whatever the calls were.
            EXPECT_FALSE(IsCtrlDimmed(w)) << w->objectName().toStdString();
        }
    }
    // Resets the global flag so that later tests start without an identified sensor.
    g_app.sensorIdentified = 0;
}

// The target of SEND must be clear at a glance: the chosen selector is lit in a saturated
// colour, the others are plain grey, not merely a shade apart.
TEST_F(PanelsTest, ChosenSelectorIsLit) {
    // Compares the dominant face colour of each checked selector with that of its unchecked
    // partner.
    const MainUi& m = g_ui.main;
    // The colour most of the button shows: its face, as the operator sees it.
    auto background = [](QPushButton* b) {
        const QImage image = b->grab().toImage();
        std::map<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y)];
        }
        QRgb face = 0;
        int most = 0;
        for (const auto& [rgb, n] : counts) {
            // Only a strictly higher count replaces the current winner. On a tie, the colour that
            // comes first in the map's key order stays.
            if (n > most) {
                most = n;
                face = rgb;
            }
        }
        return QColor(face);
    };
    struct Row {
        const char* name;
        QPushButton* chosen;
        QPushButton* other;
    };
    // At load, RAM is the chosen memory target and SET 0 the chosen parameter set. The isChecked
    // asserts make sure the comparison runs in that state.
    for (const Row& row :
         {Row{"RAM over EEPROM", m.memRam, m.memEeprom}, Row{"RAM over FILE", m.memRam, m.memFile},
          Row{"SET 0 over SET 1", m.paraSet0, m.paraSet1}}) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.chosen->isChecked());
        ASSERT_FALSE(row.other->isChecked());
        const QColor lit = background(row.chosen);
        const QColor plain = background(row.other);
        // hsvSaturation runs from 0 to 255. At least 128 demands a clearly coloured face, and at
        // most 32 demands a near-grey one.
        EXPECT_GE(lit.hsvSaturation(), 128) << lit.name().toStdString();
        EXPECT_LE(plain.hsvSaturation(), 32) << plain.name().toStdString();
        // This is the summed per-channel RGB difference, which can reach at most 765. For example,
        // pure red against a grey of 192,192,192 gives 63+192+192 = 447, which clears 200; two
        // greys 40 apart on every channel give only 120.
        const int distance = std::abs(lit.red() - plain.red()) +
                             std::abs(lit.green() - plain.green()) +
                             std::abs(lit.blue() - plain.blue());
        EXPECT_GE(distance, 200) << lit.name().toStdString() << " " << plain.name().toStdString();
    }
}

// Every control the subsystems bind: reachable through g_ui, found by its object name in its
// panel, and with an accessible name.
TEST_F(PanelsTest, EveryNamedControlIsReachableByItsName) {
    // Every control pointer in g_ui is paired here with the object name it must carry. The names
    // nest by panel, then tab, then page, joined by dots.
    const std::pair<QWidget*, const char*> controls[] = {
        {g_ui.main.send, "MAINP.SEND"},
        {g_ui.main.get, "MAINP.GET"},
        {g_ui.main.go, "MAINP.GO"},
        {g_ui.main.stop, "MAINP.STOP"},
        {g_ui.main.memRam, "MAINP.RAM"},
        {g_ui.main.memEeprom, "MAINP.EEPROM"},
        {g_ui.main.memFile, "MAINP.FILE"},
        {g_ui.main.paraSet0, "MAINP.SET0"},
        {g_ui.main.paraSet1, "MAINP.SET1"},
        {g_ui.main.tab, "MAINP.Tab"},
        {g_ui.main.logoDecoration, "MAINP.Logo.Decoration"},
        {g_ui.main.logoTitle, "MAINP.Logo.Title"},
        {g_ui.main.logoMaker, "MAINP.Logo.Maker"},
        {g_ui.main.logoPhone, "MAINP.Logo.Phone"},
        {g_ui.main.logoWeb, "MAINP.Logo.Web"},
        {g_ui.main.logoPicture, "MAINP.Logo.Picture"},
        {g_ui.conn.protocol, "MAINP.Tab.Conn.PROTOCOL"},
        {g_ui.conn.comPort, "MAINP.Tab.Conn.COMPORT"},
        {g_ui.conn.serialDevice, "MAINP.Tab.Conn.DEVICE"},
        {g_ui.conn.baudRate, "MAINP.Tab.Conn.BAUDRATE"},
        {g_ui.conn.ipAddress, "MAINP.Tab.Conn.IPADDRESS"},
        {g_ui.conn.portNumber, "MAINP.Tab.Conn.PORTNUMBER"},
        {g_ui.conn.tryConnect, "MAINP.Tab.Conn.TRYTOCONNECT"},
        {g_ui.conn.accept, "MAINP.Tab.Conn.ACCEPT"},
        {g_ui.conn.changeBaud, "MAINP.Tab.Conn.CHANGEBAUDRATE"},
        {g_ui.conn.genHwFile, "MAINP.Tab.Conn.GENHWFILE"},
        {g_ui.conn.sensorId, "MAINP.Tab.Conn.ID"},
        {g_ui.conn.log, "MAINP.Tab.Conn.LOG"},
        {g_ui.param.power, "MAINP.Tab.Param.POWER"},
        {g_ui.param.powerMode, "MAINP.Tab.Param.POWER_MODE"},
        {g_ui.param.ledMode, "MAINP.Tab.Param.LED_MODE"},
        {g_ui.param.gain, "MAINP.Tab.Param.GAIN"},
        {g_ui.param.dynWinLo, "MAINP.Tab.Param.DYNWIN_LO"},
        {g_ui.param.dynWinHi, "MAINP.Tab.Param.DYNWIN_HI"},
        {g_ui.param.average, "MAINP.Tab.Param.AVERAGE"},
        {g_ui.param.integral, "MAINP.Tab.Param.INTEGRAL"},
        {g_ui.param.maxVecNo, "MAINP.Tab.Param.MAX_VEC_NO"},
        {g_ui.param.digOutmode, "MAINP.Tab.Param.DIGITAL_OUTMODE"},
        {g_ui.param.intlim, "MAINP.Tab.Param.INTLIM"},
        {g_ui.param.evalMode, "MAINP.Tab.Param.EVALUATION_MODE"},
        {g_ui.param.calcMode, "MAINP.Tab.Param.CALCULATION_MODE"},
        {g_ui.param.exteach, "MAINP.Tab.Param.EXTERN_TEACH"},
        {g_ui.param.trigger, "MAINP.Tab.Param.TRIGGER"},
        {g_ui.groupHold.colorGroup, "MAINP.Tab.GroupHold.COLOR_GROUP"},
        {g_ui.groupHold.groupTable, "MAINP.Tab.GroupHold.GROUP_TABLE"},
        {g_ui.groupHold.holdTable, "MAINP.Tab.GroupHold.HOLD_TABLE"},
        {g_ui.groupHold.resetGroup, "MAINP.Tab.GroupHold.RESET_GROUP"},
        {g_ui.groupHold.resetHold, "MAINP.Tab.GroupHold.RESET_HOLD"},
        {g_ui.groupHold.resetHoldValue, "MAINP.Tab.GroupHold.RESET_HOLD_VALUE"},
        {g_ui.groupHold.hold, "MAINP.Tab.GroupHold.HOLD"},
        {g_ui.teachTable, "MAINP.Tab.Teach.TEACH_TABLE"},
        {g_ui.teach.rowNo, "MAINP.Tab.Teach.NO"},
        {g_ui.teach.autoInc, "MAINP.Tab.Teach.AUTOINC"},
        {g_ui.teach.teachDataTo, "MAINP.Tab.Teach.TEACH_DATA_TO"},
        {g_ui.teach.resetTable, "MAINP.Tab.Teach.RESET"},
        {g_ui.teach.teachMeanVal, "MAINP.Tab.Teach.TEACH_MEAN_VALUES"},
        {g_ui.teach.teachRecVal, "MAINP.Tab.Teach.TEACH_REC_VALUES"},
        {g_ui.recorder.selectFile, "MAINP.Tab.Recorder.SELECT_FILE"},
        {g_ui.recorder.filePath, "MAINP.Tab.Recorder.FILE"},
        {g_ui.recorder.sensorId, "MAINP.Tab.Recorder.ID"},
        {g_ui.recorder.mode, "MAINP.Tab.Recorder.MODE"},
        {g_ui.recorder.interval, "MAINP.Tab.Recorder.INTERVAL"},
        {g_ui.recorder.values, "MAINP.Tab.Recorder.VALUES"},
        {g_ui.recorder.days, "MAINP.Tab.Recorder.DAYS"},
        {g_ui.recorder.hours, "MAINP.Tab.Recorder.HOURS"},
        {g_ui.recorder.minutes, "MAINP.Tab.Recorder.MINUTES"},
        {g_ui.recorder.seconds, "MAINP.Tab.Recorder.SECONDS"},
        {g_ui.recorder.recordedValues, "MAINP.Tab.Recorder.RECORDED"},
        {g_ui.recorder.remaining, "MAINP.Tab.Recorder.REMAINING"},
        {g_ui.recorder.frameCounter, "MAINP.Tab.Recorder.FRAMES"},
        {g_ui.recorder.start, "MAINP.Tab.Recorder.START"},
        {g_ui.recorder.stop, "MAINP.Tab.Recorder.STOP"},
        {g_ui.recorder.startTrig, "MAINP.Tab.Recorder.START_TRIG"},
        {g_ui.recorder.manual, "MAINP.Tab.Recorder.MANUAL"},
        {g_ui.calib.cfRed, "MAINP.Tab.Calib.CF_RED"},
        {g_ui.calib.cfGreen, "MAINP.Tab.Calib.CF_GREEN"},
        {g_ui.calib.cfBlue, "MAINP.Tab.Calib.CF_BLUE"},
        {g_ui.calib.setValue, "MAINP.Tab.Calib.SET_VALUE"},
        {g_ui.calib.maxDelta, "MAINP.Tab.Calib.MAX_DELTA"},
        {g_ui.calib.rawRed, "MAINP.Tab.Calib.RAW_RED"},
        {g_ui.calib.rawBarBlue, "MAINP.Tab.Calib.RAW_BAR_BLUE"},
        {g_ui.calib.rawDelta, "MAINP.Tab.Calib.RAW_DELTA"},
        {g_ui.calib.barGreen, "MAINP.Tab.Calib.BAR_GREEN"},
        {g_ui.calib.sendCF, "MAINP.Tab.Calib.SEND_CF"},
        {g_ui.calib.getCF, "MAINP.Tab.Calib.GET_CF"},
        {g_ui.calib.calcCF, "MAINP.Tab.Calib.CALCULATE_CF"},
        {g_ui.calib.selfCal, "MAINP.Tab.Calib.SELF_CALIBRATION"},
        {g_ui.calib.decoration, "MAINP.Tab.Calib.DECORATION"},
        {g_ui.attr.colorMode, "MAINP.Tab.Attr.COLOR_MODE"},
        {g_ui.attr.row, "MAINP.Tab.Attr.ROW"},
        {g_ui.attr.color, "MAINP.Tab.Attr.COLOR"},
        {g_ui.attr.setRowColor, "MAINP.Tab.Attr.SET"},
        {g_ui.attr.save, "MAINP.Tab.Attr.SAVE"},
        {g_ui.attr.load, "MAINP.Tab.Attr.LOAD"},
        {g_ui.attr.reset, "MAINP.Tab.Attr.RESET"},
        {g_ui.attr.table, "MAINP.Tab.Attr.TABLE"},
        {g_ui.attr.temperature, "MAINP.Tab.Attr.TEMP"},
        {g_ui.scopeSet.getCycleTime, "MAINP.Tab.Scope.GET_CYCLE_TIME"},
        {g_ui.scopeSet.cycleTime, "MAINP.Tab.Scope.CYCLE_TIME"},
        {g_ui.scopeSet.scanFreq, "MAINP.Tab.Scope.SCAN_FREQ"},
        {g_ui.scopeSet.triggerMode, "MAINP.Tab.Scope.TRIGGER_MODE"},
        {g_ui.scopeSet.recSignal, "MAINP.Tab.Scope.REC_SIGNAL"},
        {g_ui.scopeSet.preTrig, "MAINP.Tab.Scope.PRE_TRIGGER"},
        {g_ui.scopeSet.triggerLevel, "MAINP.Tab.Scope.TRIGGER_LEVEL"},
        {g_ui.scopeSet.scanRate, "MAINP.Tab.Scope.SCAN_RATE"},
        {g_ui.scopeSet.scan, "MAINP.Tab.Scope.SCAN"},
        {g_ui.scopeSet.breakScan, "MAINP.Tab.Scope.BREAK"},
        {g_ui.scopeSet.print, "MAINP.Tab.Scope.PRINT"},
        {g_ui.scopeSet.comment, "MAINP.Tab.Scope.COMMENT"},
        {g_ui.offset.editRed, "MAINP.Tab.Offset.EDIT_RED"},
        {g_ui.offset.editGreen, "MAINP.Tab.Offset.EDIT_GREEN"},
        {g_ui.offset.editBlue, "MAINP.Tab.Offset.EDIT_BLUE"},
        {g_ui.offset.dispRed, "MAINP.Tab.Offset.DISP_RED"},
        {g_ui.offset.dispGreen, "MAINP.Tab.Offset.DISP_GREEN"},
        {g_ui.offset.dispBlue, "MAINP.Tab.Offset.DISP_BLUE"},
        {g_ui.offset.send, "MAINP.Tab.Offset.SEND"},
        {g_ui.offset.get, "MAINP.Tab.Offset.GET"},
        {g_ui.offset.calc, "MAINP.Tab.Offset.CALCULATE"},
        {g_ui.offset.close, "MAINP.Tab.Offset.CLOSE"},
        {g_ui.data.status, "DATAP.Status"},
        {g_ui.data.comPort, "DATAP.ComPort"},
        {g_ui.data.ipAddress, "DATAP.IpAddress"},
        {g_ui.data.red, "DATAP.RED"},
        {g_ui.data.green, "DATAP.GREEN"},
        {g_ui.data.blue, "DATAP.BLUE"},
        {g_ui.data.x, "DATAP.X"},
        {g_ui.data.y, "DATAP.Y"},
        {g_ui.data.intensity, "DATAP.INT"},
        {g_ui.data.deltaC, "DATAP.DeltaC"},
        {g_ui.data.col, "DATAP.COL"},
        {g_ui.data.group, "DATAP.GROUP"},
        {g_ui.data.ledTrig, "DATAP.LedTrig"},
        {g_ui.data.out0, "DATAP.OUT0"},
        {g_ui.data.out1, "DATAP.OUT1"},
        {g_ui.data.colorIndicator, "DATAP.ColorIndicator"},
        {g_ui.data.showGraph, "DATAP.ShowGraph"},
        {g_ui.data.tab, "DATAP.Tab"},
        {g_ui.data.rgbChart, "DATAP.Tab.RGB.Chart"},
        {g_ui.data.rgbPageValues[0], "DATAP.Tab.RGB.RED"},
        {g_ui.data.minMax[0], "DATAP.Tab.RGB.MIN_RED"},
        {g_ui.data.minMax[5], "DATAP.Tab.RGB.MAX_BLUE"},
        {g_ui.data.intCharts[0], "DATAP.Tab.INT.ChartX"},
        {g_ui.data.intCharts[1], "DATAP.Tab.INT.ChartY"},
        {g_ui.data.intCharts[2], "DATAP.Tab.INT.ChartINT"},
        {g_ui.data.intPageValues[2], "DATAP.Tab.INT.BLUE"},
        {g_ui.data.graph2dXy, "DATAP.Tab.2D.GraphXY"},
        {g_ui.data.graph2dInt, "DATAP.Tab.2D.GraphINT"},
        {g_ui.data.page2dValues[1], "DATAP.Tab.2D.GREEN"},
        {g_ui.data.graph3dXy, "DATAP.Tab.3D.GraphXY"},
        {g_ui.data.graph3dXi, "DATAP.Tab.3D.GraphXINT"},
        {g_ui.data.graph3dYi, "DATAP.Tab.3D.GraphYINT"},
        {g_ui.data.rgbChart3d, "DATAP.Tab.3D.ChartRGB"},
        {g_ui.graph.signal, "GRAPHP.Signal"},
        {g_ui.graph.close, "GRAPHP.Close"},
        {g_ui.graph.graphs[kSignalRed], "GRAPHP.GraphRED"},
        {g_ui.graph.graphs[kSignalTemp], "GRAPHP.GraphTEMP"},
        {g_ui.graph.red, "GRAPHP.RED"},
        {g_ui.graph.x, "GRAPHP.X"},
        {g_ui.graph.intensity, "GRAPHP.INT"},
        {g_ui.graph.temperature, "GRAPHP.TEMP"},
        {g_ui.tp1.capture, "TEACHP1.Capture"},
        {g_ui.tp1.undo, "TEACHP1.Undo"},
        {g_ui.tp1.resetTable, "TEACHP1.ResetTable"},
        {g_ui.tp1.teach, "TEACHP1.Teach"},
        {g_ui.tp1.close, "TEACHP1.Close"},
        {g_ui.tp1.values, "TEACHP1.Values"},
        {g_ui.tp1.mean, "TEACHP1.Mean"},
        {g_ui.tp1.counter, "TEACHP1.Counter"},
        {g_ui.tp1.maxDeltaXy, "TEACHP1.MaxDeltaXY"},
        {g_ui.tp1.maxDeltaInt, "TEACHP1.MaxDeltaINT"},
        {g_ui.tp1.ctoWith, "TEACHP1.TeachCtoWith"},
        {g_ui.tp1.itoWith, "TEACHP1.TeachItoWith"},
        {g_ui.tp1.valueCto, "TEACHP1.ValueCto"},
        {g_ui.tp1.valueIto, "TEACHP1.ValueIto"},
        {g_ui.tp1.red, "TEACHP1.RED"},
        {g_ui.tp2.start, "TEACHP2.Start"},
        {g_ui.tp2.reset, "TEACHP2.Reset"},
        {g_ui.tp2.teach, "TEACHP2.Teach"},
        {g_ui.tp2.close, "TEACHP2.Close"},
        {g_ui.tp2.graphXy, "TEACHP2.GraphXY"},
        {g_ui.tp2.graphXInt, "TEACHP2.GraphXINT"},
        {g_ui.tp2.graphYInt, "TEACHP2.GraphYINT"},
        {g_ui.tp2.counter, "TEACHP2.Counter"},
        {g_ui.tp2.c1, "TEACHP2.X"},
        {g_ui.tp2.c2, "TEACHP2.Y"},
        {g_ui.tp2.ci, "TEACHP2.INT"},
        {g_ui.scope.graph, "SCOPEP.Graph"},
        {g_ui.scope.digitalGraph, "SCOPEP.DigitalGraph"},
        {g_ui.scope.deltaX, "SCOPEP.DeltaX"},
        {g_ui.scope.deltaY, "SCOPEP.DeltaY"},
        {g_ui.scope.signal, "SCOPEP.Signal"},
        {g_ui.scope.zoom11, "SCOPEP.Zoom11"},
        {g_ui.scope.close, "SCOPEP.Close"},
        {g_ui.scope.scanIndicator, "SCOPEP.ScanIndicator"},
        {g_ui.colBig.display, "COLBIGP.COL"},
        {g_ui.colBig.sensorId, "COLBIGP.ID"},
        {g_ui.grpBig.display, "GRPBIGP.GROUP"},
        {g_ui.grpBig.sensorId, "GRPBIGP.ID"},
        {g_ui.password.password, "PASSWORDP.Password"},
    };
    // Only the four top-level panels are searched. The five child panels sit inside MAINP, so
    // searching MAINP covers their controls too.
    QWidget* panels[] = {g_ui.mainp, g_ui.colbigp, g_ui.grpbigp, g_ui.passwordp};
    for (const auto& [control, name] : controls) {
        SCOPED_TRACE(name);
        // A null pointer means the loader did not store the control in g_ui. ASSERT stops this
        // entry before objectName() dereferences it.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->objectName(), QString::fromUtf8(name));
        // A control with an empty accessible name fails here even when its object name is right.
        EXPECT_FALSE(control->accessibleName().isEmpty());
        // The name leads to this control, and to no other.
        int sameName = 0;
        QWidget* foundControl = nullptr;
        for (QWidget* panel : panels) {
            // findChildren counts every descendant carrying the name across all four panels.
            // Demanding a total of exactly 1 catches a name that is repeated within a panel or
            // across panels.
            sameName +=
                static_cast<int>(panel->findChildren<QWidget*>(QString::fromUtf8(name)).size());
            // FindControl has to land on the very object that g_ui holds. When several panels
            // return a hit, the last one found is the one compared.
            if (QWidget* w = FindControl(panel, QString::fromUtf8(name))) foundControl = w;
        }
        EXPECT_EQ(sameName, 1);
        EXPECT_EQ(foundControl, control);
    }
}

// Controls start with the values a parameter file without keys would give, rings keep their
// values in the item data, and the tables have their fixed shapes.
TEST_F(PanelsTest, ControlsStartWithTheParameterDefaults) {
    // Initial values as GetCtrlValInt reports them. For the two-state selectors, 1 means checked,
    // so RAM and SET 0 start chosen and SET 1 does not.
    const std::pair<QWidget*, int> initial[] = {
        {g_ui.param.power, 500},        {g_ui.param.powerMode, 0},   {g_ui.param.average, 1},
        {g_ui.param.evalMode, 1},       {g_ui.param.intlim, 0},      {g_ui.param.maxVecNo, 1},
        {g_ui.param.digOutmode, 0},     {g_ui.param.trigger, 0},     {g_ui.param.exteach, 0},
        {g_ui.param.calcMode, 0},       {g_ui.param.dynWinLo, 3200}, {g_ui.param.dynWinHi, 3300},
        {g_ui.groupHold.colorGroup, 0}, {g_ui.param.ledMode, 0},     {g_ui.param.gain, 5},
        {g_ui.param.integral, 1},       {g_ui.calib.cfRed, 1024},    {g_ui.calib.cfGreen, 1024},
        {g_ui.calib.cfBlue, 1024},      {g_ui.conn.baudRate, 4},     {g_ui.conn.protocol, 0},
        {g_ui.main.memRam, 1},          {g_ui.main.paraSet0, 1},     {g_ui.main.paraSet1, 0},
    };
    for (const auto& [control, value] : initial) {
        EXPECT_EQ(GetCtrlValInt(control), value) << control->objectName().toStdString();
    }
    // The port number is a text field, so it is read as text rather than as an int.
    EXPECT_EQ(GetCtrlValText(g_ui.conn.portNumber), QStringLiteral("10001"));

    // Ring values that the mode rules and the sensor rely on.
    struct RingCase {
        QComboBox* ring;
        const char* text;
        int value;
    };
    // Each ring maps a visible text to the value held in its item data. The value therefore does
    // not depend on where the item sits; OFF in the light-source ring yields 2 whatever its index.
    const RingCase rings[] = {
        {g_ui.param.ledMode, "OFF", 2},
        {g_ui.param.digOutmode, "BINARY", 1},
        {g_ui.param.trigger, "PARA", 6},
        {g_ui.param.exteach, "DYN1", 3},
        {g_ui.param.evalMode, "THD Green Blue", 6},
        {g_ui.param.calcMode, "s i M - 3D", 3},
        {g_ui.param.powerMode, "DYN", 1},
        {g_ui.conn.protocol, "TCP/IP", 1},
        {g_ui.conn.baudRate, "9600", 0},
        {g_ui.scopeSet.triggerMode, "EXTERNAL IN0", 4},
        {g_ui.graph.signal, "TEMP", kSignalTemp},
        {g_ui.scope.signal, "ALL", 0},
    };
    for (const RingCase& c : rings) {
        // findText returns -1 when the text is missing. The ASSERT stops before itemData(-1) can
        // silently give an invalid value that reads as 0.
        const int index = c.ring->findText(QString::fromUtf8(c.text));
        ASSERT_GE(index, 0) << c.text;
        EXPECT_EQ(c.ring->itemData(index).toInt(), c.value) << c.text;
    }
    // The trigger ring starts with CONT and SELF as items 0 and 1.
    EXPECT_EQ(g_ui.param.trigger->itemText(0), QStringLiteral("CONT"));
    EXPECT_EQ(g_ui.param.trigger->itemText(1), QStringLiteral("SELF"));

    QTableWidget* teach = g_ui.teachTable;
    // The teach table has 64 rows and 6 columns: the value columns plus the colour column.
    ASSERT_EQ(teach->rowCount(), 64);
    ASSERT_EQ(teach->columnCount(), 6);
    ASSERT_EQ(g_ui.groupHold.groupTable->rowCount(), 64);
    // The hold table has one more row than the 64 teach rows, because its row 0 is HOLD FAIL.
    ASSERT_EQ(g_ui.groupHold.holdTable->rowCount(), 65);  // HOLD FAIL first
    ASSERT_EQ(g_ui.attr.table->rowCount(), 64);
    ASSERT_EQ(g_ui.tp1.values->rowCount(), 100);
    ASSERT_EQ(g_ui.tp1.values->columnCount(), 6);
    ASSERT_EQ(g_ui.tp1.mean->rowCount(), 1);
    // Only the first and last rows are sampled, for every teach value column and for the group
    // column.
    for (int r : {0, 63}) {
        for (int c = 0; c < kTeachValueColumns; ++c) {
            EXPECT_EQ(GetTableCellValInt(teach, r, c), 1);
        }
        EXPECT_EQ(GetTableCellValInt(g_ui.groupHold.groupTable, r, 0), 0);
    }
    // Row 0 (HOLD FAIL), row 1 and the last row, 64, all start at a hold of 10.
    for (int r : {0, 1, 64})
        EXPECT_EQ(GetTableCellValInt(g_ui.groupHold.holdTable, r, 0), 10);
    // The colour column only shows a colour: row 15 repeats row 0's red.
    EXPECT_FALSE(teach->item(0, kTeachColorColumn)->flags() & Qt::ItemIsEditable);
    // Row 15 must show the same colour as row 0, while row 14 must differ from it.
    EXPECT_EQ(RgbFromColor(teach->item(15, kTeachColorColumn)->background().color()), 0xFF0000u);
    EXPECT_EQ(RgbFromColor(teach->item(14, kTeachColorColumn)->background().color()), 0x800000u);
    // Strip charts carry their traces.
    EXPECT_EQ(g_ui.data.rgbChart->graphCount(), 3);
    EXPECT_EQ(g_ui.data.rgbChart3d->graphCount(), 3);
    for (QCustomPlot* chart : g_ui.data.intCharts)
        EXPECT_EQ(chart->graphCount(), 1);
}

// Checks the logo band: its texts, the positions and point sizes of its labels, their white text
// colour, the band's background and the drawn picture.
TEST_F(PanelsTest, LogoAreaHasItsTextsColourAndPicture) {
    EXPECT_EQ(g_ui.main.logoTitle->text(), QStringLiteral("KOLVEX-Dodid V1.1"));
    EXPECT_EQ(g_ui.main.logoMaker->text(), QStringLiteral("Brivane GmbH"));
    // The contact lines must not point at anybody real.
    const QString phone = g_ui.main.logoPhone->text();
    EXPECT_TRUE(phone.contains(QLatin1Char('0')));
    for (QChar ch : phone)
        EXPECT_TRUE(!ch.isDigit() || ch == QLatin1Char('0')) << phone.toStdString();
    // The web line must end in the reserved .example domain.
    EXPECT_TRUE(g_ui.main.logoWeb->text().endsWith(QLatin1String(".example")));
    struct Case {
        QLabel* label;
        QPoint pos;
        int size;
    };
    // Each logo label has an exact position inside the band and a point size: 19 for the title, 11
    // for the three contact lines.
    const Case cases[] = {{g_ui.main.logoTitle, {323, 29}, 19},
                          {g_ui.main.logoMaker, {15, 6}, 11},
                          {g_ui.main.logoPhone, {15, 22}, 11},
                          {g_ui.main.logoWeb, {15, 36}, 11}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.label->pos(), c.pos) << c.label->text().toStdString();
        EXPECT_EQ(c.label->font().pointSize(), c.size);
        EXPECT_EQ(RgbFromColor(c.label->palette().color(QPalette::WindowText)), 0xFFFFFFu);
    }
    // The decoration's background is compared as a packed 0xRRGGBB value through BackgroundColor.
    EXPECT_EQ(BackgroundColor(g_ui.main.logoDecoration), 0x0080FFu);
    EXPECT_EQ(g_ui.main.logoPicture->pos(), QPoint(325, 6));
    // Only checks that DrawLogoPicture yields a non-null image; what it draws is not checked.
    const QImage logo = DrawLogoPicture();
    EXPECT_FALSE(logo.isNull());
}

// A caption label is bound to its control: it takes the text and accessible name from SetCaption,
// and it mirrors the control's hidden and enabled state.
TEST_F(PanelsTest, CaptionsFollowTheirControls) {
    QSpinBox* x = g_ui.data.x;
    // CaptionOf finds the label that belongs to the X field. The ASSERT stops the test before a
    // null label is used.
    QLabel* caption = CaptionOf(x);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("X"));
    // SetCaption updates both the label text, which Caption reads back, and the control's
    // accessible name.
    SetCaption(x, QStringLiteral("s"));
    EXPECT_EQ(Caption(x), QStringLiteral("s"));
    EXPECT_EQ(x->accessibleName(), QStringLiteral("s"));
    // Hiding the control hides its caption, and showing it again brings the caption back.
    x->hide();
    EXPECT_TRUE(caption->isHidden());
    x->show();
    EXPECT_FALSE(caption->isHidden());
    // The field is not re-enabled afterwards. TearDown discards the panels, so the next test does
    // not see the change.
    x->setEnabled(false);
    EXPECT_FALSE(caption->isEnabled());
    // Controls hidden at start keep their captions hidden too.
    EXPECT_TRUE(CaptionOf(g_ui.data.group)->isHidden());
    EXPECT_TRUE(CaptionOf(g_ui.data.out0)->isHidden());
}

// The window shown and active, so typed keys and focus changes reach its controls.
void ShowActive() {
    // Shows the main window and waits until it is active. Synthetic key clicks and setFocus only
    // reach a control whose window is active.
    g_ui.mainp->show();
    g_ui.mainp->activateWindow();
    // qWaitForWindowActive polls with a timeout and returns false when the window never becomes
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(g_ui.mainp));
}

// Brings the main tab page that holds control to the front (the offset page included).
void ShowPageOf(QWidget* control) {
    // Scans every main page and skips those that do not contain the control. The tab button is
    // made visible before switching, since the offset page starts hidden.
    for (int p = 0; p < kMainPageCount; ++p) {
        if (!g_ui.main.pages[static_cast<std::size_t>(p)]->isAncestorOf(control)) continue;
        g_ui.main.tab->setTabVisible(p, true);
        g_ui.main.tab->setCurrentIndex(p);
    }
}

// The two ways a typed value gets committed: pressing Enter, or moving the focus away.
enum class Commit { kEnter, kLeave };

// A number typed into a field or a table cell is taken whole; once committed (Enter, or
// leaving the field or cell) a number past a limit becomes that limit, and the control shows
// it. The sign is kept: a negative number becomes the lower limit, never its positive twin.
TEST_F(PanelsTest, TypedNumbersAreTakenWholeAndBroughtToTheNearestLimit) {
    // An active window is needed so that the key clicks below reach the focused field.
    ShowActive();
    QPushButton* elsewhere = g_ui.main.go;
    struct FieldRow {
        const char* kind;
        QAbstractSpinBox* field;
        const char* typed;
        Commit commit;
        const char* shown;
    };
    // Each row gives the text typed, how it is committed, and the text the field must show
    // afterwards. Rows cover values above the limit, below it, negative and within it; the
    // INTERVAL field shows two decimals.
    const FieldRow fields[] = {
        {"TRIGGER LEVEL 0..4095, above", g_ui.scopeSet.triggerLevel, "99999", Commit::kEnter,
         "4095"},
        {"POWER box 0..1000, above", g_ui.param.powerValue, "5000", Commit::kEnter, "1000"},
        {"offset 0..65535, above", g_ui.offset.editRed, "70000", Commit::kLeave, "65535"},
        {"offset 0..65535, negative", g_ui.offset.editGreen, "-5", Commit::kEnter, "0"},
        {"AVERAGE 1..255, below", g_ui.param.average, "0", Commit::kLeave, "1"},
        {"CF 0..4096, far above", g_ui.calib.cfRed, "123456789012", Commit::kEnter, "4096"},
        {"TRIGGER LEVEL, within", g_ui.scopeSet.triggerLevel, "1234", Commit::kLeave, "1234"},
        {"INTERVAL 0..86400 s, above", g_ui.recorder.interval, "100000", Commit::kEnter,
         "86400.00"},
        {"INTERVAL, negative", g_ui.recorder.interval, "-1.5", Commit::kLeave, "0.00"},
    };
    for (const FieldRow& row : fields) {
        SCOPED_TRACE(row.kind);
        ShowPageOf(row.field);
        row.field->setFocus();
        // Ctrl+A selects whatever the field already holds, so the typed text replaces it instead
        // of being inserted into it.
        QTest::keyClick(row.field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(row.field, QString::fromLatin1(row.typed));
        // Every keystroke was taken.
        EXPECT_EQ(row.field->text().toStdString(), row.typed);
        // Enter commits in place. The other branch commits by moving the focus to the GO button.
        if (row.commit == Commit::kEnter)
            QTest::keyClick(row.field, Qt::Key_Return);
        else
            elsewhere->setFocus();
        // After the commit, 99999 must read 4095, -5 must read 0, and -1.5 must read 0.00. The
        // numeric value must agree with the shown text, so "86400.00" compares as 86400.0.
        EXPECT_EQ(row.field->text().toStdString(), row.shown);
        EXPECT_DOUBLE_EQ(GetCtrlValDouble(row.field), QString::fromLatin1(row.shown).toDouble());
    }

    struct CellRow {
        const char* kind;
        QTableWidget* table;
        int row;
        int column;
        const char* typed;
        Commit commit;
        int value;
    };
    // The same limit rules applied to table cells: each row names a table, a cell, the typed text,
    // how it is committed and the integer the cell must hold afterwards.
    const CellRow cells[] = {
        {"teach cell, above", g_ui.teachTable, 4, 2, "70000", Commit::kEnter, 65535},
        {"teach cell, negative", g_ui.teachTable, 5, 0, "-5", Commit::kLeave, 0},
        {"HOLD FAIL cell, above", g_ui.groupHold.holdTable, 0, 0, "99999", Commit::kLeave, 65535},
        {"captured-frame cell, within", g_ui.tp1.values, 2, 3, "4321", Commit::kEnter, 4321},
    };
    for (const CellRow& row : cells) {
        SCOPED_TRACE(row.kind);
        ShowPageOf(row.table);
        // tp1.values lives on the TEACHP1 child panel, not on a main page, so that panel has to be
        // shown as well for its table to take focus.
        if (row.table == g_ui.tp1.values) ShowChildPanel(g_ui.teachp1);
        row.table->setFocus();
        // editItem opens the cell's editor, which takes the focus. Reading focusWidget() then
        // yields the editor, and the cast checks that the editor is a spin box.
        row.table->setCurrentCell(row.row, row.column);
        row.table->editItem(row.table->item(row.row, row.column));
        auto* editor = qobject_cast<QAbstractSpinBox*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QString::fromLatin1(row.typed));
        if (row.commit == Commit::kEnter)
            QTest::keyClick(editor, Qt::Key_Return);
        else
            elsewhere->setFocus();
        QApplication::processEvents();  // the view takes the value after the key
        // Both the cell's integer value and its displayed text must show the limited number; 70000
        // must appear as "65535" in both.
        EXPECT_EQ(GetTableCellValInt(row.table, row.row, row.column), row.value);
        EXPECT_EQ(row.table->item(row.row, row.column)->text().toStdString(),
                  std::to_string(row.value));
    }
}

// On a screen of 800 x 480 the window, maximised under a title bar, has about 800 x 440: it
// shrinks to that, and every control of every page and child panel can be scrolled wholly
// into view.
TEST_F(PanelsTest, EveryControlIsReachableOnAnEightHundredByFourHundredEightyScreen) {
    // The 440 allows for the title bar taking roughly 40 pixels of the 480-pixel screen height.
    constexpr int kWidth = 800;
    constexpr int kHeight = 440;
    // The offset tab is made visible so that its page is included in the walk below.
    g_ui.main.tab->setTabVisible(kPageOffset, true);
    ShowActive();
    g_ui.mainp->resize(kWidth, kHeight);
    QApplication::processEvents();
    // The window may refuse to shrink below its minimum size. These ASSERTs stop the test when it
    // did not reach 800 by 440.
    ASSERT_LE(g_ui.mainp->width(), kWidth);
    ASSERT_LE(g_ui.mainp->height(), kHeight);

    // For one panel, scrolls each of its named, visible controls into view through every enclosing
    // scroll area, then checks that the control is shown unclipped.
    auto checkPanel = [](QWidget* panel) {
        QApplication::processEvents();  // lays out the page just shown
        // The prefix is the part of the object name before the first dot. "MAINP.Tab.Param" gives
        // "MAINP", and "DATAP" stays "DATAP", so only the panel's own named controls are checked.
        const QString prefix = panel->objectName().section(QLatin1Char('.'), 0, 0);
        for (QWidget* control : panel->findChildren<QWidget*>()) {
            // Skips unnamed helper widgets, controls that the current mode hides (isVisibleTo is
            // false for them), and the ".Scroll" wrappers themselves, which are larger than the
            // view.
            if (!control->objectName().startsWith(prefix + QLatin1Char('.')) ||
                !control->isVisibleTo(panel) || control->objectName().endsWith(".Scroll"))
                continue;
            // Walks from the control up to the top. Nested scroll areas each scroll in turn, the
            // inner one first and then the outer ones.
            for (QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(control);
            }
            QApplication::processEvents();
            // The control is wholly in view only when its visible region's bounding rectangle
            // equals its full rectangle; any clipping at an edge shrinks the region.
            EXPECT_TRUE(control->visibleRegion().boundingRect() == control->rect())
                << control->objectName().toStdString();
        }
    };
    for (int p = 0; p < kMainPageCount; ++p) {
        SCOPED_TRACE(p);
        // Each page is made current before it is checked, because controls on a page that is not
        // current are not laid out on screen.
        g_ui.main.tab->setCurrentIndex(p);
        checkPanel(g_ui.main.pages[static_cast<std::size_t>(p)]);
    }
    for (QWidget* child : {g_ui.datap, g_ui.graphp, g_ui.teachp1, g_ui.teachp2, g_ui.scopep}) {
        SCOPED_TRACE(child->objectName().toStdString());
        ShowChildPanel(child);
        checkPanel(child);
    }
    // The command buttons and selectors of the top band.
    for (QWidget* w : std::initializer_list<QWidget*>{g_ui.main.send, g_ui.main.stop,
                                                      g_ui.main.memEeprom, g_ui.main.paraSet1})
        EXPECT_TRUE(w->visibleRegion().boundingRect() == w->rect())
            << w->objectName().toStdString();
}

// On a page that scrolls, the wheel over a control the operator has not clicked scrolls the
// page and leaves the value alone; once the control has the focus the wheel changes it.
TEST_F(PanelsTest, WheelChangesAValueOnlyWhenTheControlHasTheFocus) {
    // The 800 by 440 size makes the parameters page scroll, which is the situation where a stray
    // wheel turn could change a value.
    ShowActive();
    g_ui.mainp->resize(800, 440);
    g_ui.main.tab->setCurrentIndex(kPageParameters);
    QApplication::processEvents();
    const ParameterPageUi& p = g_ui.param;
    // Each control is paired with a reader of its value. The gain control is read by its current
    // index and the others by value().
    const std::pair<QWidget*, std::function<int()>> controls[] = {
        {p.gain, [&] { return p.gain->currentIndex(); }},
        {p.average, [&] { return p.average->value(); }},
        {p.intlim, [&] { return p.intlim->value(); }},
        {p.power, [&] { return p.power->value(); }},
    };
    for (const auto& [control, value] : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        // Builds a wheel event at local point 5,5 with an angle delta of 120, one notch in Qt's
        // units. sendEvent delivers it straight to the control, wherever the real mouse is.
        const auto wheel = [control = control] {
            QWheelEvent event(QPointF(5, 5), control->mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(control, &event);
        };
        // The focus is moved to SEND first, so the control does not have the focus when the first
        // wheel event arrives.
        g_ui.main.send->setFocus();
        const int before = value();
        wheel();
        EXPECT_EQ(value(), before);
        EXPECT_FALSE(control->hasFocus());
        control->setFocus();
        wheel();
        // Only a change is demanded, not a particular new value, since each control steps by its
        // own amount.
        EXPECT_NE(value(), before);
    }
}

// At the window's default size every tab shows whole, the offset page's too, without scroll
// arrows; also with a wider font than this system's own.
TEST_F(PanelsTest, TabBarShowsEveryTabAtTheDefaultSize) {
    // The application font is saved here and restored after the loop, so later tests see the
    // system font again.
    const QFont systemFont = QApplication::font();
    // The empty family keeps the system font; the second pass uses a monospace family, which is
    // wider than the usual proportional system fonts.
    for (const char* family : {"", "DejaVu Sans Mono"}) {
        SCOPED_TRACE(family);
        QFont font = systemFont;
        if (*family) font.setFamily(QString::fromLatin1(family));
        QApplication::setFont(font);
        // Loading again after setFont builds the panels with the new font. Loading replaces the
        // previous set rather than adding to it.
        ASSERT_EQ(LoadPanels(), 0);
        g_ui.main.tab->setTabVisible(kPageOffset, true);
        g_ui.mainp->resize(790, 548);
        g_ui.mainp->show();
        QApplication::processEvents();
        QTabBar* bar = g_ui.main.tab->tabBar();
        // Every tab's rectangle must lie inside the bar's rectangle, so no tab label is cut at the
        // edge.
        for (int i = 0; i < bar->count(); ++i)
            EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << bar->tabText(i).toStdString();
        // The tab bar's scroll arrows are looked up as its QToolButton children. None of them may
        // be visible at this size.
        for (QToolButton* arrow : bar->findChildren<QToolButton*>())
            EXPECT_FALSE(arrow->isVisible());
    }
    // The panels built with the test font stay until TearDown discards them.
    QApplication::setFont(systemFont);
}

// The chosen memory target or parameter set is shown in bold: its text still fits whole.
TEST_F(PanelsTest, ChosenSelectorTextFitsWhole) {
    const MainUi& m = g_ui.main;
    ShowActive();
    // Each selector is checked in turn and measured while checked, since that is the state in
    // which its text is drawn bold.
    for (QPushButton* b : {m.memRam, m.memEeprom, m.memFile, m.paraSet0, m.paraSet1}) {
        SCOPED_TRACE(b->text().toStdString());
        b->setChecked(true);
        QApplication::processEvents();
        // The text is measured in the button's own font with bold switched on. The check therefore
        // holds however the style shows the checked state. For example, bold text 40 pixels wide
        // needs a button at least 48 pixels wide.
        QFont bold = b->font();
        bold.setBold(true);
        // The text plus the style's padding (3 px) and border (1 px) on each side.
        EXPECT_GE(b->width(), QFontMetrics(bold).horizontalAdvance(b->text()) + 8);
    }
}

// Whatever a record mode hides on the recorder page keeps its place: hiding any one of its
// controls moves none of the others.
TEST_F(PanelsTest, RecorderPageKeepsItsPlacesWhenControlsHide) {
    // Records where every control of the recorder page sits, then hides each visible control in
    // turn and checks that no other control moves.
    ShowActive();
    QWidget* page = g_ui.main.pages[kPageRecorder];
    // ShowPageOf looks for a page that contains the control it is given, and a page does not count
    // as its own ancestor. That is why the page's first child is passed rather than the page.
    ShowPageOf(page->findChild<QWidget*>());
    QApplication::processEvents();
    // Only the page's direct children are taken, so their geometries are all relative to the page
    // itself.
    const QList<QWidget*> controls = page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QMap<QWidget*, QRect> places;
    // The places are recorded once, before any hiding, and every later comparison is made against
    // this first layout.
    for (QWidget* w : controls)
        places[w] = w->geometry();
    for (QWidget* hidden : controls) {
        // Controls that the current record mode already hides are skipped as candidates to hide,
        // but their places are still compared.
        if (hidden->isHidden()) continue;
        SCOPED_TRACE(hidden->objectName().toStdString());
        hidden->hide();
        QApplication::processEvents();
        // Every control is compared, the hidden one included, so a layout that resizes or shifts
        // the hidden control's slot also fails.
        for (QWidget* w : controls)
            EXPECT_TRUE(w->geometry() == places[w]) << w->objectName().toStdString();
        // Showing the control again restores the starting layout before the next control is
        // hidden.
        hidden->show();
        QApplication::processEvents();
    }
}

}  // namespace
