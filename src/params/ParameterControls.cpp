#include "ParameterControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include "AppState.h"
#include "Controls.h"
#include "Events.h"
#include "Help.h"
#include "Panels.h"
#include "ParameterFile.h"
#include "ParameterFileDialogs.h"
#include "ParameterTransfer.h"
#include "Popups.h"
#include "RunState.h"
#include "UnsentWork.h"

GraphActions g_graphActions;

namespace {

constexpr const char* kH1 =
    "Select the intensity of the transmitter LED. \n0 = no intensity,  1000 = full intensity.";
constexpr const char* kH2 =
    "Select the operating mode of the transmitter unit. \n\nSTAT: Transmitter power is "
    "constantly kept at the POWER-SLIDER value. \n\nDYN : Transmitter power is dynamically tuned "
    "in accordance with the amount of radiation that \n      is diffusely reflected from the "
    "target. Sensor should not exceed the dynamic range. \n      The dynamic range can be "
    "selected with DYN WIN LO and DYN WIN HI.";
constexpr const char* kH3 =
    "Select the LED operation mode. \nDC: Light source is permanant on. \nAC: Light source is "
    "modulated. \nPULSE: Light source is pulsed. \nOFF: Light source is off.";
constexpr const char* kH4 =
    "Select a amplification stage of the receicer. \nAMP1 is the lowest amplification. \nAMP8 "
    "is the highest amplification. ";
constexpr const char* kH5 = "Select a window for dynamic \nregaluation when PMOD = DYNAMIC.";
constexpr const char* kH6 =
    "Select the number of scanning values (measured values) \nover which the raw signal is "
    "averaged (meanvalue!).";
constexpr const char* kH7 =
    "Select the number (0...250) of values \nover which the raw signal is integrated.";
constexpr const char* kH8 =
    "Select the number of color vectors which should be \nchecked in the TEACH TABLE beginning "
    "with row 0. \n\nAktive rows in the TEACH TABLE are \nlabelled green, inactive are labelled "
    "red.";
constexpr const char* kH9 =
    "Select how to control the 2 digital outputs. \n\nBINARY: \nIf color group is disabled, the "
    "maximum number of colors to be taught is 3. \nIf a color (row 0-2 in the TEACH TABLE) is "
    "detected, this color is displayed in C-No: \nand is set binary to the digital outputs "
    "(OUT0 and OUT1). \nIf no color is detected, C-No: is 255. The digital outputs (OUT0 and "
    "OUT1) are set to HI. \nIf color group is enabled, the maximum number of colors to be "
    "taught is 64, but only 3 groups are possible. \n\nDIRECT LO: \nIf color group is "
    "disabled, the maximum number of colors to be taught is 2. \nIf a color (row 0 or 1 in the "
    "TEACH TABLE) is detected, the special digital output is set to LO, all others are HI. "
    "\nIf no color is detected, C-No: is 255. The digital outputs (OUT0 and OUT1) are set to "
    "HI. \nIf color group is enabled, the maximum number of colors to be taught is 64, but only "
    "2 groups are possible. \nIf a group is detected, the digital output is set to LO, all "
    "others are HI. \n\nDIRECT HI: \nIf color group is disabled, the maximum number of colors "
    "to be taught is 2. \nIf a color (row 0 or 1 in the TEACH TABLE) is detected, the special "
    "digital output is set to HI, all others are LO. \nIf no color is detected, C-No: is 255. "
    "The digital outputs (OUT0 and OUT1) are set to LO. \nIf color group is enabled, the "
    "maximum number of colors to be taught is 64, but only 2 groups are possible. \nIf a group "
    "is detected, the digital output is set to HI, all others are LO.";
constexpr const char* kH10 =
    "Select an intensity limit. \nColor evaluation is stopped, if the current intensity INT or "
    "M falls below this limit. \nERROR STATE is output. \n\n ATTENTION: If POWER MODE = DYN. "
    "Display INT or M shows the transmitter power. \n The sensor still calculates the real INT "
    "or M and compares it with INTLIM.";
constexpr const char* kH11 =
    "HIT = Current detected signal lies within a taught row in the teach table. \n\nFIRST HIT: "
    "First HIT in the teach table will be output. \n\nBEST HIT: Best HIT (shortest distance to "
    "the taught colors) will be output. \n\nMIN DIST: Shortest distance to the centre of all "
    "taught colors will be output when INT (M) lies within ITO (MTO). \n\nCOL2: Color 0 and 1 "
    "can be output simultaneously. \n\nTHD Red Green: \nOUT0=HI when the red signal is higher "
    "than row0/columnTHD in the teach table, otherwise OUT0=LO \nOUT1=HI when the green signal "
    "is higher than row1/columnTHD in the teach table, otherwise OUT1=LO \nDitto THD Red Blue, "
    "THD Green Blue.";
constexpr const char* kH12 =
    "Select a calculation mode: \nX Y INT - 2D = X/Y pairs and intensity. \ns i   M - 2D = s/i "
    "pairs and M. \nX Y INT - 3D = X/Y/INT pairs. \ns i   M - 3D = s/i/M pairs.";
constexpr const char* kH13 =
    "Select external teach mode. \n\nOFF: No external teach. \n\nON: External teach to all "
    "rows of the teach table (See manual). \nATTENTION! The taught values are stored into the "
    "EEPROM of the sensor. \nIf you are in the GO mode during an external teach, \nyou will get "
    "a TIMEOUT, because of the EEPROM transfer. \n\nSTAT1: External teach to row 0 of the teach "
    "table. \nTransmitter power is the power selected with the power slider. \nThe taught "
    "values are stored into the RAM of the sensor. \n\nDYN1: External teach to row 0 of the "
    "teach table. \nThe transmitter power is adjusted dynamically, when IN0 goes high. \nAfter "
    "the power is adjusted, the sensor works on static with this detected power value. \nThe "
    "taught values are stored into the RAM of the sensor. \nNOTE! DYN1 is not available in "
    "combination with LED MODE=OFF. \n\nNOTE! Colors will be teached up to MAXCOL-No: when "
    "EVALUATION MODE is FIRST HIT. \n\nNOTE! When EVALUATION MODE is THD Red Green, THD Red "
    "Blue, THD Green Blue, \na maximum and a minimum for each channel will be detected while "
    "IN0 is high. \nThe threshold for the selected channels is set to (MAX+MIN)/2. \nThe "
    "taught thresholds will be stored in the EEPROM when EXTEACH=ON. \nThe taught thresholds "
    "will be stored in the RAM when EXTEACH=STAT1 or DYN1.";
constexpr const char* kH14 =
    "Select the trigger mode for the sensor. \n\nCONT: Continuous color detection (no trigger "
    "event required). \n\nSELF: Self Trigger! 'Trigger' is given, when the actual color is "
    "anything else than color 0. \n      Color detection as long as trigger (color is not "
    "color 0). \n      When trigger goes low (redetection of color 0), the most detected color "
    "will be hold at the output. \n\nEXT1: Color detection as long as trigger (IN0) is high. "
    "\n      When trigger goes low, the most detected color will be hold at the output. "
    "\n\nEXT2: Color detection as long as trigger (IN0) is high. \n      When trigger goes low, "
    "the last detected color will be hold at the output. \n\nEXT3: Color detection as long as "
    "trigger (IN0) is high. \n      When trigger goes low, fail condition is output. \n\nTRANS: "
    "Transmitter is active when trigger (IN0) is high. \n\nPARA: Sensor works with ParaSet0 "
    "when trigger (IN0) is low. \n      Sensor works with ParaSet1 when trigger (IN0) is high. "
    "\n\nLED TRIG is green when the sensor is triggered.";
constexpr const char* kH15 = "Select the minimum pulse length when a digital output changes.";
constexpr const char* kH16 = "Activate color groups. \nNot possible when EVALMODE=COL2.";
constexpr const char* kH17 = "Table Hold will be set to this value \nwhen Button RESET is pressed.";
constexpr const char* kH18 =
    "Insert sensor identification. \nThis ID will be displayed in some panels of the software.";

constexpr const char* kHelpSend =
    "All the parameters of the PC-User-Interface are transferred to the sensor or to a "
    "selectable file. \nThe target of the parameter transfer is determined by the select "
    "button (RAM, EEPROM, FILE). \n\nShortcut Key: F9. ";
constexpr const char* kHelpGet =
    "Sensor or file parameters are transferred to the PC-User-Interface. \nThe source of the "
    "parameter transfer is determined by the select button (RAM, EEPROM, FILE). \n\nShortcut "
    "Key: F10. ";
constexpr const char* kHelpSelectMem =
    "Select source respectively the target for the parameter transfer.";
constexpr const char* kHelpSelectParaSet = "Select parameter set which should be transfered.";

std::uint16_t Word(const QWidget* control) {
    return static_cast<std::uint16_t>(GetCtrlValInt(control));
}

std::uint16_t Cell(const QTableWidget* table, int row, int column) {
    return static_cast<std::uint16_t>(GetTableCellValInt(table, row, column));
}

// A ring shows only values it has an item for; any other value leaves it as it was.
void SetWord(QWidget* control, std::uint16_t value) {
    if (auto* ring = qobject_cast<QComboBox*>(control)) {
        if (ring->findData(static_cast<int>(value)) < 0) return;
    }
    SetCtrlVal(control, static_cast<int>(value));
}

// A control whose edit only needs the help popup.
int HelpOnly(int event, const char* text) {
    ShowHelpOnRightClick(event, text);
    return 0;
}

// A mode control: help on a right click, the mode rules on a committed edit.
int ModeControl(int event, const char* text) {
    if (ShowHelpOnRightClick(event, text)) return 0;
    if (event == EVENT_COMMIT) ApplyModeRules();
    return 0;
}

void RunHook(void (*hook)()) {
    if (hook) hook();
}

}  // namespace

