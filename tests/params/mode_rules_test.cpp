// The mode rules on the real controls: operator edits through the bound callbacks, then the
// dimming, forced values, ring contents, captions, pages and popups that must follow.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <functional>
#include <ostream>

#include "Live.h"
#include "panels_fixture.h"
#include "support/HelpPopups.h"

namespace {

// Compared verbatim against the popup text, so any change to spacing or line breaks in the message
// fails the test.
const QString kMaxColText =
    "ATTENTION! \n\nMAXCOL-No. is too high. \n\nIf color group is disabled and OUMODE=DIRECT LO "
    "or \nDIRECT HI, the maximum number is 2. \nIf OUTMODE=BINARY, the maximum number is 3. "
    "\n\nIf color group is enabled, the maximum number is 64. \n\nMAXCOL-No. will be set to "
    "maximum value.";
const QString kGroupText =
    "ATTENTION! \nIf OUTMODE=DIRECT HI or DIRECT LO: \n2 groups are possible! GROUP 0 and 1. "
    "\nIf OUTMODE=BINARY: \n3 groups are possible. GROUP 0,1,2. \n\n Cell will be set to 0.";
// The ring order sets each index; PARA sits at index 6, which the exteach case checks through its
// item data.
const QStringList kFullTriggerList = {"CONT", "SELF", "EXT1", "EXT2", "EXT3", "TRANS", "PARA"};

// Short names for the shared global pages that every case edits.
ParameterPageUi& P() {
    return g_ui.param;
}
GroupHoldPageUi& G() {
    return g_ui.groupHold;
}

// Reads the captions of teach columns 0 to 4; header items must exist for all five columns.
QStringList TeachCaptions() {
    QStringList captions;
    for (int c = 0; c < 5; ++c)
        captions << g_ui.teachTable->horizontalHeaderItem(c)->text();
    return captions;
}

// Turns the foreground colour of a row label into packed RGB, which is how active and inactive
// rows are told apart.
std::uint32_t RowLabelColor(QTableWidget* table, int row) {
    return RgbFromColor(table->verticalHeaderItem(row)->foreground().color());
}

// act carries operator edits and may assert intermediate states; check receives the fixture so it
// can read the popups collected during act.
struct RuleCase {
    const char* name;
    std::function<void()> act;                          // operator edits, in order
    std::function<void(const class ModeRules&)> check;  // what must hold afterwards
};

// Lets gtest print a failing parameter by its name instead of as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds the fixture's panels and popup capture to the table of cases.
class ModeRules : public PanelsFixture, public ::testing::WithParamInterface<RuleCase> {
  public:
    // Returns the texts of all popups shown so far under the given title.
    QStringList Popups(const char* title) const { return PopupTexts(QString::fromLatin1(title)); }
};

// act and check run on the same fixture, so check sees the controls exactly as the edits left
// them.
TEST_P(ModeRules, FollowTheOperatorsEdits) {
    GetParam().act();
    GetParam().check(*this);
}

const RuleCase kCases[] = {
    {"LedOffWithDyn1",
     [] {
         // Order matters: DYN1 and DYN are in place before LED OFF, so the LED rule has to undo
         // both.
         Edit(P().exteach, kExtDyn1);
         Edit(P().powerMode, kPowerDyn);
         Edit(P().ledMode, kLedOff);
     },
     [](const ModeRules&) {
         EXPECT_EQ(GetCtrlValInt(P().exteach), kExtOff);
         EXPECT_EQ(GetCtrlValInt(P().powerMode), kPowerStat);
         EXPECT_EQ(GetCtrlValInt(P().power), 0);
         // The numeric power display follows the slider to 0.
         EXPECT_EQ(GetCtrlValInt(P().powerValue), 0);
         EXPECT_TRUE(IsCtrlDimmed(P().power));
         EXPECT_TRUE(IsCtrlDimmed(P().powerMode));
         EXPECT_TRUE(IsCtrlDimmed(P().dynWinLo));
         EXPECT_TRUE(IsCtrlDimmed(P().dynWinHi));
     }},
    {"Dyn1DimsSliderAndEnablesWindow", [] { Edit(P().exteach, kExtDyn1); },
     [](const ModeRules&) {
         EXPECT_TRUE(IsCtrlDimmed(P().powerMode));
         EXPECT_TRUE(IsCtrlDimmed(P().power));
         EXPECT_FALSE(IsCtrlDimmed(P().dynWinLo));
         EXPECT_FALSE(IsCtrlDimmed(P().dynWinHi));
     }},
    {"PowerModeDynSwapsSliderForWindow", [] { Edit(P().powerMode, kPowerDyn); },
     [](const ModeRules&) {
         EXPECT_FALSE(IsCtrlDimmed(P().powerMode));
         EXPECT_TRUE(IsCtrlDimmed(P().power));
         EXPECT_FALSE(IsCtrlDimmed(P().dynWinLo));
     }},
    {"ExteachOnShortensTriggerListAndOffRestoresIt",
     [] {
         Edit(P().exteach, kExtOn);
         // Checked mid-sequence: while exteach is ON the ring holds only CONT and SELF.
         EXPECT_EQ(RingItems(P().trigger), (QStringList{"CONT", "SELF"}));
         Edit(P().exteach, kExtOff);
     },
     [](const ModeRules&) {
         EXPECT_EQ(RingItems(P().trigger), kFullTriggerList);
         // The restored PARA item carries value 6 again, so item values still line up with the
         // ring positions.
         EXPECT_EQ(P().trigger->itemData(6).toInt(), 6);
         EXPECT_EQ(GetCtrlValInt(P().trigger), kTrigCont);
     }},
    {"ExternalTriggerForcesExteachOff",
     [] {
         Edit(P().trigger, kTrigExt1);
         // An EXT trigger forces exteach OFF and dims it; switching to SELF must enable it again
         // without turning it back on.
         EXPECT_TRUE(IsCtrlDimmed(P().exteach));
         Edit(P().trigger, kTrigSelf);
     },
     [](const ModeRules&) {
         EXPECT_EQ(GetCtrlValInt(P().exteach), kExtOff);
         EXPECT_FALSE(IsCtrlDimmed(P().exteach));
         // The trigger LED shows because SELF is not CONT, even with exteach OFF.
         EXPECT_TRUE(g_ui.data.ledTrig->isVisibleTo(g_ui.datap));  // trigger not CONT
     }},
    {"LeavingParaReturnsToSetZero",
     [] {
         Edit(P().trigger, kTrigPara);
         EXPECT_FALSE(IsCtrlDimmed(g_ui.main.paraSet1));
         // Picking set 1 updates the shared application state, which the check then reads back.
         Edit(g_ui.main.paraSet1, 1);
         EXPECT_EQ(g_app.parameterSet, 1);
         Edit(P().trigger, kTrigCont);
     },
     [](const ModeRules&) {
         EXPECT_EQ(g_app.parameterSet, 0);
         EXPECT_EQ(GetCtrlValInt(g_ui.main.paraSet0), 1);
         // The two set selectors behave as a pair: set 0 on, set 1 off, both dimmed once PARA is
         // left.
         EXPECT_EQ(GetCtrlValInt(g_ui.main.paraSet1), 0);
         EXPECT_TRUE(IsCtrlDimmed(g_ui.main.paraSet0));
         EXPECT_TRUE(IsCtrlDimmed(g_ui.main.paraSet1));
         EXPECT_FALSE(g_ui.data.ledTrig->isVisibleTo(g_ui.datap));  // CONT and OFF
     }},
    {"MaxColAboveDirectLimitIsCutOnceWithItsMessage",
     [] {
         Edit(P().digOutmode, kOutDirectLo);
         // The teach page is made active first, so the check can see the message switch back to
         // the parameters page.
         SetActiveTabPage(g_ui.main.tab, kPageTeach);
         Edit(P().maxVecNo, 3);
     },
     [](const ModeRules& t) {
         EXPECT_EQ(GetCtrlValInt(P().maxVecNo), 2);
         // Exactly one popup: the value is cut once, not once per follow-up callback.
         EXPECT_EQ(t.Popups("INFO!"), QStringList{kMaxColText});
         EXPECT_EQ(GetActiveTabPage(g_ui.main.tab), kPageParameters);
     }},
    {"MaxColThreeIsAcceptedWithBinary",
     [] {
         Edit(P().digOutmode, kOutBinary);
         Edit(P().maxVecNo, 3);
     },
     [](const ModeRules& t) {
         EXPECT_EQ(GetCtrlValInt(P().maxVecNo), 3);
         EXPECT_TRUE(t.Popups("INFO!").isEmpty());
         // Rows 0-2 active: green labels; the HOLD table adds its FAIL row.
         EXPECT_EQ(RowLabelColor(g_ui.teachTable, 2), 0x008000u);
         // Row 3 is past MAX VEC NO 3, so its teach label is red.
         EXPECT_EQ(RowLabelColor(g_ui.teachTable, 3), 0xFF0000u);
         EXPECT_EQ(RowLabelColor(g_ui.attr.table, 2), 0x008000u);
         EXPECT_EQ(RowLabelColor(G().groupTable, 3), 0xFF0000u);
         // The HOLD table has one more row for FAIL, so its row 3 is still active and row 4 is the
         // first red one.
         EXPECT_EQ(RowLabelColor(G().holdTable, 3), 0x008000u);
         EXPECT_EQ(RowLabelColor(G().holdTable, 4), 0xFF0000u);
     }},
    {"GroupsAboveDirectLimitAreResetRedWithOneMessage",
     [] {
         Edit(P().digOutmode, kOutDirectHi);
         // Cells are written while groups are off, so the check runs only when the group switch is
         // turned on.
         SetTableCellVal(G().groupTable, 0, 0, 0);
         SetTableCellVal(G().groupTable, 1, 0, 1);
         SetTableCellVal(G().groupTable, 2, 0, 2);
         SetTableCellVal(G().groupTable, 9, 0, 5);
         Edit(G().colorGroup, 1);
     },
     [](const ModeRules& t) {
         EXPECT_EQ(GetTableCellValInt(G().groupTable, 1, 0), 1);
         EXPECT_EQ(GetTableCellValInt(G().groupTable, 2, 0), 0);
         EXPECT_EQ(GetTableCellValInt(G().groupTable, 9, 0), 0);
         // A reset cell gets a red background; the valid cell in row 1 keeps white.
         EXPECT_EQ(RgbFromColor(G().groupTable->item(2, 0)->background().color()), 0xFF0000u);
         EXPECT_EQ(RgbFromColor(G().groupTable->item(1, 0)->background().color()), 0xFFFFFFu);
         EXPECT_EQ(t.Popups("INFO!"), QStringList{kGroupText});
         // The message moves the main tab to the group/hold page, where the reset cells are.
         EXPECT_EQ(GetActiveTabPage(g_ui.main.tab), kPageGroupHold);
         EXPECT_TRUE(g_ui.data.group->isVisibleTo(g_ui.datap));
     }},
    {"Col2ForcesItsValuesWithoutAMessage",
     [] {
         Edit(P().maxVecNo, 5);  // MAXCOL message for DIRECT LO, then 2
         Edit(G().colorGroup, 1);
         // COL2 then forces its own values, which must not add a second popup to the one from the
         // MAX VEC NO edit.
         Edit(P().evalMode, kEvalCol2);
     },
     [](const ModeRules& t) {
         EXPECT_EQ(t.Popups("INFO!").size(), 1);  // only the one of the MAX VEC NO edit
         EXPECT_EQ(GetCtrlValInt(P().maxVecNo), 2);
         EXPECT_EQ(GetCtrlValInt(P().digOutmode), kOutBinary);
         EXPECT_EQ(GetCtrlValInt(G().colorGroup), 0);
         EXPECT_TRUE(IsCtrlDimmed(G().colorGroup));
         EXPECT_TRUE(IsCtrlDimmed(G().groupTable));
         EXPECT_TRUE(IsCtrlDimmed(P().maxVecNo));
         EXPECT_FALSE(IsCtrlDimmed(P().calcMode));
         // COL2 hides the delta C display and the group display while the output display stays.
         EXPECT_FALSE(g_ui.data.deltaC->isVisibleTo(g_ui.datap));
         EXPECT_TRUE(g_ui.data.out0->isVisibleTo(g_ui.datap));
         EXPECT_FALSE(g_ui.data.group->isVisibleTo(g_ui.datap));
     }},
    {"ThresholdModeCaptionsAndPages",
     [] {
         // A non-zero intensity limit first, so the threshold mode has a value to force to 0.
         Edit(P().intlim, 300);
         Edit(P().evalMode, kEvalThdRedBlue);
     },
     [](const ModeRules&) {
         // Threshold mode names only the first teach column; the other four captions are empty.
         EXPECT_EQ(TeachCaptions(), (QStringList{"THD", "", "", "", ""}));
         EXPECT_EQ(GetCtrlValInt(P().intlim), 0);
         EXPECT_TRUE(IsCtrlDimmed(P().intlim));
         EXPECT_TRUE(IsCtrlDimmed(P().calcMode));
         EXPECT_TRUE(IsCtrlDimmed(P().trigger));
         // The intensity, 2D and 3D data tabs are all hidden in threshold mode.
         EXPECT_FALSE(g_ui.data.tab->isTabVisible(kDataPageInt));
         EXPECT_FALSE(g_ui.data.tab->isTabVisible(kDataPage2d));
         EXPECT_FALSE(g_ui.data.tab->isTabVisible(kDataPage3d));
         EXPECT_FALSE(g_ui.data.x->isVisibleTo(g_ui.datap));
         EXPECT_TRUE(IsCtrlDimmed(g_ui.teach.teachMeanVal));
         // The teach row number control is hidden on the teach page.
         EXPECT_FALSE(g_ui.teach.rowNo->isVisibleTo(g_ui.main.pages[kPageTeach]));
     }},
    {"MinDistHidesTheColourToleranceColumn", [] { Edit(P().evalMode, kEvalMinDist); },
     [](const ModeRules&) {
         EXPECT_TRUE(g_ui.teachTable->isColumnHidden(2));
         EXPECT_FALSE(g_ui.teachTable->isColumnHidden(3));
         EXPECT_TRUE(IsCtrlDimmed(g_ui.tp1.ctoWith));
     }},
    {"SiThreeDimensionalCaptionsColoursAndPages",
     [] {
         g_ui.mainp->show();  // a shown tab widget moves off a page that is hidden
         // Starting on the 2D data page means the mode change has to move the tab widget to the 3D
         // page.
         SetActiveTabPage(g_ui.data.tab, kDataPage2d);
         Edit(P().calcMode, kCalcSi3d);
     },
     [](const ModeRules&) {
         EXPECT_EQ(TeachCaptions(), (QStringList{"s", "i", "M", "TOL", ""}));
         EXPECT_EQ(Caption(g_ui.data.x), "s");
         EXPECT_EQ(Caption(g_ui.data.intensity), "M");
         EXPECT_EQ(Caption(g_ui.graph.y), "i");
         EXPECT_EQ(g_ui.graph.signal->itemText(kSignalInt), "M");
         // The Y display gets its own background and frame colour values in si 3D.
         EXPECT_EQ(BackgroundColor(g_ui.data.y), 0xFFFF00u);
         EXPECT_EQ(FrameColor(g_ui.data.y), 0x80FFFFu);
         EXPECT_EQ(Caption(g_ui.data.graph3dXi), "s/M");
         EXPECT_FALSE(g_ui.data.tab->isTabVisible(kDataPage2d));
         EXPECT_TRUE(g_ui.data.tab->isTabVisible(kDataPage3d));
         EXPECT_EQ(GetActiveTabPage(g_ui.data.tab), kDataPage3d);
         // The mode change sets the upper bound of each intensity chart: 10000 for chart 0 and
         // 1200 for chart 2.
         EXPECT_EQ(g_ui.data.intCharts[0]->yAxis->range().upper, 10000.0);
         EXPECT_EQ(g_ui.data.intCharts[2]->yAxis->range().upper, 1200.0);
         EXPECT_EQ(Caption(g_ui.tp1.maxDeltaXy), "d (s/i/INT)");
         EXPECT_FALSE(g_ui.tp1.itoWith->isVisibleTo(g_ui.teachp1));
         EXPECT_EQ(g_ui.tp1.ctoWith->itemText(2), "d (s/i/INT)+VALUE TOL");
         EXPECT_EQ(Caption(g_ui.tp2.graphYInt), "i/M");
     }},
    {"AutoscaledIntChartKeepsEveryScale",
     [] {
         // Chart 2 autoscales and chart 0 gets a hand-set range of 0 to 777 before the mode
         // change.
         SetAxisAutoscale(g_ui.data.intCharts[2]->yAxis, true);
         g_ui.data.intCharts[0]->yAxis->setRange(0.0, 777.0);
         Edit(P().calcMode, kCalcSi2d);
     },
     [](const ModeRules&) {
         // The hand-set 777 of chart 0 survives the switch to si 2D.
         EXPECT_EQ(g_ui.data.intCharts[0]->yAxis->range().upper, 777.0);
         // si 2D uses five teach columns: s, i, their tolerance siTO, M and its tolerance MTO.
         EXPECT_EQ(TeachCaptions(), (QStringList{"s", "i", "siTO", "M", "MTO"}));
         EXPECT_EQ(g_ui.tp1.itoWith->itemText(2), "d M+VALUE MTO");
     }},
    {"MaxVecZeroLeavesNoActiveRow",
     [] {
         // Going to 2 first puts the hold table in a known state before 0 is set.
         Edit(P().maxVecNo, 2);
         Edit(P().maxVecNo, 0);
     },
     [](const ModeRules&) {
         // With 0 vectors even row 0 of the teach table is red.
         EXPECT_EQ(RowLabelColor(g_ui.teachTable, 0), 0xFF0000u);
         EXPECT_EQ(RowLabelColor(G().holdTable, 0), 0x008000u);  // kept from MAX VEC NO 2
         EXPECT_EQ(RowLabelColor(G().holdTable, 1), 0xFF0000u);
     }},
};

// Test names come from the case names, so each must be a unique valid identifier, which is why
// they are written in CamelCase.
INSTANTIATE_TEST_SUITE_P(Cases, ModeRules, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RuleCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PanelsFixture, CalculationModeRoundTripConvertsTeachValues) {
    // (X, Y, CTO, INT, ITO) = (100, 200, 30, 900, 40)
    const int row[5] = {100, 200, 30, 900, 40};
    // Row 7 gets (X, Y, CTO, INT, ITO) = (100, 200, 30, 900, 40).
    for (int c = 0; c < 5; ++c)
        SetTableCellVal(g_ui.teachTable, 7, c, row[c]);
    Edit(g_ui.param.calcMode, kCalcXy3d);
    // In XY 3D INT moves to column 2, CTO to column 3, and column 4 reads 1.
    const int in3d[5] = {100, 200, 900, 30, 1};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 7, c), in3d[c]);
    Edit(g_ui.param.calcMode, kCalcXy2d);
    // Going back to 2D, column 4 comes back as 30, not as the original 40.
    const int back[5] = {100, 200, 30, 900, 30};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 7, c), back[c]);
    // The block row follows the table, so column 4 of row 7 holds 30 there as well.
    EXPECT_EQ(g_parameterBlock.row(7, 4), 30);
}

