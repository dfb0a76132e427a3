// The white calibration page, the offset page, the access panel that unlocks the offset page,
// and the hardware initial file: controls to records and back around the calibration
// exchanges.

#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "AppState.h"
#include "Binders.h"
#include "Calib.h"
#include "CalibFile.h"
#include "CalibMath.h"
#include "CalibWire.h"
#include "Connection.h"
#include "Controls.h"
#include "Events.h"
#include "Link.h"
#include "Live.h"
#include "PanelControls.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "ParameterTransfer.h"
#include "PasswordField.h"
#include "Popups.h"
#include "RunState.h"
#include "UnsentWork.h"

namespace {

constexpr const char* kAccessPassword = "varkun";
constexpr std::uint32_t kBlinkRed = 0xFF0000;

const QString kAttention = QStringLiteral("ATTENTION!");

constexpr const char* kAskWhiteTarget =
    "Make sure, that the sensor shines on a WHITE target! \nSelect a proper POWER value that "
    "the RAW DATAS are within the dynamic range.  \nRepeat as long as the intensity for the RAW "
    "DATAS is NOT OK.";
constexpr const char* kAskRightParameters =
    "Are you sure, that you have selected the right calibration parameters? ";
constexpr const char* kMsgInsertRightValues =
    "Please insert the right values and press \n CALCULATE CALIBRATION FACTORS again.";
constexpr const char* kMsgSpreadTooHigh =
    "The maximum delta of the raw data values RED,GREEN and BLUE is to high. \nCalibration is "
    "not possible. \nVerify, that the sensor shines on a WHITE target! \nIncrease MAXIMUM DELTA "
    "OF RAW DATAS! ";
constexpr const char* kMsgFactorOutOfRange =
    "One of the calibration factor is out of range. \nCalibration is not possible. \nVerify, "
    "that the senor shines on a WHITE target! \nChoose a proper POWER value. ";
constexpr const char* kMsgNoFrames =
    "No measurement could be taken. \nCalibration is not possible. \nCheck the connection to "
    "the sensor.";
constexpr const char* kMsgPassed =
    "Calibration successful! \nCalibration factors were sent to the EEPROM of the sensor. \nGO "
    "mode will be activated. ";
constexpr const char* kMsgConfirmWithSend = "Confirm calibration factors with SEND CF.";
constexpr const char* kMsgWrongPassword = "Wrong password. \nPlease try again.";

constexpr const char* kLogNoFile = "ATTENTION!   NO FILE WAS SELECTED!\n\n";
constexpr const char* kLogSaved = "HARDWARE INI FILE HAS BEEN SAVED TO:\n";
constexpr const char* kLogNotSaved = "ATTENTION!   HARDWARE INI FILE COULD NOT BE SAVED TO:\n";

// The factors and offsets last read, calculated or typed.
CalibValues g_values;

// Set when the operator asks to close the main window: a calibration then stops after the
// request in progress, sends nothing more and starts no GO loop, so the program can end.
bool g_closing = false;

class CloseWatch : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) g_closing = true;
        return false;
    }
};

std::array<QSpinBox*, 3> FactorControls() {
    return {g_ui.calib.cfRed, g_ui.calib.cfGreen, g_ui.calib.cfBlue};
}
std::array<QSpinBox*, 3> OffsetEdits() {
    return {g_ui.offset.editRed, g_ui.offset.editGreen, g_ui.offset.editBlue};
}
std::array<QSpinBox*, 3> OffsetDisplays() {
    return {g_ui.offset.dispRed, g_ui.offset.dispGreen, g_ui.offset.dispBlue};
}

std::array<std::uint16_t, 3> ReadWords(const std::array<QSpinBox*, 3>& controls) {
    std::array<std::uint16_t, 3> words{};
    for (std::size_t c = 0; c < 3; ++c)
        words[c] = static_cast<std::uint16_t>(GetCtrlValInt(controls[c]));
    return words;
}

void ShowWords(const std::array<QSpinBox*, 3>& controls, const std::array<std::uint16_t, 3>& w) {
    for (std::size_t c = 0; c < 3; ++c)
        SetCtrlVal(controls[c], static_cast<int>(w[c]));
}

