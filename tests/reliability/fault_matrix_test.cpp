// The fault matrix: every misbehaviour the simulated sensor can show, against every operation
// that talks to it, through the operator's buttons on the real panels. Each row checks what
// the operator is told (the connection log, exactly), the GO-running and link-OK flags, the
// connection-dependent buttons, that a failed exchange leaves the shown values alone, that the
// operation ends, and that after the fault is gone TRY TO CONNECT and the same operation work.
// Over TCP every row; over the pty the rows whose serial path differs (time-outs end with a
// bounded read there, bytes arrive through the input queue).
#include <qcustomplot.h>
#include <QElapsedTimer>
#include <QFile>
#include <QSpinBox>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "CalibWire.h"
#include "RecorderFile.h"
#include "Scope.h"
#include "Wait.h"
#include "reliability_fixture.h"

namespace {

// What a fault does to the exchange it hits, by the link's failure rules.
enum class Effect {
    kNone,          // the reply is good in the end
    kTimeout,       // no complete reply within the time-outs
    kDataTimeout,   // time-out only where the reply has a data part
    kBadHeader,     // the header is rejected
    kBadData,       // the data CRC fails, only where the reply has a data part
    kErrorReply1,   // error reply 1: reported, the exchange completes
    kErrorReply2,   // error reply 2
    kServerClosed,  // the server closes: reported once, no time-out after it
};

struct Fault {
    const char* name;
    const char* text;  // the simulator's fault switch, for the operation's request only
    Effect effect;
    bool serialDiffers;  // also run over the pty
    // The sensor stays unreachable after the first request it hits (silent, closed), so a
    // request made after the failure fails as well.
    bool persists = false;
};

// The link waits 1 s for a header and 2 s for a data part (ShortenLinkWaits): late is half a
// second past that; late within the time-out leaves a busy machine (the sanitizers, other
// builds beside) three quarters of a second and more to spare.
static_assert(kShortHeaderWait == 1.0 && kShortDataWait == 2.0,
              "the delays below are set for these waits");
const Fault kFaults[] = {
    {"HeaderLate", "delay-header:1500", Effect::kTimeout, true},
    {"HeaderLateWithinTimeOut", "delay-header:250", Effect::kNone, false},
    {"DataLate", "delay-data:2500", Effect::kDataTimeout, true},
    {"DataLateWithinTimeOut", "delay-data:750", Effect::kNone, false},
    {"Drop", "drop", Effect::kTimeout, true},
    {"BadHeaderCrc", "bad-header-crc", Effect::kBadHeader, false},
    {"BadDataCrc", "bad-data-crc", Effect::kBadData, false},
    {"Error1", "error1", Effect::kErrorReply1, false},
    {"Error2", "error2", Effect::kErrorReply2, false},
    {"Oversize", "oversize", Effect::kBadHeader, true},
    {"Bytewise", "bytewise", Effect::kNone, true},
    // Over the pty only for operations of one request: one that sends its next request at
    // once may flush the queue before the junk is in, and then read the junk as the next
    // reply's header, as it would on a real line.
    {"Garbage", "garbage", Effect::kNone, false},
    {"Close", "close", Effect::kServerClosed, false, true},
    {"Silent", "silent", Effect::kTimeout, true, true},
};

// Values the sensor holds before each row, away from what the program shows after start-up,
// so that a GET that wrongly took a reply shows on the controls.
ParameterBlock SensorBlock() {
    ParameterBlock block = DefaultParameterBlock();
    block.general[kPwPower] = 321;
    block.general[kPwAverage] = 4;
    block.row(5, 2) = 1234;
    return block;
}

QString ParameterControls() {
    return QStringLiteral("%1 %2 %3")
        .arg(GetCtrlValInt(g_ui.param.power))
        .arg(GetCtrlValInt(g_ui.param.average))
        .arg(GetTableCellValInt(g_ui.teachTable, 5, 2));
}

void SelectMemory(QPushButton* button) {
    SetCtrlVal(button, 1);
    FireEvent(button, EVENT_VAL_CHANGED);
}

// Opens the mean-value teach panel (which runs GO) and captures the first three frames shown.
void CaptureThreeMeanFrames() {
    static std::uint32_t s_stopAt = 0;
    s_stopAt = g_goFramesShown + 3;
    g_goFrameShownHook = [] {
        FireEvent(g_ui.tp1.capture, EVENT_COMMIT);
        if (g_goFramesShown >= s_stopAt) FireEvent(g_ui.main.stop, EVENT_COMMIT);
    };
    FireEvent(g_ui.teach.teachMeanVal, EVENT_COMMIT);
    g_goFrameShownHook = nullptr;
}

// Starts the recorded-value teach recording and stops it after three records.
void RecordThreeTeachFrames() {
    const int stopAt = GetCtrlValInt(g_ui.tp2.counter) + 3;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [stopAt] {
        if (GetCtrlValInt(g_ui.tp2.counter) >= stopAt) FireEvent(g_ui.main.stop, EVENT_COMMIT);
    });
    watch.start();
    FireEvent(g_ui.tp2.start, EVENT_COMMIT);
}

