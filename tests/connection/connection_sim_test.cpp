// The connection page against the simulated sensor over real loopback sockets and a real pty:
// how every link failure is presented, TCP connect failures, serial identification and
// silence, the baud-rate index outside the selector's range, and the baud-rate change.
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include "connection_fixture.h"

namespace {

constexpr const char* kBadHeader = "ATTENTION! \nRECEIVED HEADER FRAME IS INCORRECT!";
constexpr const char* kBadData = "ATTENTION! \nRECEIVED DATA FRAME IS INCORRECT!";
constexpr const char* kErrorReply1 = "INVALIDE ORDER NUMBER!\nVERIFY PC AND SENSOR SOFTWARE!";
constexpr const char* kErrorReply2 =
    "COMMUNICATION ERROR ON CONTROL UNIT!\nYOU MAY HAVE TO REDUCE THE BAUDRATE!";
constexpr const char* kServerClosed = "SERVER HAS CLOSED CONNECTION!";

QString ReplyText(Link& link) {
    const char* text = reinterpret_cast<const char*>(link.state.frames.rxArea + kHeaderSize);
    return QString::fromLatin1(text, static_cast<qsizetype>(strnlen(text, kMaxDataBytes)));
}

int FirmwareTransaction(Link& link) {
    return Request(link, 7, 0).status;
}

struct LinkFailureRow {
    const char* name;
    const char* fault;  // switched on for the next firmware request only
    int result;
    // The messages the log shows, each followed by an empty line; none for a success.
    std::vector<const char*> messages;
};

void PrintTo(const LinkFailureRow& row, std::ostream* os) {
    *os << row.name;
}

class LinkFailurePresentation : public ConnectionFixture,
                                public ::testing::WithParamInterface<LinkFailureRow> {};

TEST_P(LinkFailurePresentation, IsShownOnTheConnectionPage) {
    const LinkFailureRow& row = GetParam();
    ConnectTcpThroughPage();
    const QString firmware = Firmware();
    ASSERT_FALSE(firmware.isEmpty());

    // As while GO runs on the parameter page.
    ClearLog();
    SetActiveTabPage(g_ui.main.tab, kPageParameters);
    g_run.goRunning = 1;
    link.state.linkOk = 1;
    ASSERT_TRUE(sim.control(QStringLiteral("fault %1@cmd=7@count=1").arg(row.fault)));

    EXPECT_EQ(FirmwareTransaction(link), row.result);

    if (row.messages.empty()) {
        EXPECT_EQ(ReplyText(link), firmware);
        EXPECT_EQ(Log(), QString());
        EXPECT_EQ(Status(), firmware);
        EXPECT_EQ(GetActiveTabPage(g_ui.main.tab), static_cast<int>(kPageParameters));
        EXPECT_EQ(g_run.goRunning, 1);
        EXPECT_EQ(link.state.linkOk, 1);
        EXPECT_EQ(ConnectionButtonsDimmed(), kAllUsable);
        return;
    }
    QString expected;
    for (const char* message : row.messages)
        expected += QString::fromLatin1(message) + QStringLiteral("\n\n");
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(Status(), QStringLiteral("TIMEOUT!"));
    EXPECT_EQ(GetActiveTabPage(g_ui.main.tab), static_cast<int>(kPageConnection));
    // The presentation leaves the run alone: a loop ends on the outcome its request returned,
    // and in the window the connection page coming to the front stops GO.
    EXPECT_EQ(g_run.goRunning, 1);
    EXPECT_EQ(link.state.linkOk, 0);
    EXPECT_EQ(ConnectionButtonsDimmed(), kAllDimmed);
}

INSTANTIATE_TEST_SUITE_P(
    Link, LinkFailurePresentation,
    ::testing::Values(LinkFailureRow{"HeaderTimeout", "drop", -1, {kTimeoutText}},
                      LinkFailureRow{"DataTimeout", "delay-data:4500", -1, {kTimeoutText}},
                      LinkFailureRow{"BadHeader", "bad-header-crc", -1, {kBadHeader}},
                      LinkFailureRow{"BadDataCrc", "bad-data-crc", -1, {kBadData}},
                      LinkFailureRow{"ErrorReply1", "error1", 1, {kErrorReply1}},
                      LinkFailureRow{"ErrorReply2", "error2", 1, {kErrorReply2}},
                      LinkFailureRow{"ServerClose", "close", -1, {kServerClosed}},
                      // Does not fit the receive area: rejected as a bad header.
                      LinkFailureRow{"Oversize", "oversize", -1, {kBadHeader}},
                      LinkFailureRow{"SplitIntoSingleBytes", "bytewise", 1, {}}),
    [](const ::testing::TestParamInfo<LinkFailureRow>& info) {
        return std::string(info.param.name);
    });

class ConnectionSimTest : public ConnectionFixture {
  protected:
    // Connects over the simulator's pty at 115200 baud; the three buttons end up usable.
    void ConnectOverPty(bool trace = false) {
        SimProcess::Options options;
        options.pty = true;
        options.baudIndex = 4;
        options.trace = trace;
        ASSERT_TRUE(sim.start(options));
        FillPageForSerial(sim.ptyPath(), 4);
        PressTryToConnect();
        ASSERT_EQ(ConnectionButtonsDimmed(), kAllUsable);
    }

