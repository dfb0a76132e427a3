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
#include "ModeEffect.h"
#include "ModeRules.h"
#include "Panels.h"
#include "ParameterTransfer.h"
#include "ParameterView.h"
#include "Popups.h"

GraphActions g_graphActions;

namespace {

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kYellow = 0xFFFF00;
constexpr std::uint32_t kGrey = 0xE0E0E0;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kLightCyan = 0x80FFFF;
constexpr std::uint32_t kActiveRowLabel = 0x008000;
constexpr std::uint32_t kInactiveRowLabel = 0xFF0000;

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
void ApplyTeachCaptionRule(std::uint16_t eval, std::uint16_t calc) {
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

void SetIfChanged(QWidget* control, std::uint16_t value) {
    if (GetCtrlValInt(control) != value) Force(control, value);
}

// The forced values onto their controls; the TRIGGER ring gets its items before its value.
void DrawForcedValues(const ParameterBlock& block) {
    ParameterPageUi& p = g_ui.param;
    const std::uint16_t* w = block.general;
    SetIfChanged(p.powerMode, w[kPwPowerMode]);
    if (GetCtrlValInt(p.power) != w[kPwPower]) ShowPower(w[kPwPower]);
    SetIfChanged(p.exteach, w[kPwExteach]);
    SetIfChanged(g_ui.groupHold.colorGroup, w[kPwColorGroup]);
    SetIfChanged(p.maxVecNo, w[kPwMaxVecNo]);
    SetIfChanged(p.digOutmode, w[kPwDigOutmode]);
    SetIfChanged(p.intlim, w[kPwIntlim]);
    ApplyTriggerListRule(w[kPwExteach]);
    SetIfChanged(p.trigger, w[kPwTrigger]);
}

void DrawDimming(const ModeEffect& e) {
    ParameterPageUi& p = g_ui.param;
    GroupHoldPageUi& g = g_ui.groupHold;
    Dim(p.powerMode, e.powerModeDimmed);
    Dim(p.power, e.powerDimmed);
    Dim(p.powerValue, e.powerDimmed);
    Dim(p.dynWinLo, e.dynWinDimmed);
    Dim(p.dynWinHi, e.dynWinDimmed);
    Dim(g.colorGroup, e.colorGroupDimmed);
    Dim(g.groupTable, e.groupTableDimmed);
    Dim(g.resetGroup, e.groupTableDimmed);
    Dim(p.maxVecNo, e.maxVecNoDimmed);
    Dim(p.digOutmode, e.digOutmodeDimmed);
    Dim(p.intlim, e.intlimDimmed);
    Dim(p.calcMode, e.calcModeDimmed);
    Dim(p.trigger, e.triggerDimmed);
    Dim(p.exteach, e.exteachDimmed);
    Dim(g_ui.main.paraSet0, e.parameterSetDimmed);
    Dim(g_ui.main.paraSet1, e.parameterSetDimmed);
    if (e.parameterSetDimmed) {
        SetCtrlVal(g_ui.main.paraSet0, 1);
        SetCtrlVal(g_ui.main.paraSet1, 0);
    }
    g_app.parameterSet = static_cast<std::int16_t>(e.parameterSet);
}

void DrawDisplays(const ModeEffect& e) {
    DataPanelUi& d = g_ui.data;
    QTableWidget* teach = g_ui.teachTable;
    teach->setColumnHidden(2, e.hiddenTeachColumn == 2);
    teach->setColumnHidden(3, e.hiddenTeachColumn == 3);
    SetCtrlVisible(d.deltaC, e.hitDisplaysShown);
    SetCtrlVisible(d.col, e.hitDisplaysShown);
    SetCtrlVisible(d.out0, !e.hitDisplaysShown);
    SetCtrlVisible(d.out1, !e.hitDisplaysShown);
    SetCtrlVisible(d.group, e.groupDisplayShown);
    if (e.closeGroupPanel) HidePanel(g_ui.grpbigp);
    if (e.closeColourPanel) HidePanel(g_ui.colbigp);
    SetCtrlVisible(d.ledTrig, e.triggerLedShown);
}

// Group cells reset to 0 and coloured; the messages with their pages; the active-row labels.
void DrawLimits(const ModeEffect& e, std::uint16_t maxVecNo) {
    GroupHoldPageUi& g = g_ui.groupHold;
    if (e.groupCellsMarked) {
        // Recolouring a cell is a change of the table: keep it from reaching the table's own
        // callback, which would run these rules again.
        QSignalBlocker quiet(g.groupTable);
        for (int r = 0; r < static_cast<int>(kTeachRows); ++r) {
            const bool reset = e.groupReset[static_cast<std::size_t>(r)];
            if (reset) SetTableCellVal(g.groupTable, r, 0, 0);
            if (QTableWidgetItem* cell = g.groupTable->item(r, 0))
                cell->setBackground(ColorFromRgb(reset ? kRed : kWhite));
        }
    }
    for (const ModeEffect::Message& message : e.messages) {
        SetActiveTabPage(g_ui.main.tab, message.page == ModeEffect::Page::kParameters
                                            ? kPageParameters
                                            : kPageGroupHold);
        MessagePopup(S("INFO!"), S(message.text.c_str()));
    }
    const int m = maxVecNo;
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
    // The model holds what every control shows, the operator's last edit included: the rules
    // test the words there, whichever control or program path wrote them.
    ParameterBlock block = g_parameterBlock;
    const ParameterBlock& shown = ShownParameters().Block();
    for (std::size_t w :
         {kPwPower, kPwPowerMode, kPwEvalMode, kPwIntlim, kPwMaxVecNo, kPwDigOutmode, kPwTrigger,
          kPwExteach, kPwCalcMode, kPwColorGroup, kPwLedMode}) {
        block.general[w] = shown.general[w];
    }
    for (std::size_t r = 0; r < kTeachRows; ++r)
        block.row(r, kRwGroup) = shown.row(r, kRwGroup);
    const ModeEffect effect = ApplyModeRulesToBlock(block, g_app.parameterSet);
    // The words the rules test reach the block now, with the values they end with; forced
    // POWER, INTLIM and group values reach it with the next capture of the controls.
    for (std::size_t w : {kPwPowerMode, kPwEvalMode, kPwMaxVecNo, kPwDigOutmode, kPwTrigger,
                          kPwExteach, kPwCalcMode, kPwColorGroup, kPwLedMode}) {
        g_parameterBlock.general[w] = block.general[w];
    }
    DrawForcedValues(block);
    DrawDimming(effect);
    DrawDisplays(effect);
    DrawLimits(effect, block.general[kPwMaxVecNo]);
    const std::uint16_t eval = block.general[kPwEvalMode];
    const std::uint16_t calc = block.general[kPwCalcMode];
    ApplyCoordinateCaptionRule(calc);
    ApplyTeachCaptionRule(eval, calc);
    ApplyTeachPanelCaptions();
    if (g_graphActions.showOverlaps) g_graphActions.showOverlaps();
}

namespace {

// The captions of one tolerance on TEACHP1: its value field, and the ring that chooses what
// TEACH writes (the value, the largest distance, or both added).
void ShowToleranceChoice(QWidget* valueField, QComboBox* ring, const QString& distance,
                         const QString& tol) {
    SetCaption(valueField, S("VALUE ") + tol);
    SetCaption(ring, S("TEACH ") + tol + S(" WITH"));
    const QSignalBlocker block(ring);
    ring->setItemText(0, S("VALUE ") + tol);
    ring->setItemText(1, distance);
    ring->setItemText(2, distance + S("+VALUE ") + tol);
}

}  // namespace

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
    ShowToleranceChoice(tp1.valueCto, tp1.ctoWith, distance, tol);
    const QString intDistance = si ? S("d M") : S("d INT");
    const QString intTol = si ? S("MTO") : S("ITO");
    SetCaption(tp1.maxDeltaInt, intDistance);
    SetCtrlVisible(tp1.maxDeltaInt, !threeD);
    SetCtrlVisible(tp1.valueIto, !threeD);
    SetCtrlVisible(tp1.itoWith, !threeD);
    if (!threeD) ShowToleranceChoice(tp1.valueIto, tp1.itoWith, intDistance, intTol);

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