// The popups of the running row, for operations that ask the operator first.
ScriptedPopups* s_popups = nullptr;

// Factors in the controls that the sensor does not hold (it keeps 1024 each), so that a
// failed read or proposal that wrongly took a reply shows.
void ControlFactors() {
    for (QSpinBox* box : {g_ui.calib.cfRed, g_ui.calib.cfGreen, g_ui.calib.cfBlue})
        SetCtrlVal(box, 999);
}

QString FactorControls() {
    return QStringLiteral("%1 %2 %3")
        .arg(GetCtrlValInt(g_ui.calib.cfRed))
        .arg(GetCtrlValInt(g_ui.calib.cfGreen))
        .arg(GetCtrlValInt(g_ui.calib.cfBlue));
}

// A scan for a trigger that never comes: its start request, then the wait for the traces,
// which the operator breaks once the wait has begun.
void ScanUntilBreak() {
    ScopePageUi& scope = g_ui.scopeSet;
    SetCtrlVal(scope.triggerMode, 1);      // rising edge
    SetCtrlVal(scope.triggerLevel, 4095);  // never reached
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&watch] {
        if (g_scope.scanning != 1 || IsCtrlDimmed(g_ui.scopeSet.breakScan)) return;
        watch.stop();
        QTimer::singleShot(200, [] { FireEvent(g_ui.scopeSet.breakScan, EVENT_COMMIT); });
    });
    watch.start();
    FireEvent(scope.scan, EVENT_COMMIT);
}

QString ScopePlot() {
    return QString::number(g_ui.scope.graph->graphCount());
}

void SelectRecordMode(int mode) {
    SetCtrlVal(g_ui.recorder.mode, mode);
    FireEvent(g_ui.recorder.mode, EVENT_COMMIT);
}

// A fixed-count recording of two values at the shortest interval into a fresh file.
void RecordTwoValues() {
    SelectRecordMode(0);
    SetCtrlVal(g_ui.recorder.interval, 0.0);  // the page raises it to its minimum
    SetCtrlVal(g_ui.recorder.values, 2);
    s_popups->AnswerConfirm(1);  // the record file is the right one
    FireEvent(g_ui.recorder.start, EVENT_COMMIT);
}

void NoRecordFile() {
    QFile::remove(g_recordFilePath);
}

// The record lines in the file; its header (written before the first request) is no line.
QString RecordedLines() {
    QFile file(g_recordFilePath);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("0");
    const QByteArray text = file.readAll();
    const qsizetype titles = text.indexOf("DATE\tTIME");
    return QString::number(text.mid(titles < 0 ? 0 : titles).count("\r\n") - (titles < 0 ? 0 : 1));
}

// The simulator and the hardware-file target of the running row.
SimProcess* s_sim = nullptr;
QString s_hardwarePath;

