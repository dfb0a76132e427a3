// One behaviour under both front ends: the same operation, run once through the window's pages
// and once through kolvex-cli against a simulator with the same fault script, makes the same
// requests (the simulator's trace is the witness) and writes the same record lines.

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include "AppState.h"
#include "Calib.h"
#include "ConnectionSequence.h"
#include "Controls.h"
#include "Events.h"
#include "IniText.h"
#include "PanelControls.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "ParameterFile.h"
#include "ParameterTransfer.h"
#include "Recorder.h"
#include "RecorderFile.h"
#include "cli/cli_fixture.h"
#include "support/ScriptedPanelsFixture.h"
#include "support/SimLinkFixture.h"

namespace {

// The request lines of the simulator's trace: "REQ ..." when bytes is false, the request bytes
// ("RQB ...") otherwise.
std::vector<std::string> Std(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& s : list)
        out.push_back(s.toStdString());
    return out;
}

QStringList TracedRequests(SimProcess& sim, bool bytes) {
    QStringList requests;
    const QString tag = bytes ? QStringLiteral("RQB ") : QStringLiteral("REQ ");
    for (const QString& line : sim.traceLines()) {
        if (line.startsWith(tag)) requests << line.mid(4);
    }
    return requests;
}

// The record lines of a record file without their date and time, and the header before them.
struct RecordText {
    QString header;
    QStringList lines;
};

RecordText SplitRecordFile(const QByteArray& bytes) {
    static const QByteArray kTitles = "DATE\tTIME\tRED";
    RecordText text;
    const qsizetype titles = bytes.indexOf(kTitles);
    const qsizetype body = titles < 0 ? 0 : bytes.indexOf("\r\n", titles) + 2;
    text.header = QString::fromLatin1(bytes.left(body));
    for (const QByteArray& line : bytes.mid(body).split('\n')) {
        if (line.isEmpty()) continue;
        // Date and time are the moment each line was written; TRIGGER and TEMP follow the
        // simulated input and clock. The measured words must be the same.
        const QList<QByteArray> fields = line.split('\t');
        text.lines << QString::fromLatin1(fields.mid(2, 9).join('\t'));
    }
    return text;
}

class Parity : public ScriptedPanelsFixture<SimLinkFixture> {
  protected:
    QTemporaryDir dir;

    void SetUp() override {
        ScriptedPanelsFixture::SetUp();
        if (HasFatalFailure()) return;
        BindParameterCallbacks();
        BindRecorderCallbacks();
        SetCtrlVal(g_ui.conn.sensorId, "");
    }

    // A simulator with the faults and a scene that measures the same colour every time.
    void StartScriptedSim(const QStringList& faults, const char* control) {
        StartSim(faults);
        ASSERT_TRUE(sim.control(QStringLiteral("scene exact 1000,1200,900 noise=0")));
        if (control) {
            ASSERT_TRUE(sim.control(QString::fromLatin1(control)));
        }
    }

    CliResult Cli(const QStringList& args) {
        return CliFixture::RunCli(
            QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port())} + args);
    }

    // Runs body against a fresh simulator and hands back what it received. The window's link
    // stays connected for the window; kolvex-cli makes its own connection.
    template <class Body>
    QStringList Run(const QStringList& faults, const char* control, bool bytes, bool window,
                    Body body) {
        StartScriptedSim(faults, control);
        if (HasFatalFailure()) return {};
        // The trace keeps the lines of the simulator run before this one.
        const qsizetype earlier = TracedRequests(sim, bytes).size();
        if (!window) DisconnectTcpServer(link);
        body();
        DisconnectTcpServer(link);
        sim.stop();
        return TracedRequests(sim, bytes).mid(earlier);
    }
};

struct RecordCase {
    const char* name;
    bool triggered;
    QStringList faults;
    const char* control;  // a control line for the simulator, or nullptr
    int count;
    int lines;  // what both write
};

class RecordParity : public Parity, public testing::WithParamInterface<RecordCase> {};