TEST_F(PanelsFixture, CalculationModeWithinADimensionKeepsTeachValues) {
    // XY 2D to si 2D stays within 2D, so columns 2 and 3 keep their values with no reordering.
    SetTableCellVal(g_ui.teachTable, 0, 2, 30);
    SetTableCellVal(g_ui.teachTable, 0, 3, 900);
    Edit(g_ui.param.calcMode, kCalcSi2d);
    EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 0, 2), 30);
    EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 0, 3), 900);
}

TEST_F(PanelsFixture, HelpTextsOnRightClick) {
    FireEvent(g_ui.param.gain, EVENT_RIGHT_CLICK);
    FireEvent(g_ui.groupHold.resetHoldValue, EVENT_RIGHT_CLICK);
    // The group table's right click opens its own menu, so only three help texts are expected.
    FireEvent(g_ui.groupHold.groupTable, EVENT_RIGHT_CLICK);  // has its own menu: no help
    FireEvent(g_ui.main.send, EVENT_RIGHT_CLICK);
    // Texts are compared in click order and verbatim.
    EXPECT_EQ(PopupTexts("INFO!"),
              (QStringList{"Select a amplification stage of the receicer. \nAMP1 is the lowest "
                           "amplification. \nAMP8 is the highest amplification. ",
                           "Table Hold will be set to this value \nwhen Button RESET is pressed.",
                           "All the parameters of the PC-User-Interface are transferred to the "
                           "sensor or to a selectable file. \nThe target of the parameter "
                           "transfer is determined by the select button (RAM, EEPROM, FILE). "
                           "\n\nShortcut Key: F9. "}));
}

