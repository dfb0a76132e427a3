// The rules that tie controls, forced values, limits and captions to the selected modes.

#include <qcustomplot.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include "AppState.h"
#include "Controls.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "ParameterTransfer.h"
#include "Popups.h"
#include "UnsentWork.h"

namespace {

constexpr const char* kMsgMaxColTooHigh =
    "ATTENTION! \n\nMAXCOL-No. is too high. \n\nIf color group is disabled and OUMODE=DIRECT LO "
    "or \nDIRECT HI, the maximum number is 2. \nIf OUTMODE=BINARY, the maximum number is 3. "
    "\n\nIf color group is enabled, the maximum number is 64. \n\nMAXCOL-No. will be set to "
    "maximum value.";
constexpr const char* kMsgGroupTooHigh =
    "ATTENTION! \nIf OUTMODE=DIRECT HI or DIRECT LO: \n2 groups are possible! GROUP 0 and 1. "
    "\nIf OUTMODE=BINARY: \n3 groups are possible. GROUP 0,1,2. \n\n Cell will be set to 0.";

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kYellow = 0xFFFF00;
constexpr std::uint32_t kGrey = 0xE0E0E0;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kLightCyan = 0x80FFFF;
constexpr std::uint32_t kActiveRowLabel = 0x008000;
constexpr std::uint32_t kInactiveRowLabel = 0xFF0000;

// Reads a control into its word of the block, as every rule does for the words it tests.
std::uint16_t Capture(QWidget* control, std::size_t word) {
    const auto value = static_cast<std::uint16_t>(GetCtrlValInt(control));
    g_parameterBlock.general[word] = value;
    return value;
}

void Force(QWidget* control, int value) {
    SetCtrlVal(control, value);
}
void Dim(QWidget* control, bool dimmed) {
    SetCtrlDimmed(control, dimmed);
}

QString S(const char* text) {
    return QString::fromLatin1(text);
}

void SetColumnCaption(QTableWidget* table, int column, const QString& text) {
    QTableWidgetItem* item = table->horizontalHeaderItem(column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setHorizontalHeaderItem(column, item);
    }
    item->setText(text);
}

void SetRowLabelColor(QTableWidget* table, int row, std::uint32_t rgb) {
    QTableWidgetItem* item = table->verticalHeaderItem(row);
    if (!item) {
        item = new QTableWidgetItem(QString::number(row));
        table->setVerticalHeaderItem(row, item);
    }
    item->setForeground(ColorFromRgb(rgb));
}

void HidePanel(QWidget* panel) {
    if (panel) panel->hide();
}

// Rule 1: which of POWER MODE, the slider and the DYNWIN pair the operator can set.
void ApplyPowerRule() {
    ParameterPageUi& p = g_ui.param;
    const std::uint16_t led = Capture(p.ledMode, kPwLedMode);
    const std::uint16_t ext = Capture(p.exteach, kPwExteach);
    Capture(p.powerMode, kPwPowerMode);
    if (led == kLedOff) {
        for (QWidget* w : {static_cast<QWidget*>(p.powerMode), static_cast<QWidget*>(p.power),
                           static_cast<QWidget*>(p.powerValue), static_cast<QWidget*>(p.dynWinLo),
                           static_cast<QWidget*>(p.dynWinHi)}) {
            Dim(w, true);
        }
        Force(p.powerMode, kPowerStat);
        SetPowerControl(0);
        if (ext == kExtDyn1) Force(p.exteach, kExtOff);
        return;
    }
    if (ext == kExtStat1 || ext == kExtDyn1) {
        Dim(p.powerMode, true);
        Force(p.powerMode, kPowerStat);
        const bool sliderDimmed = ext == kExtDyn1;
        Dim(p.power, sliderDimmed);
        Dim(p.powerValue, sliderDimmed);
    } else {
        Dim(p.powerMode, false);
        Dim(p.power, false);
        Dim(p.powerValue, false);
    }
    const std::uint16_t powerMode = Capture(p.powerMode, kPwPowerMode);
    if (ext == kExtDyn1) {
        Dim(p.dynWinLo, false);
        Dim(p.dynWinHi, false);
        return;
    }
    const bool dyn = powerMode == kPowerDyn;
    Dim(p.power, dyn);
    Dim(p.powerValue, dyn);
    Dim(p.dynWinLo, !dyn);
    Dim(p.dynWinHi, !dyn);
}

// End of rule 2: the coordinate captions and colours follow X/Y/INT or s/i/M.
void ApplyCoordinateCaptionRule(std::uint16_t calcMode) {
    const bool si = IsSiMode(calcMode);
    const QString names[3] = {si ? S("s") : S("X"), si ? S("i") : S("Y"), si ? S("M") : S("INT")};
    DataPanelUi& d = g_ui.data;
    QWidget* dataDisplays[3] = {d.x, d.y, d.intensity};
    GraphPanelUi& gp = g_ui.graph;
    QWidget* graphDisplays[3] = {gp.x, gp.y, gp.intensity};
    for (int i = 0; i < 3; ++i) {
        SetCaption(dataDisplays[i], names[i]);
        SetCaption(graphDisplays[i], names[i]);
        QSignalBlocker block(gp.signal);
        gp.signal->setItemText(kSignalX + i, names[i]);
    }
    SetBackgroundColor(d.x, kRed);
    SetBackgroundColor(d.y, si ? kYellow : kGreen);
    SetFrameColor(d.x, si ? kGreen : kGrey);
    SetFrameColor(d.y, si ? kLightCyan : kGrey);
}

void ApplyLimitRule();

// Rule 2: what the evaluation mode allows and forces.
void ApplyEvaluationRule() {
    ParameterPageUi& p = g_ui.param;
    GroupHoldPageUi& g = g_ui.groupHold;
    DataPanelUi& d = g_ui.data;
    const std::uint16_t eval = Capture(p.evalMode, kPwEvalMode);
    const std::uint16_t calc = Capture(p.calcMode, kPwCalcMode);

    QTableWidget* teach = g_ui.teachTable;
    teach->setColumnHidden(2, false);
    teach->setColumnHidden(3, false);
    if (eval == kEvalMinDist) teach->setColumnHidden(IsThreeDimensional(calc) ? 3 : 2, true);

    const bool hitModes = eval <= kEvalMinDist;
    const bool thd = IsThresholdMode(eval);
    SetCtrlVisible(d.deltaC, hitModes);
    SetCtrlVisible(d.col, hitModes);
    SetCtrlVisible(d.out0, !hitModes);
    SetCtrlVisible(d.out1, !hitModes);
    if (!hitModes) {
        Force(g.colorGroup, 0);
        SetCtrlVisible(d.group, false);
        HidePanel(g_ui.grpbigp);
        Force(p.maxVecNo, 2);
        Force(p.digOutmode, kOutBinary);
    }
    if (thd) {
        HidePanel(g_ui.colbigp);
        Force(p.intlim, 0);
        Force(p.trigger, kTrigCont);
    }
    Dim(g.colorGroup, !hitModes);
    Dim(g.groupTable, !hitModes);
    Dim(g.resetGroup, !hitModes);
    Dim(p.maxVecNo, !hitModes);
    Dim(p.digOutmode, !hitModes);
    Dim(p.intlim, thd);
    Dim(p.calcMode, thd);
    Dim(p.trigger, thd);
    if (!hitModes) ApplyLimitRule();
    ApplyCoordinateCaptionRule(calc);
}

// End of rule 3: which DATAP pages and coordinate displays the modes have a use for.
void ApplyDataPageRule(std::uint16_t eval, std::uint16_t calc) {
    DataPanelUi& d = g_ui.data;
    const bool thd = IsThresholdMode(eval);
    const bool threeD = IsThreeDimensional(calc);
    // Read before hiding: a tab widget moves off a page that becomes hidden.
    const int active = GetActiveTabPage(d.tab);
    d.tab->setTabVisible(kDataPageInt, !thd);
    d.tab->setTabVisible(kDataPage2d, !thd && !threeD);
    d.tab->setTabVisible(kDataPage3d, !thd && threeD);
    for (QWidget* w : {static_cast<QWidget*>(d.x), static_cast<QWidget*>(d.y),
                       static_cast<QWidget*>(d.intensity)}) {
        SetCtrlVisible(w, !thd);
    }
    if (thd) return;
    if (active == kDataPage2d || active == kDataPage3d) {
        SetActiveTabPage(d.tab, threeD ? kDataPage3d : kDataPage2d);
    }
}

// Rule 3: teach-table column captions, 3D graph captions and the INT page's scales.
void ApplyTeachCaptionRule() {
    const std::uint16_t eval = Capture(g_ui.param.evalMode, kPwEvalMode);
    const std::uint16_t calc = Capture(g_ui.param.calcMode, kPwCalcMode);
    static const char* const kCaptions[4][5] = {
        {"X", "Y", "CTO", "INT", "ITO"},
        {"s", "i", "siTO", "M", "MTO"},
        {"X", "Y", "INT", "TOL", ""},
        {"s", "i", "M", "TOL", ""},
    };
    static const char* const kThd[5] = {"THD", "", "", "", ""};
    const char* const* captions = IsThresholdMode(eval) ? kThd : kCaptions[calc & 3];
    for (int c = 0; c < 5; ++c)
        SetColumnCaption(g_ui.teachTable, c, S(captions[c]));
    if (!IsThresholdMode(eval) && IsThreeDimensional(calc)) {
        const bool si = IsSiMode(calc);
        SetCaption(g_ui.data.graph3dXy, si ? S("s/i") : S("X/Y"));
        SetCaption(g_ui.data.graph3dXi, si ? S("s/M") : S("X/INT"));
        SetCaption(g_ui.data.graph3dYi, si ? S("i/M") : S("Y/INT"));
    }

    if (g_graphActions.applyCoordinateChartRanges)
        g_graphActions.applyCoordinateChartRanges(IsSiMode(calc));
    ApplyDataPageRule(eval, calc);
}

}  // namespace