TEST_P(RecordParity, SameRequestsAndSameLines) {
    const RecordCase& c = GetParam();
    const QString windowFile = dir.filePath(QStringLiteral("window.dat"));
    const QString cliFile = dir.filePath(QStringLiteral("cli.dat"));

    const QStringList windowRequests = Run(c.faults, c.control, false, true, [&] {
        RecorderPageUi& r = g_ui.recorder;
        g_recordFilePath = windowFile;
        SetCtrlVal(r.mode, c.triggered ? 3 : 0);
        FireEvent(r.mode, EVENT_COMMIT);
        SetCtrlVal(r.interval, 0.25);
        SetCtrlVal(r.values, c.count);
        popups->AnswerConfirm(1);
        // The window's triggered recording has no count: STOP once it is reached.
        QTimer stop;
        QObject::connect(&stop, &QTimer::timeout, [&] {
            if (g_run.goRunning == 1 && GetCtrlValDouble(r.frameCounter) >= c.count)
                FireEvent(r.stop, EVENT_COMMIT);
        });
        stop.start(1);
        FireEvent(c.triggered ? r.startTrig : r.start, EVENT_COMMIT);
    });
    const QStringList cliRequests = Run(c.faults, c.control, false, false, [&] {
        QStringList args{"record", "--count", QString::number(c.count), "-o", cliFile};
        args << (c.triggered ? QStringList{"--triggered"} : QStringList{"--interval", "0.25"});
        const CliResult result = Cli(args);
        EXPECT_EQ(result.exitCode, c.lines == c.count ? 0 : 1) << result.err.toStdString();
    });

    EXPECT_EQ(Std(windowRequests), Std(cliRequests));
    const RecordText window = SplitRecordFile(ReadAll(windowFile));
    const RecordText cli = SplitRecordFile(ReadAll(cliFile));
    EXPECT_EQ(window.header.toStdString(), cli.header.toStdString());
    EXPECT_EQ(Std(window.lines), Std(cli.lines));
    EXPECT_EQ(window.lines.size(), c.lines);
    for (const QString& line : window.lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("1000\t1200\t900\t"))) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RecordParity,
    testing::Values(
        RecordCase{"TimedClean", false, {}, nullptr, 3, 3},
        RecordCase{"TimedErrorReply", false, {"error1@cmd=8@every=3"}, nullptr, 5, 2},
        RecordCase{"TimedBadData", false, {"bad-data-crc@cmd=8@every=2@count=1"}, nullptr, 5, 1},
        RecordCase{"TimedDropped", false, {"drop@cmd=8@every=2@count=1"}, nullptr, 5, 1},
        RecordCase{"TimedClosed", false, {"close@cmd=8@every=3"}, nullptr, 5, 2},
        RecordCase{"TriggeredBadFrame",
                   true,
                   {"bad-data-crc@cmd=8@every=4@count=1@unasked"},
                   "in0-period 10",
                   50,
                   3},
        RecordCase{
            "TriggeredSwitchOnRefused", true, {"error1@cmd=30@count=1"}, "in0-period 10", 5, 0}),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// A parameter file with values its controls cannot hold: both front ends list the same items,
// send the defaults in their place, and send the same bytes.
struct SendCase {
    const char* name;
    std::vector<std::pair<QByteArray, QByteArray>> edits;  // of a file the window saved
    const char* listing;                                   // the "Attention!" list
};

class SendParity : public Parity, public testing::WithParamInterface<SendCase> {};

