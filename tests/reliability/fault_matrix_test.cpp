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
#include <ostream>
#include <string>
#include <vector>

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
    kServerClosed,  // the server closes: reported, then the wait times out
};

struct Fault {
    const char* name;
    const char* text;  // the simulator's fault switch, for the operation's request only
    Effect effect;
    bool serialDiffers;  // also run over the pty
};

const Fault kFaults[] = {
    {"HeaderLate", "delay-header:3500", Effect::kTimeout, true},
    {"HeaderLateWithinTimeOut", "delay-header:1500", Effect::kNone, false},
    {"DataLate", "delay-data:3500", Effect::kDataTimeout, true},
    {"DataLateWithinTimeOut", "delay-data:1500", Effect::kNone, false},
    {"Drop", "drop", Effect::kTimeout, true},
    {"BadHeaderCrc", "bad-header-crc", Effect::kBadHeader, false},
    {"BadDataCrc", "bad-data-crc", Effect::kBadData, false},
    {"Error1", "error1", Effect::kErrorReply1, false},
    {"Error2", "error2", Effect::kErrorReply2, false},
    {"Oversize", "oversize", Effect::kBadHeader, true},
    {"Bytewise", "bytewise", Effect::kNone, true},
    // Not over the pty: a loop that sends its next request at once may flush the queue before
    // the junk is in, and then read the junk as the next reply's header.
    {"Garbage", "garbage", Effect::kNone, false},
    {"Close", "close", Effect::kServerClosed, false},
    {"Silent", "silent", Effect::kTimeout, true},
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

// A fixed-count recording of two values at the shortest interval into a fresh file.
void RecordTwoValues() {
    QFile::remove(g_recordFilePath);
    SetCtrlVal(g_ui.recorder.mode, 0);
    FireEvent(g_ui.recorder.mode, EVENT_COMMIT);
    SetCtrlVal(g_ui.recorder.interval, 0.0);  // the page raises it to its minimum
    SetCtrlVal(g_ui.recorder.values, 2);
    s_popups->AnswerConfirm(1);  // the record file is the right one
    FireEvent(g_ui.recorder.start, EVENT_COMMIT);
}

QString RecordedLines() {
    QFile file(g_recordFilePath);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("no file");
    return QString::number(file.readAll().count("\r\n"));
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
};

const Operation kOperations[] = {
    {"TryToConnect", kCmdFirmwareVersion, true, true, [] { SelectMemory(g_ui.main.memRam); },
     [] { FireEvent(g_ui.conn.tryConnect, EVENT_COMMIT); },
     [] { return QString::fromLatin1(g_link.firmwareVersion); }},
    {"GetRam", kCmdReadParameters, true, false, [] { SelectMemory(g_ui.main.memRam); },
     [] { FireEvent(g_ui.main.get, EVENT_COMMIT); }, ParameterControls},
    {"GetEeprom", kCmdLoadEeprom, false, true, [] { SelectMemory(g_ui.main.memEeprom); },
     [] { FireEvent(g_ui.main.get, EVENT_COMMIT); }, ParameterControls},
    {"SendRam", kCmdWriteParameters, false, true, [] { SelectMemory(g_ui.main.memRam); },
     [] { FireEvent(g_ui.main.send, EVENT_COMMIT); }, ParameterControls},
    {"SendEeprom", kCmdStoreEeprom, false, true, [] { SelectMemory(g_ui.main.memEeprom); },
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
     [] { FireEvent(g_ui.scopeSet.getCycleTime, EVENT_COMMIT); }, [] { return QString(); }},
    {"GetCF", kCmdReadCalibration, true, false, ControlFactors,
     [] { FireEvent(g_ui.calib.getCF, EVENT_COMMIT); }, FactorControls},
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
    {"RecordFixedCount", kCmdDataFrame, true, false, [] {}, RecordTwoValues, RecordedLines},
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
    // identification and the GO loop cover it.
    for (const Operation& op : kOperations) {
        if (std::string(op.name) != "TryToConnect" && std::string(op.name) != "Go") continue;
        for (const Fault& fault : kFaults)
            if (fault.serialDiffers) rows.push_back({&op, &fault, true});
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
            return {kServerClosedText, kTimeoutText};
    }
    return {};
}

class FaultMatrix : public ReliabilityFixture, public ::testing::WithParamInterface<Row> {
  protected:
    // Accept, Change baud rate, Generate hardware file after an operation that went well: a
    // command button operation dims the last two until the next identification.
    static std::array<bool, 3> UsableAfter(const Operation& op) {
        if (std::string(op.name) == "TryToConnect") return kAllUsable;
        return {false, true, true};
    }

    void SetUp() override {
        ReliabilityFixture::SetUp();
        if (HasFatalFailure()) return;
        StartProgram(GetParam().pty);
        if (HasFatalFailure()) return;
        s_popups = popups.get();
        g_recordFilePath = home.filePath(QStringLiteral("Record.dat"));
        // The sensor holds other values than the controls show, in RAM and in EEPROM.
        ASSERT_EQ(WriteParameterBlock(SensorBlock(), 0, true), 1);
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
    // Bytes that are no frame, right behind the reply to a scan start, are where the first
    // trace frame is read from: a bad header there, not bytes dropped by the next request.
    const bool streamFollows = op.command == kCmdScope;
    const Effect effect = row.fault->effect == Effect::kNone &&
                                  std::string(row.fault->text) == "garbage" && streamFollows
                              ? Effect::kBadHeader
                              : row.fault->effect;
    const std::vector<QString> messages = Messages(effect, op.replyHasData);
    const bool reported = !messages.empty();
    const bool errorReply =
        row.fault->effect == Effect::kErrorReply1 || row.fault->effect == Effect::kErrorReply2;

    op.prepare();
    const QString firmware = Firmware();
    const QString shownBefore = op.shown ? op.shown() : LiveDisplays();
    const std::uint32_t framesBefore = g_goFramesShown;
    ClearLog();
    ASSERT_TRUE(sim.control(
        QStringLiteral("fault %1@cmd=%2@count=1").arg(row.fault->text).arg(op.command)));

    QElapsedTimer clock;
    clock.start();
    op.run();
    const qint64 elapsedMs = clock.elapsed();

    QString expectedLog = std::string(op.name) == "TryToConnect" ? "TRY TO CONNECT!\n" : "";
    for (const QString& message : messages)
        expectedLog += message + QStringLiteral("\n\n");
    const bool identifiedAnyway = errorReply && std::string(op.name) == "TryToConnect";
    if (identifiedAnyway) {
        // The error reply completes the firmware request: its empty data part is the text
        // shown, and the parameter read that follows succeeds.
        expectedLog += QStringLiteral("\n\n");
    } else if (std::string(op.name) == "TryToConnect" && !reported) {
        expectedLog += firmware + QStringLiteral("\n\n");
    }
    EXPECT_EQ(Log(), expectedLog);
    EXPECT_EQ(g_run.goRunning, 0);

    // One exchange can wait 3 s for its header and 3 s more for its data; nothing else in a
    // row waits that long.
    EXPECT_LT(elapsedMs, 9000);

    if (reported && !identifiedAnyway) {
        EXPECT_EQ(g_link.linkOk, 0);
        EXPECT_EQ(Status(), QStringLiteral("TIMEOUT!"));
        EXPECT_EQ(ConnectionButtonsDimmed(), kAllDimmed);
        EXPECT_EQ(GetActiveTabPage(g_ui.main.tab), static_cast<int>(kPageConnection));
    } else {
        EXPECT_EQ(ConnectionButtonsDimmed(), UsableAfter(op));
    }
    // The command buttons are usable again once the operation is over.
    EXPECT_FALSE(IsCtrlDimmed(g_ui.main.go));
    EXPECT_FALSE(IsCtrlDimmed(g_ui.conn.tryConnect));

    const bool stoppedEarly = reported && !(errorReply && op.goesOnAfterErrorReply);
    if (stoppedEarly) {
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
    if (teach && !reported) {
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
    ASSERT_TRUE(Reconnect()) << Log().toStdString();
    op.prepare();
    ClearLog();
    const std::uint32_t framesBeforeRetry = g_goFramesShown;
    op.run();
    const QString again = std::string(op.name) == "TryToConnect"
                              ? QStringLiteral("TRY TO CONNECT!\n") + Firmware() + "\n\n"
                              : QString();
    EXPECT_EQ(Log(), again);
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
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return RowName(info.param);
                         });