// The operator identifies the sensor again: after a command button operation the baud-rate
// change and the hardware file wait for that.
void Identify() {
    FireEvent(g_ui.conn.tryConnect, EVENT_COMMIT);
}

void SelectParameterSet1() {
    // Only the PARA trigger mode offers parameter set 1.
    SetCtrlVal(g_ui.param.trigger, kTrigPara);
    FireEvent(g_ui.param.trigger, EVENT_COMMIT);
    SetCtrlVal(g_ui.main.paraSet1, 1);
    FireEvent(g_ui.main.paraSet1, EVENT_VAL_CHANGED);
}

// Offsets in the edit boxes and the displays that the sensor does not hold.
void ControlOffsets() {
    const OffsetPageUi& o = g_ui.offset;
    for (QSpinBox* box : {o.editRed, o.editGreen, o.editBlue, o.dispRed, o.dispGreen, o.dispBlue})
        SetCtrlVal(box, 999);
}

QString OffsetControls() {
    const OffsetPageUi& o = g_ui.offset;
    QString text;
    for (QSpinBox* box : {o.editRed, o.editGreen, o.editBlue, o.dispRed, o.dispGreen, o.dispBlue})
        text += QString::number(GetCtrlValInt(box)) + QLatin1Char(' ');
    return text;
}

QString HardwareFileState() {
    return QFile::exists(s_hardwarePath) ? QStringLiteral("written") : QStringLiteral("none");
}

// Starts a recording with start and presses STOP once three frames are in (unless a failure
// ended the recording first). whileRunning is called on every check made while the recording
// runs, before the count is looked at.
void RecordThreeFrames(QWidget* start, const std::function<void()>& whileRunning) {
    s_popups->AnswerConfirm(1);
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&whileRunning] {
        if (g_run.goRunning != 1) return;
        whileRunning();
        if (GetCtrlValDouble(g_ui.recorder.frameCounter) >= 3.0)
            FireEvent(g_ui.recorder.stop, EVENT_COMMIT);
    });
    watch.start();
    FireEvent(start, EVENT_COMMIT);
}

// Mode 1 records until STOP, at the shortest interval.
void RecordContinuously() {
    SelectRecordMode(1);
    SetCtrlVal(g_ui.recorder.interval, 0.0);
    RecordThreeFrames(g_ui.recorder.start, [] {});
}

// Mode 3 records the frames the sensor sends on its trigger input. The input stays quiet
// until the output has been switched on, so the switch-on exchange is the only one in the
// stream; then it pulses every 4 ms.
void RecordTriggered() {
    ASSERT_TRUE(s_sim->control(QStringLiteral("in0-period 0")));
    SelectRecordMode(3);
    bool pulsing = false;
    RecordThreeFrames(g_ui.recorder.startTrig, [&pulsing] {
        if (!pulsing) pulsing = s_sim->control(QStringLiteral("in0-period 4"));
    });
}

// CALCULATE: the operator confirms both questions; the 100 measurements run, the factors are
// sent, and the GO loop that follows is stopped after three frames.
void CalculateFactors() {
    s_popups->AnswerConfirm(1);  // the sensor shines on a white target
    s_popups->AnswerConfirm(1);  // the calibration parameters are right
    static std::uint32_t s_stopAt = 0;
    s_stopAt = g_goFramesShown + 3;
    g_goFrameShownHook = [] {
        if (g_goFramesShown >= s_stopAt) FireEvent(g_ui.main.stop, EVENT_COMMIT);
    };
    FireEvent(g_ui.calib.calcCF, EVENT_COMMIT);
    g_goFrameShownHook = nullptr;
}

// A white target of raw 1000, 2000, 4000 and the set value 2000: the factors are
// 2048 * 1000 / 1000 = 2048, 2048 * 1000 / 2000 = 1024 and 2048 * 1000 / 4000 = 512.
void PrepareCalculation() {
    ASSERT_TRUE(s_sim->control(QStringLiteral("scene exact 1000,2000,4000 noise=0")));
    SetCtrlVal(g_ui.calib.setValue, 2000);
    SetCtrlVal(g_ui.calib.maxDelta, 3000);
    ControlFactors();
}