// Rule 4: the TRIGGER ring offers EXT1..PARA only while EXTERN TEACH is OFF.
void ApplyTriggerListRule(std::uint16_t externTeach) {
    QComboBox* ring = g_ui.param.trigger;
    QSignalBlocker block(ring);
    if (externTeach == kExtOff) {
        if (ring->count() > 2) return;
        static const char* const kItems[] = {"EXT1", "EXT2", "EXT3", "TRANS", "PARA"};
        for (int i = 0; i < 5; ++i)
            ring->insertItem(2 + i, S(kItems[i]), 2 + i);
        return;
    }
    if (GetCtrlValInt(ring) >= kTrigExt1) SetCtrlVal(ring, static_cast<int>(kTrigCont));
    while (ring->count() > 2)
        ring->removeItem(ring->count() - 1);
}

namespace {

// Rule 5: the trigger decides EXTERN TEACH, the parameter-set buttons and the trigger LED.
void ApplyTriggerRule() {
    ParameterPageUi& p = g_ui.param;
    MainUi& m = g_ui.main;
    const std::uint16_t trigger = Capture(p.trigger, kPwTrigger);
    if (trigger == kTrigCont || trigger == kTrigSelf) {
        Dim(p.exteach, false);
    } else {
        Force(p.exteach, kExtOff);
        Dim(p.exteach, true);
    }
    if (trigger == kTrigPara) {
        Dim(m.paraSet0, false);
        Dim(m.paraSet1, false);
    } else {
        Dim(m.paraSet0, true);
        Dim(m.paraSet1, true);
        SetCtrlVal(m.paraSet0, 1);
        SetCtrlVal(m.paraSet1, 0);
        g_app.parameterSet = 0;
    }
    const std::uint16_t ext = Capture(p.exteach, kPwExteach);
    SetCtrlVisible(g_ui.data.ledTrig, ext != kExtOff || trigger != kTrigCont);
}

// Rule 6: the group display exists only with colour groups on.
void ApplyColorGroupDisplayRule() {
    const std::uint16_t groups = Capture(g_ui.groupHold.colorGroup, kPwColorGroup);
    SetCtrlVisible(g_ui.data.group, groups != 0);
    if (groups == 0) HidePanel(g_ui.grpbigp);
}

// Rule 7: MAXCOL and group limits of the output mode, and the active-row label colours.
void ApplyLimitRule() {
    ParameterPageUi& p = g_ui.param;
    GroupHoldPageUi& g = g_ui.groupHold;
    const std::uint16_t groups = Capture(g.colorGroup, kPwColorGroup);
    const std::uint16_t outmode = Capture(p.digOutmode, kPwDigOutmode);
    const bool binary = outmode == kOutBinary;
    if (groups == 0) {
        const int limit = binary ? 3 : 2;
        if (Capture(p.maxVecNo, kPwMaxVecNo) > limit) {
            SetActiveTabPage(g_ui.main.tab, kPageParameters);
            MessagePopup(S("INFO!"), S(kMsgMaxColTooHigh));
            Force(p.maxVecNo, limit);
        }
    } else {
        const int limit = binary ? 2 : 1;
        bool reset = false;
        // Recolouring a cell is a change of the table: keep it from reaching the table's own
        // callback, which would run these rules again.
        QSignalBlocker quiet(g.groupTable);
        for (int r = 0; r < static_cast<int>(kTeachRows); ++r) {
            QTableWidgetItem* cell = g.groupTable->item(r, 0);
            const bool tooHigh = GetTableCellValInt(g.groupTable, r, 0) > limit;
            if (tooHigh) {
                SetTableCellVal(g.groupTable, r, 0, 0);
                cell = g.groupTable->item(r, 0);
                reset = true;
            }
            if (cell) cell->setBackground(ColorFromRgb(tooHigh ? kRed : kWhite));
        }
        if (reset) {
            SetActiveTabPage(g_ui.main.tab, kPageGroupHold);
            MessagePopup(S("INFO!"), S(kMsgGroupTooHigh));
        }
    }
    const int m = Capture(p.maxVecNo, kPwMaxVecNo);
    for (QTableWidget* table : {g_ui.teachTable, g_ui.attr.table, g.groupTable}) {
        for (int r = 0; r < static_cast<int>(kTeachRows); ++r) {
            SetRowLabelColor(table, r, r < m ? kActiveRowLabel : kInactiveRowLabel);
        }
    }
    // HOLD table row 1 is HOLD FAIL; with no active row it keeps its colour.
    for (int r = 0; r <= static_cast<int>(kTeachRows); ++r) {
        if (r <= m) {
            if (m > 0) SetRowLabelColor(g.holdTable, r, kActiveRowLabel);
        } else {
            SetRowLabelColor(g.holdTable, r, kInactiveRowLabel);
        }
    }
}

}  // namespace