// Every control of the parameter set shows its own help under "INFO!" on a right click, and the
// click does nothing else: no rule runs, no selector changes.
TEST_F(PanelsFixture, EveryParameterControlShowsItsHelpText) {
    const ParameterPageUi& p = g_ui.param;
    const GroupHoldPageUi& g = g_ui.groupHold;
    const MainUi& m = g_ui.main;
    // A snapshot of the general fields, compared at the end to prove the right clicks changed no
    // parameter.
    const ParameterBlock before = g_parameterBlock;
    ExpectHelpOnRightClick(
        *popups, {p.power, p.powerValue},
        "Select the intensity of the transmitter LED. \n0 = no intensity,  1000 = full intensity.");
    ExpectHelpOnRightClick(
        *popups, {p.powerMode},
        "Select the operating mode of the transmitter unit. \n\nSTAT: Transmitter power is "
        "constantly kept at the POWER-SLIDER value. \n\nDYN : Transmitter power is dynamically "
        "tuned in accordance with the amount of radiation that \n      is diffusely reflected from "
        "the target. Sensor should not exceed the dynamic range. \n      The dynamic range can be "
        "selected with DYN WIN LO and DYN WIN HI.");
    ExpectHelpOnRightClick(*popups, {p.ledMode},
                           "Select the LED operation mode. \nDC: Light source is permanant on. "
                           "\nAC: Light source is modulated. \nPULSE: Light source is pulsed. "
                           "\nOFF: Light source is off.");
    ExpectHelpOnRightClick(*popups, {p.dynWinLo, p.dynWinHi},
                           "Select a window for dynamic \nregaluation when PMOD = DYNAMIC.");
    ExpectHelpOnRightClick(*popups, {p.average},
                           "Select the number of scanning values (measured values) \nover which "
                           "the raw signal is averaged (meanvalue!).");
    ExpectHelpOnRightClick(
        *popups, {p.integral},
        "Select the number (0...250) of values \nover which the raw signal is integrated.");
    ExpectHelpOnRightClick(*popups, {p.maxVecNo},
                           "Select the number of color vectors which should be \nchecked in the "
                           "TEACH TABLE beginning with row 0. \n\nAktive rows in the TEACH TABLE "
                           "are \nlabelled green, inactive are labelled red.");
    ExpectHelpOnRightClick(
        *popups, {p.intlim},
        "Select an intensity limit. \nColor evaluation is stopped, if the current intensity INT or "
        "M falls below this limit. \nERROR STATE is output. \n\n ATTENTION: If POWER MODE = DYN. "
        "Display INT or M shows the transmitter power. \n The sensor still calculates the real INT "
        "or M and compares it with INTLIM.");
    ExpectHelpOnRightClick(*popups, {p.calcMode},
                           "Select a calculation mode: \nX Y INT - 2D = X/Y pairs and intensity. "
                           "\ns i   M - 2D = s/i pairs and M. \nX Y INT - 3D = X/Y/INT pairs. \ns "
                           "i   M - 3D = s/i/M pairs.");
    // The long texts of the mode rings, by their first lines.
    ExpectHelpOnRightClick(*popups, {p.digOutmode}, "Select how to control the 2 digital outputs. ",
                           true);
    ExpectHelpOnRightClick(
        *popups, {p.evalMode},
        "HIT = Current detected signal lies within a taught row in the teach table. ", true);
    ExpectHelpOnRightClick(*popups, {p.exteach}, "Select external teach mode. ", true);
    ExpectHelpOnRightClick(*popups, {p.trigger}, "Select the trigger mode for the sensor. ", true);
    ExpectHelpOnRightClick(*popups, {g.hold, g.holdTable},
                           "Select the minimum pulse length when a digital output changes.");
    ExpectHelpOnRightClick(*popups, {g.colorGroup},
                           "Activate color groups. \nNot possible when EVALMODE=COL2.");
    ExpectHelpOnRightClick(*popups, {g_ui.conn.sensorId},
                           "Insert sensor identification. \nThis ID will be displayed in some "
                           "panels of the software.");
    ExpectHelpOnRightClick(
        *popups, {m.get},
        "Sensor or file parameters are transferred to the PC-User-Interface. \nThe source of the "
        "parameter transfer is determined by the select button (RAM, EEPROM, FILE). \n\nShortcut "
        "Key: F10. ");
    ExpectHelpOnRightClick(*popups, {m.memRam, m.memEeprom, m.memFile},
                           "Select source respectively the target for the parameter transfer.");
    ExpectHelpOnRightClick(*popups, {m.paraSet0, m.paraSet1},
                           "Select parameter set which should be transfered.");

    // Right clicks on the memory and set selectors leave RAM and set 0 selected.
    EXPECT_EQ(g_app.memoryTarget, kMemRam);
    EXPECT_EQ(g_app.parameterSet, 0);
    EXPECT_EQ(GetCtrlValInt(m.memRam), 1);
    EXPECT_EQ(GetCtrlValInt(m.paraSet0), 1);
    EXPECT_TRUE(std::equal(std::begin(before.general), std::end(before.general),
                           std::begin(g_parameterBlock.general)));
}