// The factors in the controls and whether the calibration was reported as passed.
QString CalculationOutcome() {
    QString text = FactorControls();
    for (const PopupRecord& call : s_popups->calls())
        if (call.title == QStringLiteral("CALIBRATION PASSED!")) text += QStringLiteral(" passed");
    return text;
}

struct Operation {
    const char* name;
    int command;        // the request the fault acts on, at its first occurrence
    bool replyHasData;  // the reply to that request has a data part
    // After an error reply to that request the operation goes on to its end (the link
    // completes such an exchange); otherwise it stops there.
    bool goesOnAfterErrorReply;
    void (*prepare)();  // selections before the fault is switched on
    void (*run)();      // the operator's action
    // What a failed exchange must leave as it was.
    QString (*shown)();
    // What the operation writes to the log before its first request, and after it when all
    // went well.
    const char* logFirst = "";
    QString (*logOnSuccess)() = nullptr;
    // After a failed request the operation still makes one more (the triggered output is
    // switched off in every case).
    bool requestAfterFailure = false;
    // An operation of one request: nothing follows its reply at once.
    bool singleRequest = false;
    // The operation takes a damaged reply as one lost answer: it makes all its requests and
    // goes on to its end. Once the sensor stops answering (a time-out, a closed connection) it
    // still stops at once.
    bool goesOnAfterDamagedReply = false;
};

QString IdentifiedLog() {
    return QString::fromLatin1(g_app.link->state.firmwareVersion) + QStringLiteral("\n\n");
}

