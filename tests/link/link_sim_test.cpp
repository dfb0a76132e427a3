// Transactions against the simulated sensor over a real loopback socket and a real pty: the
// good path, every failure of the link's failure table, and a serial device that vanishes.
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

#include "Clock.h"
#include "Wait.h"
#include "link_fixture.h"
#include "support/SimLink.h"
#include "support/SimProcess.h"

namespace {

constexpr const char* kBadHeader = "ATTENTION! \nRECEIVED HEADER FRAME IS INCORRECT!";
constexpr const char* kBadData = "ATTENTION! \nRECEIVED DATA FRAME IS INCORRECT!";
constexpr const char* kTimeoutText =
    "TIMEOUT! \nNO DATA RECEIVED! \nCOMMUNICATION ERROR! \nCHECK POWER SUPPLY AND COM SETTINGS. "
    "\nTRY TO CONNECT AGAIN!";

class SimLinkTest : public LinkFixture {
  protected:
    void TearDown() override {
        LinkFixture::TearDown();
        sim.stop();
    }

    void ConnectTcp(const QStringList& faults = {}) {
        SimProcess::Options options;
        options.faults = faults;
        ASSERT_TRUE(sim.start(options));
        PointLinkAtSim(link, sim.port());
        ConnectTcpServer(link);
        ASSERT_EQ(link.state.openResult, 0);
        ASSERT_EQ(link.state.tcpConnected, 1);
    }

    // Opens the simulator's pty, by its device path or by the given name for it.
    void OpenPty(SimProcess::Options options, std::int16_t baudIndex = 4,
                 const QString& device = QString()) {
        options.pty = true;
        ASSERT_TRUE(sim.start(options));
        link.settings.protocol = kProtocolRs232;
        link.settings.serialDevice = device.isEmpty() ? sim.ptyPath() : device;
        link.settings.baudIndex = baudIndex;
        OpenComPort(link);
        ASSERT_EQ(link.state.openResult, 0);
        ASSERT_TRUE(ComPortIsOpen(link));
        g_run.goRunning = 1;  // the open stopped GO; the transactions below run as in GO
    }

    // Command 7: the reply data is the firmware version text.
    int ReadVersion() { return Request(link, 7, 0).status; }
    std::string ReplyText() const {
        const char* text = reinterpret_cast<const char*>(link.state.frames.rxArea + kHeaderSize);
        return std::string(text, strnlen(text, kMaxDataBytes));
    }
    // A good version reply: a text filling the data part but its terminating zero.
    void ExpectVersionReply() const {
        const std::string text = ReplyText();
        EXPECT_EQ(link.state.frames.reply.command, 7);
        EXPECT_GT(text.size(), 0u);
        EXPECT_LE(text.size(), link.state.frames.reply.length);
        EXPECT_NE(text.find("FW"), std::string::npos) << text;
    }

    SimProcess sim;
};

TEST_F(SimLinkTest, TcpTransactionReadsTheReply) {
    ConnectTcp();
    ASSERT_EQ(ReadVersion(), 1);
    ExpectVersionReply();
    EXPECT_EQ(link.state.receivedCount, 8 + link.state.frames.reply.length);
    // A data frame right after it: the receive area starts again at byte 0.
    ASSERT_EQ(Request(link, 8, 0).status, 1);
    EXPECT_EQ(link.state.frames.reply.command, 8);
    EXPECT_GE(link.state.frames.reply.length, 40);
    EXPECT_TRUE(Reports().empty());
    ExpectFlagsKept();
}

TEST_F(SimLinkTest, TcpReplySplitIntoSingleBytesIsAssembledInOrder) {
    ConnectTcp({QStringLiteral("bytewise")});
    ASSERT_EQ(ReadVersion(), 1);
    ExpectVersionReply();
    EXPECT_TRUE(Reports().empty());
    ExpectFlagsKept();
}

struct FailureRow {
    const char* name;
    const char* fault;
    int result;
    std::vector<std::string> reports;
    // Reply fields afterwards; 99 and 1234 are those of an earlier reply, which only a header
    // that passes the check replaces.
    int replyCommand;
    int replyParameter;
    bool staysConnected;
    friend void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.name; }
};