void ApplyModeRules() {
    ApplyPowerRule();
    ApplyEvaluationRule();
    ApplyTeachCaptionRule();
    ApplyTriggerListRule(Capture(g_ui.param.exteach, kPwExteach));
    ApplyTriggerRule();
    ApplyColorGroupDisplayRule();
    ApplyLimitRule();
    ApplyTeachPanelCaptions();
    RefreshUnsentMarker();  // forced values are changes too
}

void ApplyTeachPanelCaptions() {
    const auto eval = static_cast<std::uint16_t>(GetCtrlValInt(g_ui.param.evalMode));
    const std::uint16_t calc = g_parameterBlock.general[kPwCalcMode] & 3;
    TeachPageUi& t = g_ui.teach;
    if (IsThresholdMode(eval)) {
        Dim(t.teachMeanVal, true);
        Dim(t.teachRecVal, true);
        SetCtrlVisible(t.rowNo, false);
        SetCtrlVisible(t.autoInc, false);
        return;
    }
    Dim(t.teachMeanVal, false);
    Dim(t.teachRecVal, false);
    SetCtrlVisible(t.rowNo, true);
    SetCtrlVisible(t.autoInc, true);

    TeachPanel1Ui& tp1 = g_ui.tp1;
    const bool minDist = eval == kEvalMinDist;
    Dim(tp1.ctoWith, minDist);
    Dim(tp1.valueCto, minDist);

    const bool si = IsSiMode(calc);
    const bool threeD = IsThreeDimensional(calc);
    const QString c1 = si ? S("s") : S("X");
    const QString c2 = si ? S("i") : S("Y");
    const QString ci = si ? S("M") : S("INT");
    for (QTableWidget* grid : {tp1.values, tp1.mean}) {
        SetColumnCaption(grid, 3, c1);
        SetColumnCaption(grid, 4, c2);
        SetColumnCaption(grid, 5, ci);
    }
    static const char* const kColorDistance[4] = {"d (X/Y)", "d (s/i)", "d (X/Y/INT)",
                                                  "d (s/i/INT)"};
    static const char* const kColorTol[4] = {"CTO", "siTO", "TOL", "TOL"};
    const QString distance = S(kColorDistance[calc]);
    const QString tol = S(kColorTol[calc]);
    SetCaption(tp1.maxDeltaXy, distance);
    SetCaption(tp1.valueCto, S("VALUE ") + tol);
    SetCaption(tp1.ctoWith, S("TEACH ") + tol + S(" WITH"));
    {
        QSignalBlocker block(tp1.ctoWith);
        tp1.ctoWith->setItemText(0, S("VALUE ") + tol);
        tp1.ctoWith->setItemText(1, distance);
        tp1.ctoWith->setItemText(2, distance + S("+VALUE ") + tol);
    }
    const QString intDistance = si ? S("d M") : S("d INT");
    const QString intTol = si ? S("MTO") : S("ITO");
    SetCaption(tp1.maxDeltaInt, intDistance);
    SetCtrlVisible(tp1.maxDeltaInt, !threeD);
    SetCtrlVisible(tp1.valueIto, !threeD);
    SetCtrlVisible(tp1.itoWith, !threeD);
    if (!threeD) {
        SetCaption(tp1.valueIto, S("VALUE ") + intTol);
        SetCaption(tp1.itoWith, S("TEACH ") + intTol + S(" WITH"));
        QSignalBlocker block(tp1.itoWith);
        tp1.itoWith->setItemText(0, S("VALUE ") + intTol);
        tp1.itoWith->setItemText(1, intDistance);
        tp1.itoWith->setItemText(2, intDistance + S("+VALUE ") + intTol);
    }

    TeachPanel2Ui& tp2 = g_ui.tp2;
    SetCaption(tp2.c1, c1);
    SetCaption(tp2.c2, c2);
    SetCaption(tp2.ci, ci);
    SetBackgroundColor(tp2.c1, kRed);
    SetBackgroundColor(tp2.c2, si ? kYellow : kGreen);
    SetFrameColor(tp2.c1, si ? kGreen : kGrey);
    SetFrameColor(tp2.c2, si ? kLightCyan : kGrey);
    SetCaption(tp2.graphXy, c1 + S("/") + c2);
    SetCaption(tp2.graphXInt, c1 + S("/") + ci);
    SetCaption(tp2.graphYInt, c2 + S("/") + ci);
}

bool ConvertTeachValues(ParameterBlock& block, std::uint16_t previousMode, std::uint16_t newMode) {
    const bool from3d = IsThreeDimensional(previousMode);
    const bool to3d = IsThreeDimensional(newMode);
    if (from3d == to3d) return false;
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        const std::uint16_t old3 = block.row(r, 2);
        const std::uint16_t old4 = block.row(r, 3);
        block.row(r, 2) = old4;
        block.row(r, 3) = old3;
        // 2D -> 3D: the colour tolerance becomes TOL and the intensity tolerance is dropped;
        // 3D -> 2D: TOL serves as both tolerances.
        block.row(r, 4) = to3d ? 1 : old4;
    }
    return true;
}