const Operation kOperations[] = {
    {"TryToConnect", kCmdFirmwareVersion, true, true, [] { SelectMemory(g_ui.main.memRam); },
     [] { FireEvent(g_ui.conn.tryConnect, EVENT_COMMIT); },
     [] { return QString::fromLatin1(g_app.link->state.firmwareVersion); }, "TRY TO CONNECT!\n",
     IdentifiedLog},
    // To the rate in use: over TCP the rate means nothing to the line, and the row's
    // reconnects stay at it.
    {"ChangeBaudrate", kCmdChangeBaudrate, false, false,
     [] {
         Identify();
         SetCtrlVal(g_ui.conn.baudRate, 4);
     },
     [] { FireEvent(g_ui.conn.changeBaud, EVENT_COMMIT); }, ParameterControls,
     "TRY TO CHANGE BAUDRATE!\n",
     [] {
         return QStringLiteral("SUCCESS!\nTRY TO CONNECT!\n") + IdentifiedLog() +
                QStringLiteral("ATTENTION!!!   CONFIRM NEW BAUDRATE WITH EEPROM AND SEND!\n\n");
     }},
    {"GetRam", kCmdReadParameters, true, false, [] { SelectMemory(g_ui.main.memRam); },
     [] { FireEvent(g_ui.main.get, EVENT_COMMIT); }, ParameterControls},
    {"GetEeprom", kCmdLoadEeprom, false, true, [] { SelectMemory(g_ui.main.memEeprom); },
     [] { FireEvent(g_ui.main.get, EVENT_COMMIT); }, ParameterControls},
    {"SendRam", kCmdWriteParameters, false, true, [] { SelectMemory(g_ui.main.memRam); },
     [] { FireEvent(g_ui.main.send, EVENT_COMMIT); }, ParameterControls},
    {"SendEeprom", kCmdStoreEeprom, false, true, [] { SelectMemory(g_ui.main.memEeprom); },
     [] { FireEvent(g_ui.main.send, EVENT_COMMIT); }, ParameterControls},
    {"GetRamSet1", kCmdReadParameters, true, false,
     [] {
         SelectMemory(g_ui.main.memRam);
         SelectParameterSet1();
         // The PARA trigger chosen for set 1 is not sent: GET reads over it when told to.
         s_popups->AnswerChoice(0);
     },
     [] { FireEvent(g_ui.main.get, EVENT_COMMIT); }, ParameterControls},
    {"SendEepromSet1", kCmdStoreEeprom, false, true,
     [] {
         SelectMemory(g_ui.main.memEeprom);
         SelectParameterSet1();
     },
     [] { FireEvent(g_ui.main.send, EVENT_COMMIT); }, ParameterControls},
    {"Go", kCmdDataFrame, true, false, [] { SelectMemory(g_ui.main.memRam); }, [] { RunGo(3); },
     nullptr},
    // The mean-value teach panel is fed by GO; the operator captures each frame shown. (After
    // an error reply GO shows the last good frame again, and a capture takes that.)
    {"TeachMeanCapture", kCmdDataFrame, true, true, [] {}, CaptureThreeMeanFrames,
     [] { return QString::number(GetCtrlValInt(g_ui.tp1.counter)); }},
    {"TeachRecord", kCmdDataFrame, true, false,
     [] { FireEvent(g_ui.teach.teachRecVal, EVENT_COMMIT); }, RecordThreeTeachFrames,
     [] { return QString::number(GetCtrlValInt(g_ui.tp2.counter)); }},
    // A failed cycle-time read shows T = 0 by rule: only the report and recovery are checked.
    {"GetCycleTime", kCmdCycleTime, true, true, [] {},
     [] { FireEvent(g_ui.scopeSet.getCycleTime, EVENT_COMMIT); }, [] { return QString(); }, "",
     nullptr, false, true},
    {"GetCF", kCmdReadCalibration, true, false, ControlFactors,
     [] { FireEvent(g_ui.calib.getCF, EVENT_COMMIT); }, FactorControls, "", nullptr, false, true},
    {"SendCF", kCmdSendCalibration, false, true, ControlFactors,
     [] { FireEvent(g_ui.calib.sendCF, EVENT_COMMIT); }, FactorControls},
    {"SelfCalibration", kCmdSelfCalibration, true, false,
     [] {
         ControlFactors();
         s_popups->AnswerConfirm(1);  // the sensor shines on a white target
     },
     [] { FireEvent(g_ui.calib.selfCal, EVENT_COMMIT); }, FactorControls},
    // An error reply to the start completes it: the scan waits (and is broken) as usual.
    {"Scan", kCmdScope, false, true, [] {}, ScanUntilBreak, ScopePlot},
    // A damaged frame is no measurement and the others pass the calibration. A sensor that
    // stops answering ends the measurement at once: no further request, no send of the
    // factors, no GO, the factors as they were.
    {"Calculate", kCmdDataFrame, true, true, PrepareCalculation, CalculateFactors,
     CalculationOutcome, "", nullptr, false, false, true},
    {"SendOffsets", kCmdSendCalibration, false, true, ControlOffsets,
     [] { FireEvent(g_ui.offset.send, EVENT_COMMIT); }, OffsetControls},
    {"GetOffsets", kCmdReadCalibration, true, false, ControlOffsets,
     [] { FireEvent(g_ui.offset.get, EVENT_COMMIT); }, OffsetControls},
    {"DetectOffsets", kCmdDetectOffsets, false, false,
     [] {
         ControlOffsets();
         s_popups->AnswerConfirm(1);  // the receiver is covered
     },
     [] { FireEvent(g_ui.offset.calc, EVENT_COMMIT); }, OffsetControls},
    // The last of its three reads, then the file choice; a failure writes no file.
    {"HardwareFile", kCmdHardwareInfo, true, false,
     [] {
         Identify();
         QFile::remove(s_hardwarePath);
         s_popups->AnswerFile(s_hardwarePath, kFileSelectNew);
     },
     [] { FireEvent(g_ui.conn.genHwFile, EVENT_COMMIT); }, HardwareFileState, "",
     [] {
         return QStringLiteral("HARDWARE INI FILE HAS BEEN SAVED TO:\n") + s_hardwarePath +
                QStringLiteral("\n\n");
     }},
    {"RecordFixedCount", kCmdDataFrame, true, false, NoRecordFile, RecordTwoValues, RecordedLines},
    {"RecordContinuous", kCmdDataFrame, true, false, NoRecordFile, RecordContinuously,
     RecordedLines},
    {"RecordTriggered", kCmdTriggeredOutput, false, false, NoRecordFile, RecordTriggered,
     RecordedLines, "", nullptr, true},
};