TEST_F(PanelsFixture, SensorIdentificationReachesItsDisplays) {
    // The identification only spreads on the commit event, then shows on the recorder and both big
    // panels.
    SetCtrlVal(g_ui.conn.sensorId, "LINE 4 / KX-17");
    FireEvent(g_ui.conn.sensorId, EVENT_COMMIT);
    EXPECT_EQ(GetCtrlValText(g_ui.recorder.sensorId), "LINE 4 / KX-17");
    EXPECT_EQ(GetCtrlValText(g_ui.colBig.sensorId), "LINE 4 / KX-17");
    EXPECT_EQ(GetCtrlValText(g_ui.grpBig.sensorId), "LINE 4 / KX-17");
}

TEST_F(PanelsFixture, BlockToControlsRebuildsTheTriggerListBeforeSettingTrigger) {
    // Exteach ON cuts the trigger ring to CONT and SELF, so PARA is not in it.
    Edit(g_ui.param.exteach, kExtOn);  // ring down to CONT, SELF
    g_parameterBlock.general[kPwExteach] = kExtOff;
    g_parameterBlock.general[kPwTrigger] = kTrigPara;
    // The block holds exteach OFF and trigger PARA, so the ring has to be rebuilt from exteach
    // before the trigger is set, or PARA could not be selected.
    ParameterBlockToControls();
    EXPECT_EQ(g_ui.param.trigger->currentText(), "PARA");
    EXPECT_EQ(GetCtrlValInt(g_ui.param.exteach), kExtOff);
}

}  // namespace