void SetPowerControl(std::uint16_t power) {
    // The readout follows the slider only on operator input; a programmatic value sets both.
    SetCtrlVal(g_ui.param.power, static_cast<int>(power));
    SetCtrlVal(g_ui.param.powerValue, static_cast<int>(power));
}

void ControlsToParameterBlock() {
    CaptureControls(g_parameterBlock);
    RefreshUnsentMarker(g_parameterBlock);
}

void CaptureControls(ParameterBlock& b) {
    const ParameterPageUi& p = g_ui.param;
    const GroupHoldPageUi& g = g_ui.groupHold;
    b.general[kPwPower] = Word(p.power);
    b.general[kPwPowerMode] = Word(p.powerMode);
    b.general[kPwAverage] = Word(p.average);
    b.general[kPwEvalMode] = Word(p.evalMode);
    b.general[kPwHoldFail] = Cell(g.holdTable, 0, 0);
    b.general[kPwIntlim] = Word(p.intlim);
    b.general[kPwMaxVecNo] = Word(p.maxVecNo);
    b.general[kPwDigOutmode] = Word(p.digOutmode);
    b.general[kPwTrigger] = Word(p.trigger);
    b.general[kPwExteach] = Word(p.exteach);
    b.general[kPwCalcMode] = Word(p.calcMode);
    b.general[kPwDynWinLo] = Word(p.dynWinLo);
    b.general[kPwDynWinHi] = Word(p.dynWinHi);
    b.general[kPwColorGroup] = Word(g.colorGroup);
    b.general[kPwLedMode] = Word(p.ledMode);
    b.general[kPwGain] = Word(p.gain);
    b.general[kPwIntegral] = Word(p.integral);
    for (int n = 0; n < static_cast<int>(kTeachRows); ++n) {
        b.row(n, kRwGroup) = Cell(g.groupTable, n, 0);
        b.row(n, kRwHold) = Cell(g.holdTable, n + 1, 0);
        for (int c = 0; c < static_cast<int>(kTeachValuesPerRow); ++c) {
            b.row(n, kRwValue0 + c) = Cell(g_ui.teachTable, n, c);
        }
    }
}