struct Row {
    const Operation* op;
    const Fault* fault;
    bool pty;
};

std::string RowName(const Row& row) {
    return std::string(row.op->name) + "_" + row.fault->name + (row.pty ? "_Pty" : "_Tcp");
}

void PrintTo(const Row& row, std::ostream* os) {
    *os << RowName(row);
}

std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (const Operation& op : kOperations) {
        for (const Fault& fault : kFaults)
            rows.push_back({&op, &fault, false});
    }
    // The serial path differs in its waits, not in what the operations do with a reply: the
    // identification and the GO loop cover it; junk behind a reply, the operations of one
    // request.
    for (const Operation& op : kOperations) {
        const bool waits = std::string(op.name) == "TryToConnect" || std::string(op.name) == "Go";
        for (const Fault& fault : kFaults) {
            const bool junk = std::string(fault.name) == "Garbage";
            if ((waits && fault.serialDiffers) || (op.singleRequest && junk))
                rows.push_back({&op, &fault, true});
        }
    }
    return rows;
}

// The messages the log gets, each followed by an empty line; none when the reply is good.
std::vector<QString> Messages(Effect effect, bool replyHasData) {
    switch (effect) {
        case Effect::kNone:
            return {};
        case Effect::kTimeout:
            return {kTimeoutText};
        case Effect::kDataTimeout:
            return replyHasData ? std::vector<QString>{kTimeoutText} : std::vector<QString>{};
        case Effect::kBadHeader:
            return {kBadHeaderText};
        case Effect::kBadData:
            return replyHasData ? std::vector<QString>{kBadDataText} : std::vector<QString>{};
        case Effect::kErrorReply1:
            return {kErrorReply1Text};
        case Effect::kErrorReply2:
            return {kErrorReply2Text};
        case Effect::kServerClosed:
            return {kServerClosedText};
    }
    return {};
}

class FaultMatrix : public ReliabilityFixture, public ::testing::WithParamInterface<Row> {
  protected:
    // Accept, Change baud rate, Generate hardware file after an operation that went well: they
    // follow the link, and the sensor is still there.
    static std::array<bool, 3> UsableAfter(const Operation&) { return kAllUsable; }

    void SetUp() override {
        ReliabilityFixture::SetUp();
        if (HasFatalFailure()) return;
        StartProgram(GetParam().pty);
        if (HasFatalFailure()) return;
        s_popups = popups.get();
        s_sim = &sim;
        s_hardwarePath = home.filePath(QStringLiteral("HardwareInitialFile.ini"));
        g_recordFilePath = home.filePath(QStringLiteral("Record.dat"));
        // The sensor holds other values than the controls show, in RAM and in EEPROM.
        ASSERT_EQ(WriteParameterBlock(link, SensorBlock(), 0, true), 1);
        ParameterBlock set1 = SensorBlock();
        set1.general[kPwTrigger] = kTrigPara;  // keeps set 1 selectable once read
        ASSERT_EQ(WriteParameterBlock(link, set1, 1, true), 1);
        // A first GO run puts a frame on the displays.
        ASSERT_GE(RunGo(1), 1u);
        ASSERT_EQ(Log(), QStringLiteral("TRY TO CONNECT!\n") + Firmware() + QStringLiteral("\n\n"));
        SetActiveTabPage(g_ui.main.tab, kPageParameters);
    }
};

}  // namespace