int SendFactors() {
    g_values.factors = ReadWords(FactorControls());
    return SendCalibrationWords(*g_app.link, kCalibFactors, g_values.factors);
}

// Factors into the factor controls, offsets into the offset edit boxes; nothing changes when
// the read fails.
void ShowCalibration(const CalibValues& values) {
    g_values = values;
    ShowWords(FactorControls(), g_values.factors);
    ShowWords(OffsetEdits(), g_values.offsets);
}

int ReadFactors() {
    CalibValues values;
    if (ReadCalibration(*g_app.link, values) != 1) return -1;
    ShowCalibration(values);
    return 1;
}

int SendOffsets() {
    g_values.offsets = ReadWords(OffsetEdits());
    return SendCalibrationWords(*g_app.link, kCalibOffsets, g_values.offsets);
}

// The displays show the offsets held, also when the read after the detection failed.
void CalculateOffsets() {
    if (DetectOffsets(*g_app.link) != 1) return;
    ReadFactors();
    ShowWords(OffsetDisplays(), g_values.offsets);
}

// STOP presses counted when the measurement began: one more ends it.
std::uint32_t g_stopPressesAtStart = 0;

// The CALCULATE button turns red at the first request and changes colour every fifth, so the
// operator sees the measurement run. STOP or closing the window ends the run before the next
// request.
bool BlinkCalculateButton(int index, void*) {
    if (g_closing || g_run.stopPresses != g_stopPressesAtStart) return false;
    if (index % kCalibBlinkEvery != 0) return true;
    const bool red = (index / kCalibBlinkEvery) % 2 == 0;
    SetBackgroundColor(g_ui.calib.calcCF, red ? kBlinkRed : kButtonGrey);
    return true;
}

void ShowMeasuredFrame(const DataFrame&, void*) {
    ShowLinkWorking();
    ShowRawRgb();
}

// Measures, checks and, when all checks pass, puts the new factors into the controls. False
// when the measurement was cut short (STOP, the window closing, or a sensor that stopped
// answering, which the link has reported): then nothing is calculated, sent or started, and
// the factors stay as they were.
bool MeasureAndCalculate() {
    g_run.goRunning = 0;
    // Every request flushes the serial queues before it goes out, so nothing stale is read.
    if (ConfirmPopup(QStringLiteral("CONFIRM CALCULATION!"),
                     QString::fromLatin1(kAskRightParameters)) != 1) {
        MessagePopup(QStringLiteral("INFO!"), QString::fromLatin1(kMsgInsertRightValues));
        return true;
    }
    g_stopPressesAtStart = g_run.stopPresses;
    MeasureHooks hooks;
    hooks.beforeRequest = &BlinkCalculateButton;
    hooks.frameArrived = &ShowMeasuredFrame;
    const WhiteMeasurement run = MeasureWhite(*g_app.link, kCalibFrames, g_dataFrame, hooks);
    SetBackgroundColor(g_ui.calib.calcCF, kButtonGrey);
    if (!run.complete || g_closing) return false;
    const CalibSums& sums = run.sums;

    const auto setValue = static_cast<std::uint16_t>(GetCtrlValInt(g_ui.calib.setValue));
    const auto maxDelta = static_cast<std::uint16_t>(GetCtrlValInt(g_ui.calib.maxDelta));
    const CalibOutcome outcome = CalculateFactors(sums, setValue, maxDelta);
    switch (outcome.verdict) {
        case CalibVerdict::kNoFrames:
            MessagePopup(kAttention, QString::fromLatin1(kMsgNoFrames));
            return true;
        case CalibVerdict::kSpreadTooHigh:
            MessagePopup(kAttention, QString::fromLatin1(kMsgSpreadTooHigh));
            return true;
        case CalibVerdict::kFactorOutOfRange:
            MessagePopup(kAttention, QString::fromLatin1(kMsgFactorOutOfRange));
            return true;
        case CalibVerdict::kPassed:
            break;
    }
    g_values.factors = outcome.factors;
    ShowWords(FactorControls(), g_values.factors);
    MessagePopup(QStringLiteral("CALIBRATION PASSED!"), QString::fromLatin1(kMsgPassed));
    return true;
}