TEST_P(SendParity, SameListAndSameBytes) {
    const SendCase& c = GetParam();
    const QString path = dir.filePath(QStringLiteral("bad.ini"));
    {
        g_parameterBlock = DefaultParameterBlock();
        g_parameterBlock.general[kPwGain] = 2;
        IniText* ini = Ini_New(0);
        PutParameterFileInfo(ini);
        PutParameterSections(ini, g_parameterBlock);
        ASSERT_EQ(Ini_WriteToFile(ini, path.toStdString().c_str()), 0);
        Ini_Dispose(ini);
        QByteArray text = ReadAll(path);
        for (const auto& [from, to] : c.edits) {
            ASSERT_EQ(text.count(from), 1) << from.toStdString();
            text.replace(from, to);
        }
        WriteAll(path, text);
    }
    QStringList windowSaid;
    const QStringList window = Run({}, nullptr, true, true, [&] {
        // What the sensor holds first (its reserved words), then the file, then SEND.
        GetParameters();
        popups->AnswerFile(path, kFileSelectExisting);
        g_app.memoryTarget = kMemFile;
        GetParameters();
        g_app.memoryTarget = kMemRam;
        SendParameters();
        windowSaid = PopupTexts(QStringLiteral("Attention!"));
    });
    CliResult result;
    // The window's load + SEND of such a file is what the command line sends when told to take
    // the defaults.
    const QStringList cli = Run({}, nullptr, true, false, [&] {
        result = Cli({"send", path, "--accept-defaults"});
    });

    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The writes (command 1) byte for byte; the reads before them differ by design.
    const auto writes = [](const QStringList& requests) {
        return requests.filter(QRegularExpression(QStringLiteral("^55 01 ")));
    };
    EXPECT_EQ(writes(window).size(), 3);
    EXPECT_EQ(Std(writes(window)), Std(writes(cli)));
    const QString list = QString::fromLatin1(kMsgMissingParametersHead) + c.listing;
    EXPECT_EQ(Std(windowSaid), Std(QStringList{list}));
    EXPECT_TRUE(QString::fromUtf8(result.err).contains(list)) << result.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    BadValues, SendParity,
    testing::Values(SendCase{"OutOfRange",
                             {{"\r\nPOWER = 500\r\n", "\r\nPOWER = 70000\r\n"},
                              {"AVERAGE = 1\r\n", "AVERAGE = -1\r\n"},
                              {"INTEGRAL = 1\r\n", "INTEGRAL = 251\r\n"}},
                             "POWER\nAVERAGE\nINTEGRAL\n"},
                    SendCase{"NotARingItem",
                             {{"TRIGGER = 0", "TRIGGER = 9"},
                              {"LED MODE = 0", "LED MODE = 4"},
                              {"GAIN = 2", "GAIN = 8"}},
                             "TRIGGER\nLED MODE\nGAIN\n"},
                    SendCase{"MissingOrUnreadable",
                             {{"DYNWIN LO = 3200", "DYNWIN LO = low"},
                              {"MAX VEC NO = 1\r\n", ""},
                              {"EXTERN TEACH = 0\r\n", "EXTERN TEACH = 2.5\r\n"}},
                             "MAX VEC NO\nEXTEACH\nDYNWIN LO\n"}),
    [](const testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

// The hardware file: the same reads, and the same file or none, with and without a failure.
TEST_F(Parity, HardwareFileSameRequestsAndSameFile) {
    for (const char* fault : {"", "error1@cmd=194@count=1", "drop@cmd=102@count=1"}) {
        SCOPED_TRACE(fault);
        const QStringList faults = *fault ? QStringList{fault} : QStringList{};
        const QString windowFile = dir.filePath(QStringLiteral("window.ini"));
        const QString cliFile = dir.filePath(QStringLiteral("cli.ini"));
        QFile::remove(windowFile);
        QFile::remove(cliFile);
        const QStringList window = Run(faults, nullptr, false, true, [&] {
            ASSERT_EQ(IdentifySensor(link), 1);
            popups->AnswerFile(windowFile, kFileSelectNew);
            GenerateHardwareFile();
        });
        const QStringList cli = Run(faults, nullptr, false, false, [&] {
            EXPECT_EQ(Cli({"hwfile", "-o", cliFile}).exitCode, *fault ? 1 : 0);
        });
        EXPECT_EQ(Std(window), Std(cli));
        EXPECT_EQ(ReadAll(windowFile), ReadAll(cliFile));
        EXPECT_EQ(QFile::exists(cliFile), *fault == 0);
    }
}

}  // namespace