void ParameterBlockToControls() {
    const ParameterPageUi& p = g_ui.param;
    const GroupHoldPageUi& g = g_ui.groupHold;
    const ParameterBlock& b = g_parameterBlock;
    SetWord(p.exteach, b.general[kPwExteach]);
    ApplyTriggerListRule(b.general[kPwExteach]);
    SetPowerControl(b.general[kPwPower]);
    SetWord(p.powerMode, b.general[kPwPowerMode]);
    SetWord(p.average, b.general[kPwAverage]);
    SetWord(p.evalMode, b.general[kPwEvalMode]);
    SetTableCellVal(g.holdTable, 0, 0, static_cast<int>(b.general[kPwHoldFail]));
    SetWord(p.intlim, b.general[kPwIntlim]);
    SetWord(p.maxVecNo, b.general[kPwMaxVecNo]);
    SetWord(p.digOutmode, b.general[kPwDigOutmode]);
    SetWord(p.trigger, b.general[kPwTrigger]);
    SetWord(p.exteach, b.general[kPwExteach]);
    SetWord(p.calcMode, b.general[kPwCalcMode]);
    SetWord(p.dynWinLo, b.general[kPwDynWinLo]);
    SetWord(p.dynWinHi, b.general[kPwDynWinHi]);
    SetWord(g.colorGroup, b.general[kPwColorGroup]);
    SetWord(p.ledMode, b.general[kPwLedMode]);
    SetWord(p.gain, b.general[kPwGain]);
    SetWord(p.integral, b.general[kPwIntegral]);
    for (int n = 0; n < static_cast<int>(kTeachRows); ++n) {
        SetTableCellVal(g.groupTable, n, 0, static_cast<int>(b.row(n, kRwGroup)));
        SetTableCellVal(g.holdTable, n + 1, 0, static_cast<int>(b.row(n, kRwHold)));
        for (int c = 0; c < static_cast<int>(kTeachValuesPerRow); ++c) {
            SetTableCellVal(g_ui.teachTable, n, c, static_cast<int>(b.row(n, kRwValue0 + c)));
        }
    }
    RefreshUnsentMarker();
}