bool OperatorConfirmsWhiteTarget() {
    return ConfirmPopup(QStringLiteral("SEND POWER"), QString::fromLatin1(kAskWhiteTarget)) == 1;
}

// ---- White calibration page

// Whatever the calculation's outcome, the factors in the controls are sent and GO runs until
// the operator stops it, so the effect of the factors can be watched at once; not after a
// measurement cut short.
void CalibrateWhite() {
    if (MeasureAndCalculate() && !g_closing) {
        SendFactors();
        RunGoLoop(kCalculateAcquisition);
    }
}

void CalculateFactorsOnWhiteTarget() {
    if (OperatorConfirmsWhiteTarget()) RunWithButtonsDimmed(&CalibrateWhite);
}

void RunSelfCalibration() {
    g_app.link->state.linkOk = 1;
    SelfCalibration result;
    if (RequestSelfCalibration(*g_app.link, result) != 1 || g_app.link->state.linkOk != 1) return;
    g_values.factors = result.factors;
    ShowWords(FactorControls(), result.factors);
    SetCtrlVal(g_ui.calib.setValue, static_cast<int>(result.setValue));
    SetCtrlVal(g_ui.calib.maxDelta, static_cast<int>(result.maxDelta));
    // The proposal reaches the EEPROM only when the operator sends it.
    MessagePopup(kAttention, QString::fromLatin1(kMsgConfirmWithSend));
}

void StartSelfCalibration() {
    if (OperatorConfirmsWhiteTarget()) RunWithButtonsDimmed(&RunSelfCalibration);
}

// ---- Access panel

void ShowAccessPanel() {
    PasswordCtrl_SetValue(g_ui.password.password, QString());
    QDialog* panel = g_ui.passwordp;
    panel->setModal(true);
    panel->show();
    panel->raise();
    panel->activateWindow();
    g_ui.password.password->setFocus();
}

void CheckPassword() {
    if (PasswordCtrl_GetValue(g_ui.password.password) == QLatin1String(kAccessPassword)) {
        g_ui.main.tab->setTabVisible(kPageOffset, true);
        SetActiveTabPage(g_ui.main.tab, kPageOffset);
        g_ui.passwordp->hide();
        return;
    }
    MessagePopup(kAttention, QString::fromLatin1(kMsgWrongPassword));
    PasswordCtrl_SetValue(g_ui.password.password, QString());
}

int CBF_PASSWORDP(QWidget* panel, int event, void*, int, int) {
    if (event == EVENT_CLOSE) panel->hide();
    return 0;
}

// ---- Offset page

void CalculateOffsetsOnCoveredReceiver() {
    if (ConfirmPopup(QStringLiteral("CALCULATE OFFSET"),
                     QStringLiteral("Make sure, that the receiver of the sensor is covered!")) == 1)
        RunWithButtonsDimmed(&CalculateOffsets);
}

// Hidden again, the page needs the password anew. The parameter page comes to the front
// first: hiding the page in front would let the tab control bring up a neighbour of its own
// choosing (the scope page, which would stop GO and change the child panel).
void CloseOffsetPage() {
    SetActiveTabPage(g_ui.main.tab, kPageParameters);
    g_ui.main.tab->setTabVisible(kPageOffset, false);
}

}  // namespace

void GenerateHardwareFile() {
    g_app.link->state.linkOk = 1;
    HardwareFileRecord record;
    const HardwareRead read = ReadHardwareFileRecord(*g_app.link, record, g_app.parameterSet);
    // What arrived is shown as a GET from RAM and a read of the factors show it, unless the
    // controls hold changes not sent yet: those stay, and the file gets the sensor's set.
    const bool keepShown = HasUnsentWork();
    if (read.parameters && !keepShown) {
        g_parameterBlock = record.parameters;
        ShowSensorBlock();
    }
    if (read.calibration) ShowCalibration({record.factors, record.offsets});
    if (!read.info || g_app.link->state.linkOk == 0) return;

    const FileSelection choice = RememberedFileSelectPopup(
        g_hardwareFilePath, g_app.projectDir, QString::fromLatin1(kHardwareFileDefaultName),
        QStringLiteral("*.ini"), QStringLiteral("HardwareInitialFile"), true);
    if (choice.result == kFileSelectCancelled) {
        AppendConnectionLog(QString::fromLatin1(kLogNoFile));
        return;
    }

    record.factors = ReadWords(FactorControls());
    record.offsets = ReadWords(OffsetEdits());
    if (!keepShown) {
        ControlsToParameterBlock();
        record.parameters = g_parameterBlock;
    }
    const bool written = WriteHardwareFile(choice.path.toStdString(), record) == 0;
    AppendConnectionLog(QString::fromLatin1(written ? kLogSaved : kLogNotSaved) + choice.path +
                        QStringLiteral("\n\n"));
}

