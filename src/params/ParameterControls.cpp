#include "ParameterControls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <array>

#include "AppState.h"
#include "Binders.h"
#include "Controls.h"
#include "Events.h"
#include "Link.h"
#include "Panels.h"
#include "ParameterFile.h"
#include "ParameterFileDialogs.h"
#include "ParameterTransfer.h"
#include "ParameterView.h"
#include "Popups.h"
#include "RunState.h"
#include "UnsentWork.h"

namespace {

constexpr const char* kHelpPower =
    "Select the intensity of the transmitter LED. \n0 = no intensity,  1000 = full intensity.";

constexpr const char* kHelpSelectMem =
    "Select source respectively the target for the parameter transfer.";
constexpr const char* kHelpSelectParaSet = "Select parameter set which should be transfered.";
constexpr const char* kFollowProperty = "kolvexSelectorFollowed";

void RunHook(void (*hook)()) {
    if (hook) hook();
}

}  // namespace

namespace {

void ChangeCalculationMode() {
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
}

void EditGroups() {
    ApplyModeRules();
    SetActiveTabPage(g_ui.main.tab, kPageGroupHold);
}

void ShowSensorId() {
    const QString id = GetCtrlValText(g_ui.conn.sensorId);
    SetCtrlVal(g_ui.recorder.sensorId, id);
    SetCtrlVal(g_ui.colBig.sensorId, id);
    SetCtrlVal(g_ui.grpBig.sensorId, id);
}

// While GO runs, SEND and GET wait for the loop, which carries them out before its next data
// frame.
void Send() {
    if (g_run.goRunning)
        g_app.sendPending = 1;
    else
        RunWithButtonsDimmed(&SendParameters);
}

void Get() {
    // GET reads the sensor over the controls: the operator may keep changes not yet sent.
    if (g_app.memoryTarget != kMemFile &&
        AskBeforeReadingOverUnsentWork(ReadOverWork::Get) != UnsentWorkChoice::Discard)
        return;
    if (g_run.goRunning)
        g_app.getPending = 1;
    else
        RunWithButtonsDimmed(&GetParameters);
}

// The three memory-target and the two parameter-set selectors each act as one radio group.
void SelectMemoryTarget(MemoryTarget target) {
    const MainUi& m = g_ui.main;
    SetCtrlVal(m.memRam, target == kMemRam ? 1 : 0);
    SetCtrlVal(m.memEeprom, target == kMemEeprom ? 1 : 0);
    SetCtrlVal(m.memFile, target == kMemFile ? 1 : 0);
    g_app.memoryTarget = target;
}

void SelectParameterSet(int set) {
    SetCtrlVal(g_ui.main.paraSet0, set == 0 ? 1 : 0);
    SetCtrlVal(g_ui.main.paraSet1, set == 1 ? 1 : 0);
    g_app.parameterSet = static_cast<std::int16_t>(set);
}

}  // namespace