int CBF_SlidePower(QWidget*, QWidget*, int event, void*, int, int) {
    return HelpOnly(event, kH1);
}
int CBF_EditPowerValue(QWidget*, QWidget* control, int event, void*, int, int) {
    if (ShowHelpOnRightClick(event, kH1)) return 0;
    if (event != EVENT_COMMIT) return 0;
    QWidget* slider = g_ui.param.power;
    const int value = GetCtrlValInt(control);
    // The readout follows every move of the slider; only a typed value moves the slider.
    if (value == GetCtrlValInt(slider)) return 0;
    SetCtrlVal(slider, value);
    if (FireEvent(slider, EVENT_VAL_CHANGED)) FireEvent(slider, EVENT_COMMIT);
    return 0;
}
int CBF_EditPmode(QWidget*, QWidget*, int event, void*, int, int) {
    return ModeControl(event, kH2);
}
int CBF_EditLedMode(QWidget*, QWidget*, int event, void*, int, int) {
    return ModeControl(event, kH3);
}
int CBF_EditGain(QWidget*, QWidget*, int event, void*, int, int) {
    return HelpOnly(event, kH4);
}
int CBF_EditDynWinLoHi(QWidget*, QWidget*, int event, void*, int, int) {
    return HelpOnly(event, kH5);
}
int CBF_EditAverage(QWidget*, QWidget*, int event, void*, int, int) {
    return HelpOnly(event, kH6);
}
int CBF_EditIntegral(QWidget*, QWidget*, int event, void*, int, int) {
    return HelpOnly(event, kH7);
}
int CBF_EditMaxVecNo(QWidget*, QWidget*, int event, void*, int, int) {
    return ModeControl(event, kH8);
}
int CBF_EditDigOutmode(QWidget*, QWidget*, int event, void*, int, int) {
    return ModeControl(event, kH9);
}
int CBF_EditIntlim(QWidget*, QWidget*, int event, void*, int, int) {
    return HelpOnly(event, kH10);
}
int CBF_EditEvalmode(QWidget*, QWidget*, int event, void*, int, int) {
    return ModeControl(event, kH11);
}