void BindCalibCallbacks() {
    g_closing = false;
    g_ui.mainp->installEventFilter(new CloseWatch(g_ui.mainp));

    const CalibrationPageUi& c = g_ui.calib;
    QWidget* page = g_ui.main.pages[kPageCalibration];
    BindPage(
        page,
        {
            HelpRow({c.cfRed, c.cfGreen, c.cfBlue},
                    "Edit Box for the calibration factor.\nDefault value is 1024. \nMinimum value "
                    "is 0. \nMaximum value is 4096."),
            HelpRow(c.setValue, "Choose the setvalue for RED,GREEN and BLUE. "),
            HelpRow(c.maxDelta, "Choose the maximum DELTA value of RED,GREEN and BLUE. "),
            HelpRow({c.rawRed, c.rawGreen, c.rawBlue, c.rawBarRed, c.rawBarGreen, c.rawBarBlue},
                    "Displays the RAW values of RED, GREEN and BLUE."),
            HelpRow(c.rawDelta,
                    "Displays the delta of the raw values of RED, GREEN and BLUE. \nDelta is the "
                    "peak to peak value of the lowest number of RED, GREEN or BLUE \nand the "
                    "highest number of RED, GREEN or BLUE of the RAW-DATAS."),
            HelpRow({c.barRed, c.barGreen, c.barBlue},
                    "Displays the calibrated values of RED, GREEN and BLUE. \nFormula: CALIBRATED "
                    "DATA = (RAW DATA * CF) / 1024 "),
            CommandRow(c.sendCF,
                       "Calibration factors for RED,GREEN and BLUE will be send to the EEPROM of "
                       "the sensor.",
                       WithButtonsDimmed<&SendFactors>),
            CommandRow(c.getCF,
                       "Calibration factors for RED,GREEN and BLUE will be read from the sensor.",
                       WithButtonsDimmed<&ReadFactors>),
            CommandRow(c.calcCF, "Calculate the calibration factors for RED, GREEN and BLUE. ",
                       &CalculateFactorsOnWhiteTarget),
            CommandRow(c.selfCal,
                       " Sensor calculates the calibration factors for RED, GREEN and BLUE. ",
                       &StartSelfCalibration),
            CommandRow(c.decoration, nullptr, &ShowAccessPanel, EVENT_RIGHT_DOUBLE_CLICK),
        });

    BindPage(g_ui.passwordp, {
                                 CommandRow(g_ui.password.password, nullptr, &CheckPassword),
                             });
    BindPanel(g_ui.passwordp, &CBF_PASSWORDP);

    const OffsetPageUi& o = g_ui.offset;
    QWidget* offsetPage = g_ui.main.pages[kPageOffset];
    BindPage(
        offsetPage,
        {
            HelpRow({o.editRed, o.editGreen, o.editBlue}, "Edit Box for the offset values. "),
            HelpRow({o.dispRed, o.dispGreen, o.dispBlue}, "Displays the offset values. "),
            CommandRow(
                o.send,
                "Offset values for RED,GREEN and BLUE will be send to the EEPROM of the sensor.",
                WithButtonsDimmed<&SendOffsets>),
            CommandRow(o.get, "Offset values for RED,GREEN and BLUE will be read from the sensor.",
                       WithButtonsDimmed<&ReadFactors>),
            CommandRow(o.calc, "Detect the offset values for RED, GREEN and BLUE. ",
                       &CalculateOffsetsOnCoveredReceiver),
            CommandRow(o.close, kHelpCloseChildPanel, &CloseOffsetPage),
        });
}