TEST_P(FaultMatrix, IsReportedAndRecoveredFrom) {
    const Row& row = GetParam();
    const Operation& op = *row.op;
    // Bytes that are no frame, right behind the reply to a scan start or to the switch-on of
    // the triggered output, are where the first unasked frame is read from: a bad header
    // there, not bytes dropped by the next request.
    const bool streamFollows = op.command == kCmdScope || op.command == kCmdTriggeredOutput;
    const Effect effect = row.fault->effect == Effect::kNone &&
                                  std::string(row.fault->text) == "garbage" && streamFollows
                              ? Effect::kBadHeader
                              : row.fault->effect;
    const std::vector<QString> messages = Messages(effect, op.replyHasData);
    const bool reported = !messages.empty();
    const bool errorReply =
        row.fault->effect == Effect::kErrorReply1 || row.fault->effect == Effect::kErrorReply2;

    op.prepare();
    const QString shownBefore = op.shown ? op.shown() : LiveDisplays();
    const std::uint32_t framesBefore = g_goFramesShown;
    ClearLog();
    ASSERT_TRUE(sim.control(
        QStringLiteral("fault %1@cmd=%2@count=1").arg(row.fault->text).arg(op.command)));

    QElapsedTimer clock;
    clock.start();
    op.run();
    const qint64 elapsedMs = clock.elapsed();

    QString expectedLog = QString::fromLatin1(op.logFirst);
    for (const QString& message : messages)
        expectedLog += message + QStringLiteral("\n\n");
    // The request made after the failure meets the same unreachable sensor.
    if (reported && op.requestAfterFailure && row.fault->persists)
        expectedLog += QString::fromLatin1(kTimeoutText) + QStringLiteral("\n\n");
    const bool identifiedAnyway = errorReply && std::string(op.name) == "TryToConnect";
    if (identifiedAnyway) {
        // The error reply completes the firmware request: its empty data part is the text
        // shown, and the parameter read that follows succeeds.
        expectedLog += QStringLiteral("\n\n");
    } else if (op.logOnSuccess && !reported) {
        expectedLog += op.logOnSuccess();
    }
    const QString badHeader = kBadHeaderText + QStringLiteral("\n\n");
    // Junk behind a reply that the next request follows at once: the link drops what has
    // come before it sends, so junk still on its way when the request goes out is read as the
    // next reply's header, as on a real line. Either way it is reported once, at most.
    const bool junkMet = std::string(row.fault->text) == "garbage" && !streamFollows &&
                         !op.singleRequest && Log().contains(kBadHeaderText);
    if (junkMet) {
        EXPECT_EQ(Log().count(kBadHeaderText), 1);
        EXPECT_TRUE(Log().endsWith(badHeader)) << Log().toStdString();
    } else {
        EXPECT_EQ(Log().toStdString(), expectedLog.toStdString());
    }
    EXPECT_EQ(g_run.goRunning, 0);

    // One exchange can wait 3 s for its header and 3 s more for its data; nothing else in a
    // row waits that long.
    EXPECT_LT(elapsedMs, 9000);

    const bool damagedReply = effect == Effect::kBadHeader || effect == Effect::kBadData;
    const bool stoppedEarly = reported && !(errorReply && op.goesOnAfterErrorReply) &&
                              !(damagedReply && op.goesOnAfterDamagedReply);
    if ((reported && !identifiedAnyway) || junkMet) {
        EXPECT_EQ(link.state.linkOk, 0);
        // A calibration that went on past the failure ends in GO: once its frames flow, STATUS
        // names the sensor again.
        const bool framesFlowedAfter = op.shown == CalculationOutcome && !stoppedEarly;
        EXPECT_EQ(Status(), framesFlowedAfter ? QString::fromLatin1(link.state.firmwareVersion)
                                              : QStringLiteral("TIMEOUT!"));
        EXPECT_EQ(ConnectionButtonsDimmed(), kAllDimmed);
        EXPECT_EQ(GetActiveTabPage(g_ui.main.tab), static_cast<int>(kPageConnection));
    } else {
        EXPECT_EQ(ConnectionButtonsDimmed(), UsableAfter(op));
    }
    // The command buttons are usable again once the operation is over.
    EXPECT_FALSE(IsCtrlDimmed(g_ui.main.go));
    EXPECT_FALSE(IsCtrlDimmed(g_ui.conn.tryConnect));

    // One frame lost of the hundred: the others pass the calibration.
    if (op.shown == CalculationOutcome && !stoppedEarly) {
        EXPECT_EQ(CalculationOutcome(), QStringLiteral("2048 1024 512 passed"));
    }
    // Cut short, the calibration starts no GO loop.
    if (op.goesOnAfterDamagedReply && stoppedEarly) {
        EXPECT_EQ(g_goFramesShown, framesBefore);
    }
    if (stoppedEarly && !junkMet) {
        EXPECT_EQ(op.shown ? op.shown() : LiveDisplays(), shownBefore)
            << "a failed exchange changed what is shown";
        // An error reply to a data frame shows the last good words once more.
        if (!op.shown && !errorReply) {
            EXPECT_EQ(g_goFramesShown, framesBefore);
        }
    }

    // What the teach panels took in the row: frames when it went well, none after a failure,
    // and after an error reply only what GO shows again (the last good frame, captured).
    const bool teach = std::string(op.name).rfind("Teach", 0) == 0;
    const int takenInRow = teach ? op.shown().toInt() - shownBefore.toInt() : 0;
    if (teach && !reported && !junkMet) {
        EXPECT_GE(takenInRow, 3);
    }
    if (teach && errorReply && op.goesOnAfterErrorReply) {
        EXPECT_EQ(takenInRow, 1);
    }

    // The fault gone, the operator reconnects and the same operation works. A reply held
    // back past the time-out still reaches a serial line later, as it would from a sensor;
    // the operator reconnects after it has come.
    if (row.pty) DelayWithEvents(1.0);
    ASSERT_TRUE(sim.control(QStringLiteral("clear")));
    // Edits a failed SEND left unsent: the operator lets the reconnect read over them.
    popups->clear();
    popups->AnswerChoice(0);  // READ PARAMETERS
    ASSERT_TRUE(Reconnect()) << Log().toStdString();
    // Cut short, the calibration sent nothing: the sensor keeps its factors (1024 each), not
    // the 999 of the controls.
    if (op.shown == CalculationOutcome && stoppedEarly) {
        CalibValues held;
        ASSERT_EQ(ReadCalibration(link, held), 1);
        EXPECT_EQ(held.factors, (std::array<std::uint16_t, 3>{1024, 1024, 1024}));
    }
    popups->clear();  // answers the row did not need
    op.prepare();
    const QString shownBeforeRetry = op.shown ? op.shown() : QString();
    ClearLog();
    const std::uint32_t framesBeforeRetry = g_goFramesShown;
    op.run();
    EXPECT_EQ(Log().toStdString(),
              (QString::fromLatin1(op.logFirst) + (op.logOnSuccess ? op.logOnSuccess() : QString()))
                  .toStdString());
    EXPECT_EQ(ConnectionButtonsDimmed(), UsableAfter(op));
    if (!op.shown) {
        EXPECT_EQ(g_goFramesShown - framesBeforeRetry, 3u);
    }
    if (op.shown == FactorControls && op.command != kCmdSendCalibration) {
        EXPECT_NE(FactorControls(), QStringLiteral("999 999 999"));
    }
    if (teach) {
        EXPECT_GE(op.shown().toInt() - shownBefore.toInt() - takenInRow, 3);
    }
    if (std::string(op.name).rfind("Get", 0) == 0) {
        EXPECT_EQ(ParameterControls(), QStringLiteral("321 4 1234"));
    }
    // What the operations that read or write something show or write once all goes well.
    const std::string name = op.name;
    if (name == "GetOffsets" || name == "DetectOffsets" || name == "HardwareFile" ||
        name == "Calculate" || name.rfind("Record", 0) == 0) {
        EXPECT_NE(op.shown(), shownBeforeRetry);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return RowName(info.param);
                         });