int CBF_EditCalcmode(QWidget*, QWidget*, int event, void*, int, int) {
    if (ShowHelpOnRightClick(event, kH12)) return 0;
    if (event != EVENT_COMMIT) return 0;
    // The block still holds the mode of the last rule run or capture: the one before this edit.
    const std::uint16_t previousMode = g_parameterBlock.general[kPwCalcMode];
    ControlsToParameterBlock();
    if (ConvertTeachValues(g_parameterBlock, previousMode, g_parameterBlock.general[kPwCalcMode])) {
        for (int n = 0; n < static_cast<int>(kTeachRows); ++n) {
            for (int c = 0; c < static_cast<int>(kTeachValuesPerRow); ++c) {
                SetTableCellVal(g_ui.teachTable, n, c,
                                static_cast<int>(g_parameterBlock.row(n, kRwValue0 + c)));
            }
        }
    }
    ApplyModeRules();
    ControlsToParameterBlock();
    RunHook(g_graphActions.plotTaughtRegions);
    return 0;
}

int CBF_EditExteach(QWidget*, QWidget*, int event, void*, int, int) {
    return ModeControl(event, kH13);
}
int CBF_EditTrigger(QWidget*, QWidget*, int event, void*, int, int) {
    return ModeControl(event, kH14);
}
int CBF_EditHold(QWidget*, QWidget*, int event, void*, int, int) {
    return HelpOnly(event, kH15);
}

int CBF_EditGridGroups(QWidget*, QWidget*, int event, void*, int, int) {
    // The table has a right-click menu of its own: no help popup.
    if (event != EVENT_VAL_CHANGED) return 0;
    ApplyModeRules();
    SetActiveTabPage(g_ui.main.tab, kPageGroupHold);
    return 0;
}

int CBF_EditGridHold(QWidget*, QWidget*, int event, void*, int, int) {
    return HelpOnly(event, kH15);
}
int CBF_EditColorGroups(QWidget*, QWidget*, int event, void*, int, int) {
    return ModeControl(event, kH16);
}
int CBF_EditResetHold(QWidget*, QWidget*, int event, void*, int, int) {
    return HelpOnly(event, kH17);
}

int CBF_EditID(QWidget*, QWidget* control, int event, void*, int, int) {
    if (ShowHelpOnRightClick(event, kH18)) return 0;
    if (event != EVENT_COMMIT) return 0;
    const QString id = GetCtrlValText(control);
    SetCtrlVal(g_ui.recorder.sensorId, id);
    SetCtrlVal(g_ui.colBig.sensorId, id);
    SetCtrlVal(g_ui.grpBig.sensorId, id);
    return 0;
}

int CBF_ButtonSend(QWidget*, QWidget*, int event, void*, int, int) {
    if (ShowHelpOnRightClick(event, kHelpSend)) return 0;
    if (event != EVENT_COMMIT) return 0;
    if (g_run.goRunning) {
        g_app.sendPending = 1;  // the GO loop carries it out before its next data frame
        return 0;
    }
    SetButtonsDimmed(0, 1);
    SendParameters();
    SetButtonsDimmed(0, 0);
    return 0;
}

int CBF_ButtonGet(QWidget*, QWidget*, int event, void*, int, int) {
    if (ShowHelpOnRightClick(event, kHelpGet)) return 0;
    if (event != EVENT_COMMIT) return 0;
    if (g_run.goRunning) {
        g_app.getPending = 1;
        return 0;
    }
    SetButtonsDimmed(0, 1);
    GetParameters();
    SetButtonsDimmed(0, 0);
    return 0;
}

int CBF_SelectMem(QWidget*, QWidget* control, int event, void*, int, int) {
    if (ShowHelpOnRightClick(event, kHelpSelectMem)) return 0;
    if (event != EVENT_VAL_CHANGED) return 0;
    const MainUi& m = g_ui.main;
    const QWidget* buttons[] = {m.memRam, m.memEeprom, m.memFile};
    const MemoryTarget targets[] = {kMemRam, kMemEeprom, kMemFile};
    for (int i = 0; i < 3; ++i) {
        if (buttons[i] != control) continue;
        SetCtrlVal(m.memRam, i == 0 ? 1 : 0);
        SetCtrlVal(m.memEeprom, i == 1 ? 1 : 0);
        SetCtrlVal(m.memFile, i == 2 ? 1 : 0);
        g_app.memoryTarget = targets[i];
    }
    return 0;
}