    // The operator selects a new baud-rate index and presses Change baud rate.
    void ChangeBaudrateTo(int index) {
        SetCtrlVal(g_ui.conn.baudRate, index);
        FireEvent(g_ui.conn.baudRate, EVENT_VAL_CHANGED);
        FireEvent(g_ui.conn.baudRate, EVENT_COMMIT);
        ASSERT_FALSE(IsCtrlDimmed(g_ui.conn.changeBaud));
        ClearLog();
        FireEvent(g_ui.conn.changeBaud, EVENT_COMMIT);
    }
};

TEST_F(ConnectionSimTest, RefusedTcpPortIsLoggedAndNoFirmwareIsRead) {
    const quint16 port = RefusedPort();
    ASSERT_NE(port, 0);
    FillPageForTcp(port);
    PressTryToConnect();
    EXPECT_EQ(Log(), QStringLiteral("TRY TO CONNECT!\nFailedToConnect\n\n"));
    EXPECT_LT(link.state.openResult, 0);
    EXPECT_EQ(link.state.tcpConnected, 0);
    EXPECT_EQ(Firmware(), QString());
    EXPECT_EQ(Status(), QStringLiteral("TIMEOUT!"));
    EXPECT_EQ(GetActiveTabPage(g_ui.main.tab), static_cast<int>(kPageConnection));
    EXPECT_EQ(ConnectionButtonsDimmed(), kAllDimmed);
    // The attempt is over: the operator may try again.
    EXPECT_FALSE(IsCtrlDimmed(g_ui.conn.tryConnect));
}

TEST_F(ConnectionSimTest, TcpConnectionShowsTheAddressOnTheDataPanel) {
    ConnectTcpThroughPage();
    EXPECT_EQ(Status(), Firmware());
    EXPECT_EQ(GetCtrlValText(g_ui.data.ipAddress), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(g_ui.data.ipAddress->isHidden());
    EXPECT_TRUE(g_ui.data.comPort->isHidden());
    EXPECT_EQ(link.settings.tcpPort, sim.port());
    EXPECT_FALSE(IsCtrlDimmed(g_ui.conn.tryConnect));
    EXPECT_FALSE(IsCtrlDimmed(g_ui.main.go));
}

// While the window waits for a slow sensor the wait cursor is shown; it is gone afterwards.
TEST_F(ConnectionSimTest, WaitCursorWhileTheSensorIsSlow) {
    SimProcess::Options options;
    options.faults = {QStringLiteral("delay-header:600@cmd=7")};
    ASSERT_TRUE(sim.start(options));
    FillPageForTcp(sim.port());
    std::optional<Qt::CursorShape> during;
    QTimer::singleShot(400, [&during] {
        if (const QCursor* cursor = QGuiApplication::overrideCursor()) during = cursor->shape();
    });
    PressTryToConnect();
    ASSERT_FALSE(Firmware().isEmpty());
    EXPECT_EQ(during, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ConnectionSimTest, SerialConnectionIdentifiesTheSensorOverThePty) {
    SimProcess::Options options;
    options.pty = true;
    ASSERT_TRUE(sim.start(options));
    FillPageForSerial(sim.ptyPath(), 4);
    PressTryToConnect();
    ASSERT_FALSE(Firmware().isEmpty());
    EXPECT_EQ(Log(), QStringLiteral("TRY TO CONNECT!\n") + Firmware() + QStringLiteral("\n\n"));
    EXPECT_EQ(Status(), Firmware());
    EXPECT_EQ(ConnectionButtonsDimmed(), kAllUsable);
    EXPECT_FALSE(g_ui.data.comPort->isHidden());
    EXPECT_TRUE(g_ui.data.ipAddress->isHidden());
}

TEST_F(ConnectionSimTest, SilentSerialSensorTimesOutAndThePortStaysOpen) {
    SimProcess::Options options;
    options.pty = true;
    options.faults = {QStringLiteral("silent")};
    ASSERT_TRUE(sim.start(options));
    FillPageForSerial(sim.ptyPath(), 4);
    PressTryToConnect();
    EXPECT_EQ(Log(), QStringLiteral("TRY TO CONNECT!\n") + QString::fromLatin1(kTimeoutText) +
                         QStringLiteral("\n\n"));
    EXPECT_TRUE(ComPortIsOpen(link));
    EXPECT_EQ(Status(), QStringLiteral("TIMEOUT!"));
    EXPECT_EQ(GetActiveTabPage(g_ui.main.tab), static_cast<int>(kPageConnection));
    EXPECT_EQ(ConnectionButtonsDimmed(), kAllDimmed);
}

TEST_F(ConnectionSimTest, BaudRateIndexSevenOpensAt115200) {
    // The simulator listens at 115200 and garbles whatever arrives at another line speed.
    SimProcess::Options options;
    options.pty = true;
    options.baudIndex = 4;
    ASSERT_TRUE(sim.start(options));
    link.settings.protocol = kProtocolRs232;
    link.settings.serialDevice = sim.ptyPath();
    link.settings.baudIndex = 7;
    OpenComPort(link);
    ASSERT_EQ(link.state.openResult, 0);
    ReadFirmwareVersion();
    ASSERT_FALSE(Firmware().isEmpty());
    EXPECT_EQ(Log(), Firmware() + QStringLiteral("\n\n"));
    EXPECT_EQ(ConnectionButtonsDimmed(), kAllUsable);
}

TEST_F(ConnectionSimTest, BaudRateChangeIsLoggedInOrderAndTheSensorAnswersAtTheNewRate) {
    ConnectOverPty(/*trace=*/true);
    const QString firmware = Firmware();
    ASSERT_FALSE(firmware.isEmpty());

    // Only the selector changes: Change baud rate stays usable for sending the new rate.
    ChangeBaudrateTo(1);

    EXPECT_EQ(Log(), QStringLiteral("TRY TO CHANGE BAUDRATE!\nSUCCESS!\nTRY TO CONNECT!\n") +
                         firmware +
                         QStringLiteral("\n\nATTENTION!!!   CONFIRM NEW BAUDRATE WITH EEPROM AND "
                                        "SEND!\n\n"));
    EXPECT_TRUE(sim.waitForTrace(QStringLiteral("BAUD 19200")));
    EXPECT_EQ(link.settings.baudIndex, 1);
    EXPECT_EQ(ConnectionButtonsDimmed(), kAllUsable);
    EXPECT_FALSE(IsCtrlDimmed(g_ui.conn.tryConnect));
}

// The reconnect after a baud-rate change reads the parameters over the controls: with
// changes not sent it asks first, as TRY TO CONNECT does. KEEP CHANGES changes the rate and
// reconnects without reading; CANCEL changes nothing (only Accept waits, the selector moved).
class BaudRateChangeOverUnsentChanges : public ConnectionSimTest,
                                        public ::testing::WithParamInterface<bool> {};

TEST_P(BaudRateChangeOverUnsentChanges, AsksBeforeItReadsOverThem) {
    const bool keep = GetParam();
    ConnectOverPty(/*trace=*/true);
    const int sensorPower = GetCtrlValInt(g_ui.param.power);
    g_ui.param.power->setValue(sensorPower + 17);
    popups->clear();
    popups->AnswerChoice(keep ? 1 : 2);  // KEEP CHANGES or CANCEL
    ChangeBaudrateTo(1);
    ASSERT_EQ(popups->calls().size(), 1u);
    EXPECT_EQ(popups->calls()[0].kind, PopupKind::Choice);
    EXPECT_EQ(GetCtrlValInt(g_ui.param.power), sensorPower + 17);
    if (keep) {
        EXPECT_TRUE(Log().startsWith(QStringLiteral("TRY TO CHANGE BAUDRATE!\nSUCCESS!\n")));
        EXPECT_TRUE(Log().endsWith(
            QStringLiteral("ATTENTION!!!   CONFIRM NEW BAUDRATE WITH EEPROM AND SEND!\n\n")));
        EXPECT_TRUE(sim.waitForTrace(QStringLiteral("BAUD 19200")));
        EXPECT_EQ(ConnectionButtonsDimmed(), kAllUsable);
    } else {
        EXPECT_EQ(Log(), QString());
        EXPECT_EQ(ConnectionButtonsDimmed(), (std::array<bool, 3>{true, false, false}));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, BaudRateChangeOverUnsentChanges, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "KeepChanges" : "Cancel");
                         });

TEST_F(ConnectionSimTest, UnansweredBaudRateChangeStopsAtTheOldRate) {
    ConnectOverPty();
    ASSERT_TRUE(sim.control(QStringLiteral("fault drop@cmd=190@count=1")));
    ChangeBaudrateTo(2);

    EXPECT_EQ(Log(), QStringLiteral("TRY TO CHANGE BAUDRATE!\n") +
                         QString::fromLatin1(kTimeoutText) + QStringLiteral("\n\n"));
    EXPECT_EQ(ConnectionButtonsDimmed(), kAllDimmed);
    // A later reconnect uses the new index; the port itself still runs at the old rate.
    EXPECT_EQ(link.settings.baudIndex, 2);
    EXPECT_FALSE(IsCtrlDimmed(g_ui.conn.tryConnect));
    ASSERT_TRUE(ComPortIsOpen(link));
    ClearLog();
    ReadFirmwareVersion();
    EXPECT_EQ(Log(), Firmware() + QStringLiteral("\n\n"));
}

// An error reply completes the transaction, but the sensor has refused the new rate: the
// change stops there instead of claiming success and leaving the sensor unreachable.
TEST_F(ConnectionSimTest, RefusedBaudRateChangeStopsAtTheOldRate) {
    ConnectOverPty();
    ASSERT_TRUE(sim.control(QStringLiteral("fault error1@cmd=190@count=1")));
    ChangeBaudrateTo(2);

    EXPECT_EQ(Log(), QStringLiteral("TRY TO CHANGE BAUDRATE!\n"
                                    "INVALIDE ORDER NUMBER!\nVERIFY PC AND SENSOR SOFTWARE!\n\n"));
    EXPECT_EQ(ConnectionButtonsDimmed(), kAllDimmed);
    ASSERT_TRUE(ComPortIsOpen(link));
    ClearLog();
    ReadFirmwareVersion();
    EXPECT_EQ(Log(), Firmware() + QStringLiteral("\n\n"));
}

}  // namespace