class TcpFailureTable : public SimLinkTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(TcpFailureTable, ReportsItsTextAndResult) {
    const FailureRow& row = GetParam();
    ConnectTcp({QString::fromLatin1(row.fault)});
    link.state.frames.reply = ReplyFields{99, 1234, 0, 0x5A};  // an earlier reply
    EXPECT_EQ(ReadVersion(), row.result);
    EXPECT_EQ(Reports(), row.reports);
    ExpectReportedRunKept();
    EXPECT_EQ(link.state.tcpConnected, row.staysConnected ? 1 : 0);
    EXPECT_EQ(link.state.frames.reply.command, row.replyCommand);
    EXPECT_EQ(link.state.frames.reply.parameter, row.replyParameter);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TcpFailureTable,
    ::testing::Values(
        FailureRow{"HeaderLate", "delay-header:4500", -1, {kTimeoutText}, 99, 1234, true},
        FailureRow{"NoReply", "drop", -1, {kTimeoutText}, 99, 1234, true},
        // The header is in time, the data part is not: a time-out, not a data CRC failure.
        FailureRow{"DataLate", "delay-data:4500", -1, {kTimeoutText}, 7, 0, true},
        FailureRow{"BadHeaderCrc", "bad-header-crc", -1, {kBadHeader}, 99, 1234, true},
        FailureRow{"BadDataCrc", "bad-data-crc", -1, {kBadData}, 7, 0, true},
        FailureRow{"ErrorReply1",
                   "error1",
                   1,
                   {"INVALIDE ORDER NUMBER!\nVERIFY PC AND SENSOR SOFTWARE!"},
                   0,
                   1,
                   true},
        FailureRow{"ErrorReply2",
                   "error2",
                   1,
                   {"COMMUNICATION ERROR ON CONTROL UNIT!\nYOU MAY HAVE TO REDUCE THE BAUDRATE!"},
                   0,
                   2,
                   true},
        // More than 2040 data bytes announced: the header is refused.
        FailureRow{"Oversize", "oversize", -1, {kBadHeader}, 99, 1234, true},
        FailureRow{"ServerClose", "close", -1, {"SERVER HAS CLOSED CONNECTION!"}, 99, 1234, false}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

// The other tests here (and the fault matrix) shorten the waits; these keep the protocol's: a
// header 2.5 s after the request, and its data part 2.5 s after the header, are taken (each wait
// is a window of its own), while a sensor that stays silent is given up 3 s after the request
// and no sooner.
TEST_F(SimLinkTest, RepliesAreAwaitedForTheProtocolsThreeSeconds) {
    ConnectTcp({QStringLiteral("delay-header:2500@cmd=7@count=1"),
                QStringLiteral("delay-data:2500@cmd=7@count=1"), QStringLiteral("silent@cmd=8")});
    ASSERT_EQ(ReadVersion(), 1);
    ExpectVersionReply();
    const double start = Timer();
    EXPECT_EQ(Request(link, 8, 0).status, -1);
    EXPECT_GE(Timer() - start, 3.0);
    EXPECT_EQ(Reports(), std::vector<std::string>{kTimeoutText});
}

TEST_F(SimLinkTest, AfterAServerCloseTransactionsTimeOutUntilReconnected) {
    ConnectTcp({QStringLiteral("close@count=1")});
    EXPECT_EQ(ReadVersion(), -1);
    CollectedLinkReports().clear();
    EXPECT_EQ(ReadVersion(), -1);
    EXPECT_EQ(Reports(), std::vector<std::string>{kTimeoutText});
    CollectedLinkReports().clear();
    ConnectTcpServer(link);
    ASSERT_EQ(link.state.openResult, 0);
    ASSERT_EQ(ReadVersion(), 1);
    ExpectVersionReply();
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SimLinkTest, OversizeReplyFillsTheReceiveAreaAndNoMore) {
    ConnectTcp({QStringLiteral("oversize@count=1")});
    link.state.frames.rxWords[0] = 0xBEEF;  // lies right behind the receive area
    EXPECT_EQ(ReadVersion(), -1);
    EXPECT_EQ(Reports(), std::vector<std::string>{kBadHeader});
    // The announced bytes keep coming in one piece; the area takes 2048 of them.
    EXPECT_EQ(WaitForReceivedBytes(link, 2048, nullptr, Timer() + 3.0), 1);
    EXPECT_EQ(link.state.receivedCount, 2048);
    EXPECT_EQ(link.state.frames.rxWords[0], 0xBEEF);
    // The next transaction starts clean: what did not fit is dropped.
    CollectedLinkReports().clear();
    ASSERT_EQ(ReadVersion(), 1);
    ExpectVersionReply();
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SimLinkTest, WaitForFramesEndsWhenTheRunningFlagDrops) {
    ConnectTcp();
    link.state.receivedCount = 0;
    QTimer::singleShot(50, [] { g_run.goRunning = 0; });
    EXPECT_EQ(
        WaitForReceivedBytes(link, 8, &g_run.goRunning, std::numeric_limits<double>::infinity()),
        0);
    EXPECT_TRUE(Reports().empty());
}

class UnsolicitedFrames : public SimLinkTest, public ::testing::WithParamInterface<bool> {};

// Triggered output: after command 30 the sensor sends data frames by itself; they are read as
// the recorder reads them.
TEST_P(UnsolicitedFrames, ArriveAndPassTheChecks) {
    const bool serial = GetParam();
    if (serial)
        OpenPty({});
    else
        ConnectTcp();
    ASSERT_TRUE(Request(link, 30, 1).Ok());
    g_run.goRunning = 1;
    for (int frame = 0; frame < 2; ++frame) {
        const LinkReply reply = ReceiveFrame(link, &g_run.goRunning);
        ASSERT_EQ(reply.status, 1) << frame;
        EXPECT_EQ(reply.header.command, 8) << frame;
        EXPECT_GE(reply.header.length, 40);
    }
    Request(link, 30, 0);  // the stop's reply may come after frames still under way
    EXPECT_TRUE(Reports().empty());
}

// Triggered frames that pile up while the program is busy arrive together: many in one TCP
// chunk, more than the receive area holds, or many in the serial queue. Each comes out whole,
// in turn; a frame cut or skipped would leave the next one misframed and fail its header check.
TEST_P(UnsolicitedFrames, BackToBackFramesComeOutOneByOne) {
    SimProcess::Options options;
    options.extraArgs = {QStringLiteral("--in0-period-ms"), QStringLiteral("2")};
    if (GetParam()) {
        OpenPty(options);
    } else {
        ASSERT_TRUE(sim.start(options));
        PointLinkAtSim(link, sim.port());
        ConnectTcpServer(link);
        ASSERT_EQ(link.state.tcpConnected, 1);
    }
    ASSERT_TRUE(Request(link, 30, 1).Ok());
    g_run.goRunning = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // about 100 triggers
    for (int frame = 0; frame < 90; ++frame) {
        const LinkReply reply = ReceiveFrame(link, &g_run.goRunning);
        ASSERT_EQ(reply.status, 1) << frame;
        ASSERT_EQ(reply.header.command, 8) << frame;
        ASSERT_EQ(reply.header.length, 40) << frame;
    }
    Request(link, 30, 0);
    EXPECT_TRUE(Reports().empty());
}

INSTANTIATE_TEST_SUITE_P(Transports, UnsolicitedFrames, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Serial" : "Tcp");
                         });

TEST_F(SimLinkTest, SerialTransactionReadsTheReply) {
    OpenPty({});
    ASSERT_EQ(ReadVersion(), 1);
    ExpectVersionReply();
    ASSERT_EQ(Request(link, 8, 0).status, 1);
    EXPECT_EQ(link.state.frames.reply.command, 8);
    EXPECT_GE(link.state.frames.reply.length, 40);
    EXPECT_TRUE(Reports().empty());
    ExpectFlagsKept();
}

TEST_F(SimLinkTest, SerialIndexSevenTalksToASensorAt115200) {
    SimProcess::Options options;
    options.baudIndex = 4;
    options.pace = true;
    OpenPty(options, 7);
    ASSERT_EQ(ReadVersion(), 1);
    ExpectVersionReply();
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SimLinkTest, SerialSilenceTimesOutAndKeepsThePortOpen) {
    SimProcess::Options options;
    options.faults = {QStringLiteral("silent")};
    OpenPty(options);
    EXPECT_EQ(ReadVersion(), -1);
    EXPECT_EQ(Reports(), std::vector<std::string>{kTimeoutText});
    ExpectReportedRunKept();
    EXPECT_TRUE(ComPortIsOpen(link));
}

TEST_F(SimLinkTest, SerialBadDataCrcIsReported) {
    SimProcess::Options options;
    options.faults = {QStringLiteral("bad-data-crc")};
    OpenPty(options);
    EXPECT_EQ(ReadVersion(), -1);
    EXPECT_EQ(Reports(), std::vector<std::string>{kBadData});
    ExpectReportedRunKept();
}

// Bytes that follow a reply belong to no transaction: the next request starts on empty
// queues, whether the stray bytes were already taken into the port's buffer (the event loop
// ran meanwhile) or still sit in the system's input queue (it did not).
class SerialStrayBytes : public SimLinkTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SerialStrayBytes, AreDiscardedBeforeTheNextRequest) {
    const bool eventsRan = GetParam();
    SimProcess::Options options;
    options.faults = {QStringLiteral("garbage@count=1")};
    OpenPty(options);
    ASSERT_EQ(ReadVersion(), 1);
    ExpectVersionReply();
    // Long enough for the 16 stray bytes to arrive.
    if (eventsRan)
        DelayWithEvents(0.2);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(ReadVersion(), 1);
    ExpectVersionReply();
    EXPECT_TRUE(Reports().empty());
}