int CBF_SelectParaSet(QWidget*, QWidget* control, int event, void*, int, int) {
    if (ShowHelpOnRightClick(event, kHelpSelectParaSet)) return 0;
    if (event != EVENT_VAL_CHANGED) return 0;
    const MainUi& m = g_ui.main;
    if (control != m.paraSet0 && control != m.paraSet1) return 0;
    const int set = control == m.paraSet1 ? 1 : 0;
    SetCtrlVal(m.paraSet0, set == 0 ? 1 : 0);
    SetCtrlVal(m.paraSet1, set == 1 ? 1 : 0);
    g_app.parameterSet = static_cast<std::int16_t>(set);
    return 0;
}

void BindParameterCallbacks() {
    QWidget* paramPage = g_ui.main.pages[kPageParameters];
    const ParameterPageUi& p = g_ui.param;
    BindControl(paramPage, p.power, CBF_SlidePower);
    BindControl(paramPage, p.powerValue, CBF_EditPowerValue);
    BindControl(paramPage, p.powerMode, CBF_EditPmode);
    BindControl(paramPage, p.ledMode, CBF_EditLedMode);
    BindControl(paramPage, p.gain, CBF_EditGain);
    BindControl(paramPage, p.dynWinLo, CBF_EditDynWinLoHi);
    BindControl(paramPage, p.dynWinHi, CBF_EditDynWinLoHi);
    BindControl(paramPage, p.average, CBF_EditAverage);
    BindControl(paramPage, p.integral, CBF_EditIntegral);
    BindControl(paramPage, p.maxVecNo, CBF_EditMaxVecNo);
    BindControl(paramPage, p.digOutmode, CBF_EditDigOutmode);
    BindControl(paramPage, p.intlim, CBF_EditIntlim);
    BindControl(paramPage, p.evalMode, CBF_EditEvalmode);
    BindControl(paramPage, p.calcMode, CBF_EditCalcmode);
    BindControl(paramPage, p.exteach, CBF_EditExteach);
    BindControl(paramPage, p.trigger, CBF_EditTrigger);

    QWidget* groupPage = g_ui.main.pages[kPageGroupHold];
    const GroupHoldPageUi& g = g_ui.groupHold;
    BindControl(groupPage, g.hold, CBF_EditHold);
    BindControl(groupPage, g.groupTable, CBF_EditGridGroups);
    BindControl(groupPage, g.holdTable, CBF_EditGridHold);
    BindControl(groupPage, g.colorGroup, CBF_EditColorGroups);
    BindControl(groupPage, g.resetHoldValue, CBF_EditResetHold);

    BindControl(g_ui.main.pages[kPageConnection], g_ui.conn.sensorId, CBF_EditID);

    const MainUi& m = g_ui.main;
    BindControl(g_ui.mainp, m.send, CBF_ButtonSend);
    BindControl(g_ui.mainp, m.get, CBF_ButtonGet);
    for (QWidget* button : {m.memRam, m.memEeprom, m.memFile}) {
        BindControl(g_ui.mainp, button, CBF_SelectMem);
    }
    for (QWidget* button : {m.paraSet0, m.paraSet1}) {
        BindControl(g_ui.mainp, button, CBF_SelectParaSet);
    }
    WatchForUnsentWork();
}

void SendParameters() {
    g_app.sendPending = 0;
    if (g_app.memoryTarget == kMemFile) {
        SaveParameterFile();
        return;
    }
    ControlsToParameterBlock();
    if (WriteParameterBlock(g_parameterBlock, g_app.parameterSet,
                            g_app.memoryTarget == kMemEeprom) == 1) {
        RememberSensorBlock(g_parameterBlock);
    }
}

void GetParameters() {
    g_app.getPending = 0;
    if (g_app.memoryTarget == kMemFile) {
        LoadParameterFile();
        return;
    }
    if (ReadParameterBlock(g_parameterBlock, g_app.parameterSet,
                           g_app.memoryTarget == kMemEeprom) != 1) {
        return;  // reported; the controls keep their values
    }
    ShowSensorBlock();
}

void ShowSensorBlock() {
    RememberSensorBlock(g_parameterBlock);
    ParameterBlockToControls();
    ApplyModeRules();
    RunHook(g_graphActions.plotTaughtRegions);
    RunHook(g_graphActions.refreshGraphs);
}