void BindParameterCallbacks() {
    ShownParameters();  // the model hears every control before the callbacks below
    const ParameterPageUi& p = g_ui.param;
    BindPage(
        g_ui.main.pages[kPageParameters],
        {
            // A typed power goes to the model, and the slider follows it as a move by hand.
            HelpRow({p.power, p.powerValue}, kHelpPower),
            CommandRow(
                p.powerMode,
                "Select the operating mode of the transmitter unit. \n\nSTAT: Transmitter power is "
                "constantly kept at the POWER-SLIDER value. \n\nDYN : Transmitter power is "
                "dynamically tuned in accordance with the amount of radiation that \n      is "
                "diffusely reflected from the target. Sensor should not exceed the dynamic range. "
                "\n      The dynamic range can be selected with DYN WIN LO and DYN WIN HI.",
                &ApplyModeRules),
            CommandRow(
                p.ledMode,
                "Select the LED operation mode. \nDC: Light source is permanant on. \nAC: Light "
                "source is modulated. \nPULSE: Light source is pulsed. \nOFF: Light source is off.",
                &ApplyModeRules),
            HelpRow(p.gain,
                    "Select a amplification stage of the receicer. \nAMP1 is the lowest "
                    "amplification. \nAMP8 is the highest amplification. "),
            HelpRow({p.dynWinLo, p.dynWinHi},
                    "Select a window for dynamic \nregaluation when PMOD = DYNAMIC."),
            HelpRow(p.average,
                    "Select the number of scanning values (measured values) \nover which the raw "
                    "signal is averaged (meanvalue!)."),
            HelpRow(
                p.integral,
                "Select the number (0...250) of values \nover which the raw signal is integrated."),
            CommandRow(p.maxVecNo,
                       "Select the number of color vectors which should be \nchecked in the TEACH "
                       "TABLE beginning with row 0. \n\nAktive rows in the TEACH TABLE are "
                       "\nlabelled green, inactive are labelled red.",
                       &ApplyModeRules),
            CommandRow(
                p.digOutmode,
                "Select how to control the 2 digital outputs. \n\nBINARY: \nIf color group is "
                "disabled, the maximum number of colors to be taught is 3. \nIf a color (row 0-2 "
                "in the TEACH TABLE) is detected, this color is displayed in C-No: \nand is set "
                "binary to the digital outputs (OUT0 and OUT1). \nIf no color is detected, C-No: "
                "is 255. The digital outputs (OUT0 and OUT1) are set to HI. \nIf color group is "
                "enabled, the maximum number of colors to be taught is 64, but only 3 groups are "
                "possible. \n\nDIRECT LO: \nIf color group is disabled, the maximum number of "
                "colors to be taught is 2. \nIf a color (row 0 or 1 in the TEACH TABLE) is "
                "detected, the special digital output is set to LO, all others are HI. \nIf no "
                "color is detected, C-No: is 255. The digital outputs (OUT0 and OUT1) are set to "
                "HI. \nIf color group is enabled, the maximum number of colors to be taught is 64, "
                "but only 2 groups are possible. \nIf a group is detected, the digital output is "
                "set to LO, all others are HI. \n\nDIRECT HI: \nIf color group is disabled, the "
                "maximum number of colors to be taught is 2. \nIf a color (row 0 or 1 in the TEACH "
                "TABLE) is detected, the special digital output is set to HI, all others are LO. "
                "\nIf no color is detected, C-No: is 255. The digital outputs (OUT0 and OUT1) are "
                "set to LO. \nIf color group is enabled, the maximum number of colors to be taught "
                "is 64, but only 2 groups are possible. \nIf a group is detected, the digital "
                "output is set to HI, all others are LO.",
                &ApplyModeRules),
            HelpRow(
                p.intlim,
                "Select an intensity limit. \nColor evaluation is stopped, if the current "
                "intensity INT or M falls below this limit. \nERROR STATE is output. \n\n "
                "ATTENTION: If POWER MODE = DYN. Display INT or M shows the transmitter power. \n "
                "The sensor still calculates the real INT or M and compares it with INTLIM."),
            CommandRow(p.evalMode,
                       "HIT = Current detected signal lies within a taught row in the teach table. "
                       "\n\nFIRST HIT: First HIT in the teach table will be output. \n\nBEST HIT: "
                       "Best HIT (shortest distance to the taught colors) will be output. \n\nMIN "
                       "DIST: Shortest distance to the centre of all taught colors will be output "
                       "when INT (M) lies within ITO (MTO). \n\nCOL2: Color 0 and 1 can be output "
                       "simultaneously. \n\nTHD Red Green: \nOUT0=HI when the red signal is higher "
                       "than row0/columnTHD in the teach table, otherwise OUT0=LO \nOUT1=HI when "
                       "the green signal is higher than row1/columnTHD in the teach table, "
                       "otherwise OUT1=LO \nDitto THD Red Blue, THD Green Blue.",
                       &ApplyModeRules),
            CommandRow(p.calcMode,
                       "Select a calculation mode: \nX Y INT - 2D = X/Y pairs and intensity. \ns i "
                       "  M - 2D = s/i pairs and M. \nX Y INT - 3D = X/Y/INT pairs. \ns i   M - 3D "
                       "= s/i/M pairs.",
                       &ChangeCalculationMode),
            CommandRow(
                p.exteach,
                "Select external teach mode. \n\nOFF: No external teach. \n\nON: External teach to "
                "all rows of the teach table (See manual). \nATTENTION! The taught values are "
                "stored into the EEPROM of the sensor. \nIf you are in the GO mode during an "
                "external teach, \nyou will get a TIMEOUT, because of the EEPROM transfer. "
                "\n\nSTAT1: External teach to row 0 of the teach table. \nTransmitter power is the "
                "power selected with the power slider. \nThe taught values are stored into the RAM "
                "of the sensor. \n\nDYN1: External teach to row 0 of the teach table. \nThe "
                "transmitter power is adjusted dynamically, when IN0 goes high. \nAfter the power "
                "is adjusted, the sensor works on static with this detected power value. \nThe "
                "taught values are stored into the RAM of the sensor. \nNOTE! DYN1 is not "
                "available in combination with LED MODE=OFF. \n\nNOTE! Colors will be teached up "
                "to MAXCOL-No: when EVALUATION MODE is FIRST HIT. \n\nNOTE! When EVALUATION MODE "
                "is THD Red Green, THD Red Blue, THD Green Blue, \na maximum and a minimum for "
                "each channel will be detected while IN0 is high. \nThe threshold for the selected "
                "channels is set to (MAX+MIN)/2. \nThe taught thresholds will be stored in the "
                "EEPROM when EXTEACH=ON. \nThe taught thresholds will be stored in the RAM when "
                "EXTEACH=STAT1 or DYN1.",
                &ApplyModeRules),
            CommandRow(
                p.trigger,
                "Select the trigger mode for the sensor. \n\nCONT: Continuous color detection (no "
                "trigger event required). \n\nSELF: Self Trigger! 'Trigger' is given, when the "
                "actual color is anything else than color 0. \n      Color detection as long as "
                "trigger (color is not color 0). \n      When trigger goes low (redetection of "
                "color 0), the most detected color will be hold at the output. \n\nEXT1: Color "
                "detection as long as trigger (IN0) is high. \n      When trigger goes low, the "
                "most detected color will be hold at the output. \n\nEXT2: Color detection as long "
                "as trigger (IN0) is high. \n      When trigger goes low, the last detected color "
                "will be hold at the output. \n\nEXT3: Color detection as long as trigger (IN0) is "
                "high. \n      When trigger goes low, fail condition is output. \n\nTRANS: "
                "Transmitter is active when trigger (IN0) is high. \n\nPARA: Sensor works with "
                "ParaSet0 when trigger (IN0) is low. \n      Sensor works with ParaSet1 when "
                "trigger (IN0) is high. \n\nLED TRIG is green when the sensor is triggered.",
                &ApplyModeRules),
        });

    const GroupHoldPageUi& g = g_ui.groupHold;
    BindPage(
        g_ui.main.pages[kPageGroupHold],
        {
            CommandRow(g.colorGroup, "Activate color groups. \nNot possible when EVALMODE=COL2.",
                       &ApplyModeRules),
            // The table has a right-click menu of its own: no help popup.
            CommandRow(g.groupTable, nullptr, &EditGroups, EVENT_VAL_CHANGED),
            HelpRow(g.resetHoldValue,
                    "Table Hold will be set to this value \nwhen Button RESET is pressed."),
            HelpRow({g.hold, g.holdTable},
                    "Select the minimum pulse length when a digital output changes."),
        });

    BindPage(g_ui.main.pages[kPageConnection],
             {
                 CommandRow(g_ui.conn.sensorId,
                            "Insert sensor identification. \nThis ID will be displayed in some "
                            "panels of the software.",
                            &ShowSensorId),
             });

    const MainUi& m = g_ui.main;
    BindPage(
        g_ui.mainp,
        {
            CommandRow(
                m.send,
                "All the parameters of the PC-User-Interface are transferred to the sensor or to a "
                "selectable file. \nThe target of the parameter transfer is determined by the "
                "select button (RAM, EEPROM, FILE). \n\nShortcut Key: F9. ",
                &Send),
            CommandRow(m.get,
                       "Sensor or file parameters are transferred to the PC-User-Interface. \nThe "
                       "source of the parameter transfer is determined by the select button (RAM, "
                       "EEPROM, FILE). \n\nShortcut Key: F10. ",
                       &Get),
            CommandRow(
                m.memRam, kHelpSelectMem, [] { SelectMemoryTarget(kMemRam); }, EVENT_VAL_CHANGED),
            CommandRow(
                m.memEeprom, kHelpSelectMem, [] { SelectMemoryTarget(kMemEeprom); },
                EVENT_VAL_CHANGED),
            CommandRow(
                m.memFile, kHelpSelectMem, [] { SelectMemoryTarget(kMemFile); }, EVENT_VAL_CHANGED),
            CommandRow(
                m.paraSet0, kHelpSelectParaSet, [] { SelectParameterSet(0); }, EVENT_VAL_CHANGED),
            CommandRow(
                m.paraSet1, kHelpSelectParaSet, [] { SelectParameterSet(1); }, EVENT_VAL_CHANGED),
        });
    // A selector checked by any other path than a click (an accessibility action, a key, a
    // script) chooses the same as a click: the memory target and the parameter set always
    // follow the checked button.
    const std::pair<QPushButton*, MemoryTarget> targets[] = {
        {m.memRam, kMemRam}, {m.memEeprom, kMemEeprom}, {m.memFile, kMemFile}};
    for (const auto& [button, target] : targets) {
        if (!button || button->property(kFollowProperty).toBool()) continue;
        button->setProperty(kFollowProperty, true);
        QObject::connect(button, &QAbstractButton::toggled, button, [target = target](bool on) {
            if (on) g_app.memoryTarget = target;
        });
    }
    const std::pair<QPushButton*, int> sets[] = {{m.paraSet0, 0}, {m.paraSet1, 1}};
    for (const auto& [button, set] : sets) {
        if (!button || button->property(kFollowProperty).toBool()) continue;
        button->setProperty(kFollowProperty, true);
        QObject::connect(button, &QAbstractButton::toggled, button, [set = set](bool on) {
            if (on) g_app.parameterSet = static_cast<std::int16_t>(set);
        });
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
    if (WriteParameterBlock(*g_app.link, g_parameterBlock, g_app.parameterSet,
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
    if (ReadParameterBlock(*g_app.link, g_parameterBlock, g_app.parameterSet,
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