INSTANTIATE_TEST_SUITE_P(WhereTheyWait, SerialStrayBytes, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "InThePortBuffer"
                                                           : "InTheSystemQueue");
                         });

std::vector<bool> g_busyCalls;

// The operator is shown that he waits for the sensor: at once for a TCP connect, after a
// moment for a reply that is slow or never comes; quick replies (GO's thousands a second)
// leave the cursor alone.
TEST_F(SimLinkTest, SlowRepliesAndConnectsTellTheBusySink) {
    ShortenLinkWaits(link);
    g_busyCalls.clear();
    SetLinkBusySink(link, [](bool busy) { g_busyCalls.push_back(busy); });
    ConnectTcp({QStringLiteral("delay-header:400@cmd=7@count=1"), QStringLiteral("silent@cmd=8")});
    EXPECT_EQ(g_busyCalls, (std::vector<bool>{true, false}));

    g_busyCalls.clear();
    ASSERT_EQ(Request(link, 2, 0).status, 1);
    EXPECT_TRUE(g_busyCalls.empty());
    ASSERT_EQ(ReadVersion(), 1);
    EXPECT_EQ(g_busyCalls, (std::vector<bool>{true, false}));

    g_busyCalls.clear();
    EXPECT_EQ(Request(link, 8, 0).status, -1);
    EXPECT_EQ(g_busyCalls, (std::vector<bool>{true, false}));
    SetLinkBusySink(link, nullptr);
}

TEST_F(SimLinkTest, SerialDeviceThatVanishesFailsAndCanBeReopened) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString device = dir.filePath(QStringLiteral("sensor"));
    SimProcess::Options options;
    options.extraArgs = {QStringLiteral("--pty"), device};
    // The reply is held back long enough for the device to vanish in the middle.
    options.faults = {QStringLiteral("delay-header:2000")};
    OpenPty(options, 4, device);
    QTimer::singleShot(300, [this] { sim.stop(); });
    EXPECT_EQ(ReadVersion(), -1);
    EXPECT_EQ(Reports(), std::vector<std::string>{kTimeoutText});
    ExpectReportedRunKept();
    EXPECT_FALSE(ComPortIsOpen(link));

    // The device comes back under the same name.
    CollectedLinkReports().clear();
    options.faults.clear();
    ASSERT_TRUE(sim.start(options));
    link.settings.serialDevice = device;
    OpenComPort(link);
    ASSERT_EQ(link.state.openResult, 0);
    ASSERT_EQ(ReadVersion(), 1);
    ExpectVersionReply();
    EXPECT_TRUE(Reports().empty());
}

}  // namespace
