// kolvex-cli record and scan against the simulated sensor: the lines and samples are the words
// of the frames the simulator sent, and Ctrl+C ends a triggered recording cleanly.

#include <signal.h>

#include <QDeadlineTimer>
#include <QThread>
#include <array>
#include <vector>

#include "cli/cli_fixture.h"
#include "support/SimTrace.h"

namespace {

using Words4 = std::array<unsigned, 4>;

std::vector<Words4> TracedWords(SimProcess& sim, const QString& tag) {
    return TracedFrameWords<unsigned>(sim, tag);
}

// RED, GREEN, BLUE and X of every data line of a record file (after its header).
std::vector<Words4> RecordedWords(const QByteArray& file) {
    std::vector<Words4> words;
    const QList<QByteArray> lines = file.split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> cells = line.trimmed().split('\t');
        if (cells.size() != 13 || cells[0] == "DATE") continue;
        words.push_back(
            {cells[2].toUInt(), cells[3].toUInt(), cells[4].toUInt(), cells[5].toUInt()});
    }
    return words;
}

}  // namespace

TEST_F(CliFixture, TimedRecordWritesOneLinePerDataFrame) {
    StartSim();
    const CliResult result = Cli(
        {"record", "--count", "3", "--interval", "0.25", "-o", Path("r.dat"), "--id", "LINE 4"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QByteArray file = ReadAll(Path("r.dat"));
    EXPECT_TRUE(
        file.startsWith("\nRECORD RESULTS OF: KOLVEX-Dodid V1.1\r\nPANEL ID: LINE 4\r\n\r\n"
                        "DATE\tTIME\tRED\t"))
        << file.left(120).toStdString();
    ASSERT_TRUE(sim.waitForTrace(QStringLiteral("DISCONNECT")));
    const std::vector<Words4> sent = TracedWords(sim, QStringLiteral("REP cmd=8 "));
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_EQ(RecordedWords(file), sent);

    // Without -o the same format goes to standard output.
    const CliResult piped = Cli({"record", "--count", "1", "--interval", "0.25"});
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_TRUE(piped.out.startsWith("\nRECORD RESULTS OF: KOLVEX-Dodid V1.1\r\n\r\nDATE\t"));
    EXPECT_EQ(RecordedWords(piped.out).size(), 1u);
}

// Ctrl+C: the triggered output is switched off, and every frame the sensor sent, the late ones
// included, is a complete line of the file.
TEST_F(CliFixture, CtrlCEndsATriggeredRecordingCleanly) {
    StartSim();
    ASSERT_TRUE(sim.control(QStringLiteral("in0-period 5")));
    QProcess process;
    process.start(
        QStringLiteral(KOLVEX_CLI_PATH),
        LinkArgs() + QStringList{"record", "--triggered", "--count", "65535", "-o", Path("t.dat")});
    ASSERT_TRUE(process.waitForStarted(5000));
    ASSERT_TRUE(sim.waitForTrace(QStringLiteral("FRM cmd=8 "), 10000));
    QDeadlineTimer deadline(10000);
    while (RecordedWords(ReadAll(Path("t.dat"))).size() < 5 && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGINT), 0);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    ASSERT_TRUE(sim.waitForTrace(QStringLiteral("DISCONNECT")));
    QStringList requests = SimRequests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_TRUE(requests.back().startsWith(QStringLiteral("cmd=30 par=0 ")))
        << requests.join(QStringLiteral(" | ")).toStdString();
    const QByteArray file = ReadAll(Path("t.dat"));
    EXPECT_TRUE(file.endsWith("\r\n"));
    const std::vector<Words4> sent = TracedWords(sim, QStringLiteral("FRM cmd=8 "));
    EXPECT_GE(sent.size(), 5u);
    EXPECT_EQ(RecordedWords(file), sent);
}

// A switch-on that fails with a bad header leaves the rest of its reply in the stream: the
// switch-off drops it, so the failure is printed once and no line is recorded.
TEST_F(CliFixture, FailedSwitchOnIsReportedOnceAndTheOutputSwitchedOff) {
    StartSim(false, {QStringLiteral("bad-header-crc@cmd=30@count=1")});
    ASSERT_TRUE(sim.control(QStringLiteral("in0-period 4")));
    const CliResult result = Cli({"record", "--triggered", "--count", "3", "-o", Path("t.dat")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.count("RECEIVED HEADER FRAME IS INCORRECT!"), 1)
        << result.err.toStdString();
    ASSERT_TRUE(sim.waitForTrace(QStringLiteral("DISCONNECT")));
    EXPECT_EQ(SimRequests().filter(QStringLiteral("cmd=30 ")),
              (QStringList{"cmd=30 par=1 len=0", "cmd=30 par=0 len=0"}));
    EXPECT_TRUE(RecordedWords(ReadAll(Path("t.dat"))).empty());
}

// SINGLE SHOT keeps the ring order, so the first samples are the first words of the four trace
// frames; the simulator's cycle-time reply (2500 / (1000000 x 0.01) = 0.25 ms) times the scan
// rate spaces the samples.
TEST_F(CliFixture, SingleShotScanAsCsv) {
    StartSim();
    const CliResult result = Cli({"scan", "--trigger-mode", "0", "--rate", "2"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    ASSERT_TRUE(sim.waitForTrace(QStringLiteral("DISCONNECT")));
    ASSERT_EQ(TracedWords(sim, QStringLiteral("REP cmd=105 ")),
              (std::vector<Words4>{{0x09c4, 0, 0x4240, 0x000f}}));
    const std::vector<Words4> frames = TracedWords(sim, QStringLiteral("FRM cmd=110 "));
    ASSERT_EQ(frames.size(), 4u);

    const QList<QByteArray> lines = result.out.split('\n');
    ASSERT_EQ(lines.size(), 130);  // the heading, 128 samples, and the empty rest after the last
    EXPECT_EQ(lines[0], "sample,trace1,trace2,trace3,digital0,digital1,time_ms");
    const char* times[] = {"0", "0.5", "1", "1.5"};
    for (std::size_t i = 0; i < 4; ++i) {
        const unsigned state = frames[3][i];
        const QByteArray expected = QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                                        .arg(i)
                                        .arg(frames[0][i])
                                        .arg(frames[1][i])
                                        .arg(frames[2][i])
                                        .arg(state & 1u)
                                        .arg((state >> 1) & 1u)
                                        .arg(QLatin1String(times[i]))
                                        .toLatin1();
        EXPECT_EQ(lines[static_cast<int>(i) + 1], expected);
    }
    EXPECT_TRUE(lines[128].startsWith("127,"));
}

TEST_F(CliFixture, CtrlCBreaksAScanWaitingForItsTrigger) {
    StartSim();
    QProcess process;
    // A rising edge above the 12-bit full scale never comes.
    process.start(QStringLiteral(KOLVEX_CLI_PATH),
                  LinkArgs() + QStringList{"scan", "--trigger-mode", "1", "--level", "4095", "-o",
                                           Path("s.csv")});
    ASSERT_TRUE(process.waitForStarted(5000));
    ASSERT_TRUE(sim.waitForTrace(QStringLiteral("REQ cmd=110 par=1 "), 10000));
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGINT), 0);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(sim.waitForTrace(QStringLiteral("REQ cmd=110 par=0 ")));
    EXPECT_FALSE(QFile::exists(Path("s.csv")));
}

// Trace frames that never come: the scan is broken off at its time limit, with a line saying
// so and nothing written. SINGLE SHOT's default comes from its settings (the simulator's
// 0.25 ms cycle, rate 1: 0.032 s recording, 0.048 s with its half, plus 5 s); a trigger that
// never comes waits as long as --timeout says.
TEST_F(CliFixture, ScanThatGetsNoTracesEndsAtItsTimeLimit) {
    StartSim();
    const struct {
        const char* name;
        const char* fault;
        QStringList args;
        QByteArray line;
    } cases[] = {
        {"single shot, its frames lost",
         "fault drop@cmd=110@unasked",
         {"scan", "--trigger-mode", "0"},
         "kolvex-cli: no traces came within 5.0 s of the scan's start: scan broken off "
         "(--timeout SEC sets the limit)\n"},
        {"rising edge that never comes",
         "clear",
         {"scan", "--trigger-mode", "1", "--level", "4095", "--timeout", "1.5"},
         "kolvex-cli: no traces came within 1.5 s of the scan's start: scan broken off "
         "(--timeout SEC sets the limit)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sim.control(QString::fromLatin1(c.fault)));
        const qsizetype before = SimRequests().size();
        const qsizetype closedBefore = sim.traceLines().filter(QStringLiteral("DISCONNECT")).size();
        const CliResult result = Cli(c.args + QStringList{"-o", Path("s.csv")});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.endsWith(c.line)) << result.err.toStdString();
        EXPECT_FALSE(QFile::exists(Path("s.csv")));
        // The sensor, still armed, got the break.
        QDeadlineTimer deadline(5000);
        while (sim.traceLines().filter(QStringLiteral("DISCONNECT")).size() == closedBefore &&
               !deadline.hasExpired()) {
            QThread::msleep(20);
        }
        const QStringList requests = SimRequests().mid(before);
        EXPECT_EQ(requests.filter(QStringLiteral("cmd=110 ")),
                  (QStringList{"cmd=110 par=1 len=10", "cmd=110 par=0 len=0"}));
    }
}

// What the window's controls cannot hold is refused before the sensor is reached, with the
// range (the scope page's, from the scan settings' descriptors; the recorder's minimum
// interval) in the message: the recording would otherwise run at another rate than asked, the
// scan arm the sensor with a level the window never sends.
TEST_F(CliFixture, OptionsTheWindowCannotHoldAreRefusedBeforeAnythingIsSent) {
    StartSim();
    const struct {
        QStringList args;
        QByteArray line;
    } cases[] = {
        {{"record", "--count", "6", "--interval", "0.1"},
         "kolvex-cli: --interval takes seconds, at least 0.25, not '0.1'\n"},
        {{"record", "--count", "1", "--interval", "0"},
         "kolvex-cli: --interval takes seconds, at least 0.25, not '0'\n"},
        {{"record", "--count", "1", "--interval", "inf"},
         "kolvex-cli: --interval takes seconds, at least 0.25, not 'inf'\n"},
        {{"scan", "--trigger-mode", "1", "--level", "5000"},
         "kolvex-cli: --level (TRIGGER LEVEL) takes 0..4095, not '5000'\n"},
        {{"scan", "--pre-trigger", "129"},
         "kolvex-cli: --pre-trigger (PRE TRIGGER) takes 0..128, not '129'\n"},
        {{"scan", "--rate", "0"}, "kolvex-cli: --rate (SCAN RATE) takes 1..65535, not '0'\n"},
        {{"scan", "--trigger-mode", "5"},
         "kolvex-cli: --trigger-mode (TRIGGER MODE) takes 0 SINGLE SHOT, 1 RISING EDGE, "
         "2 FALLING EDGE, 3 INTERNAL C-No.0, 4 EXTERNAL IN0, not '5'\n"},
        {{"scan", "--signal", "2"},
         "kolvex-cli: --signal (RECORD SIGNAL) takes 0 RED GREEN BLUE, 1 X Y INT / s i M, "
         "not '2'\n"},
        {{"scan", "--level", "65536"},
         "kolvex-cli: --level (TRIGGER LEVEL) takes 0..4095, not '65536'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliResult result = Cli(c.args + QStringList{"-o", Path("out")});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.line);
        EXPECT_FALSE(QFile::exists(Path("out")));
    }
    // The first request the simulator ever got is the firmware read that marks the end.
    ASSERT_EQ(Cli({"info"}).exitCode, 0);
    ASSERT_TRUE(sim.waitForTrace(QStringLiteral("REQ cmd=7 ")));
    EXPECT_EQ(SimRequests(), QStringList{QStringLiteral("cmd=7 par=0 len=0")});
}
