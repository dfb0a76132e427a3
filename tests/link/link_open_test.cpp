// Message tables, the error report, and opening the transports where that fails: a device that
// is missing or busy, a refused, unresolvable or unanswered TCP connection. Loopback only.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <QSerialPort>
#include <QTcpServer>
#include <cstdlib>
#include <cstring>
#include <string>

#include "link_fixture.h"

namespace {

// A pseudo-terminal pair made by the test: the slave stands in for a serial device.
struct PtyPair {
    // The master descriptor stays -1 only when posix_openpt itself fails; after a later failure it
    // is open but slavePath is empty, and the destructor still closes it.
    int master = -1;
    std::string slavePath;
    PtyPair() {
        // O_NOCTTY keeps the new terminal from becoming the test process's controlling terminal.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        // The slave cannot be opened until grantpt and unlockpt succeed; on any failure slavePath
        // stays empty, so ok() reports false.
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        // ptsname returns static storage, so its text is copied into the string at once.
        slavePath = ptsname(master);
    }
    ~PtyPair() {
        if (master >= 0) close(master);
    }
    // Both parts are needed: an open master with no slave name is no usable pair.
    bool ok() const { return master >= 0 && !slavePath.empty(); }
};

// snprintf cuts the host and port texts to the fixed buffers and always terminates them; the
// protocol is switched to TCP so the connect path uses these fields.
void SetHost(Link& link, const char* host, const char* port) {
    std::snprintf(link.settings.ipAddress, sizeof link.settings.ipAddress, "%s", host);
    std::snprintf(link.settings.portText, sizeof link.settings.portText, "%s", port);
    link.settings.protocol = kProtocolTcp;
}

// A loopback port with nobody listening: taken from the system, then released.
quint16 ClosedLoopbackPort() {
    // Port 0 asks the system for a free port; once the server closes, a connect to it is refused
    // at once instead of waiting.
    QTcpServer server;
    // 0 means no port could be taken, which the caller asserts against.
    if (!server.listen(QHostAddress::LocalHost, 0)) return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

struct CodeText {
    int code;
    const char* text;
};

// Codes with a text of their own map to it; codes without one, such as -5, -8 and -100, fall back
// to the general RS-232 text.
TEST(LinkMessageTables, SerialOpenTexts) {
    const CodeText table[] = {
        {-1, "Unknown system error"}, {-2, "Invalid port number"},
        {-3, "Port is not open"},     {-4, "Unknown I/0 error"},
        {-6, "No serial port found"}, {-7, "Cannot open port"},
        {-14, "Invalid Baudrate"},    {-99, "Timeout"},
        {-5, "RS-232 error!"},        {-8, "RS-232 error!"},
        {-100, "RS-232 error!"},
    };
    for (const CodeText& row : table)
        EXPECT_STREQ(SerialOpenErrorText(row.code), row.text) << "code " << row.code;
}

TEST(LinkMessageTables, TcpConnectTexts) {
    // The twenty texts in the order of the codes -1 down to -20.
    const char* const texts[] = {"UnableToRegisterService",
                                 "UnableToEstablishConnection",
                                 "ExistingServer",
                                 "FailedToConnect",
                                 "ServerNotRegistered",
                                 "TooManyConversations",
                                 "ReadFailed",
                                 "WriteFailed",
                                 "InvalidParameter",
                                 "OutOfMemory",
                                 "TimeOutError",
                                 "NoConnectionEstablished",
                                 "GeneralIOErr",
                                 "ConnectionClosed",
                                 "UnableToLoadWinsockDLL",
                                 "IncorrectWinsockDLLVersion",
                                 "NetworkSubsystemNotReady",
                                 "ConnectionsStillOpen",
                                 "DisconnectPending",
                                 "InfoNotAvailable"};
    // Index i pairs with code -1 - i: i = 0 gives -1 and "UnableToRegisterService", i = 19 gives
    // -20 and "InfoNotAvailable".
    for (int i = 0; i < 20; ++i)
        EXPECT_STREQ(TcpConnectErrorText(-1 - i), texts[i]) << "code " << -1 - i;
    // Codes past the end of the table, here -21 and -25, get the general failure text.
    EXPECT_STREQ(TcpConnectErrorText(-21), "Connection to server failed");
    EXPECT_STREQ(TcpConnectErrorText(-25), "Connection to server failed");
}

TEST(LinkSettingsTest, BaudRateOfIndexFallsBackTo115200) {
    const int expected[] = {9600, 19200, 38400, 57600, 115200};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(BaudRateOfIndex(i), expected[i]);
    // Indices outside 0..4, above or below, all give 115200.
    EXPECT_EQ(BaudRateOfIndex(5), 115200);
    EXPECT_EQ(BaudRateOfIndex(7), 115200);
    EXPECT_EQ(BaudRateOfIndex(-1), 115200);
}

TEST(LinkSettingsTest, ComNumberNamesTtyS) {
    LinkSettings s;
    s.comPort = 1;
    // COM number n names /dev/ttyS(n-1): 1 gives ttyS0, 4 gives ttyS3.
    EXPECT_EQ(SerialDevicePath(s), QStringLiteral("/dev/ttyS0"));
    s.comPort = 4;
    EXPECT_EQ(SerialDevicePath(s), QStringLiteral("/dev/ttyS3"));
    // A device path that is set wins over the COM number.
    s.serialDevice = QStringLiteral("/tmp/sensor-pty");
    EXPECT_EQ(SerialDevicePath(s), QStringLiteral("/tmp/sensor-pty"));
}

using LinkReportTest = LinkFixture;

TEST_F(LinkReportTest, ClearsLinkOkAndHandsTheTextToTheSink) {
    SetLinkMessage(link, "SOME FAILURE");
    // Reporting hands the stored message to the sink once, clears link-OK and leaves goRunning at
    // 1.
    ReportLinkError(link);
    ExpectReportedRunKept();
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], "SOME FAILURE");
}

TEST_F(LinkReportTest, WithoutSinkOnlyClearsLinkOk) {
    // With no sink nothing is recorded, yet link-OK is still cleared.
    SetLinkReportSink(link, nullptr);
    SetLinkMessage(link, "SOME FAILURE");
    ReportLinkError(link);
    ExpectReportedRunKept();
    EXPECT_TRUE(Reports().empty());
}

TEST_F(LinkReportTest, LongMessageIsTruncatedToTheBuffer) {
    // 400 characters exceed the message buffer: what is kept is the first sizeof - 1 of them,
    // leaving room for the terminator.
    const std::string longText(400, 'X');
    SetLinkMessage(link, longText.c_str());
    EXPECT_EQ(std::strlen(link.state.messageText), sizeof LinkState::messageText - 1);
    EXPECT_EQ(std::string(link.state.messageText),
              longText.substr(0, sizeof LinkState::messageText - 1));
}

TEST_F(LinkReportTest, CodecFailuresGoThroughTheReport) {
    // A header with a broken CRC byte.
    const std::uint8_t header[8] = {0x55, 0x08, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00};
    // CheckReplyHeader reads the frame from rxArea, so the bytes are placed there directly, with
    // no line involved.
    std::memcpy(link.state.frames.rxArea, header, sizeof header);
    const FrameCheck check = CheckReplyHeader(link.state.frames);
    EXPECT_EQ(check, FrameCheck::kBadHeader);
    // The report both stores the text in messageText and hands it to the sink.
    ReportFrameCheck(link, check);
    ExpectReportedRunKept();
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], "ATTENTION! \nRECEIVED HEADER FRAME IS INCORRECT!");
    EXPECT_STREQ(link.state.messageText, "ATTENTION! \nRECEIVED HEADER FRAME IS INCORRECT!");
    // Cleared so that the data-frame report is checked on its own.
    CollectedLinkReports().clear();
    ReportFrameCheck(link, FrameCheck::kBadData);
    EXPECT_EQ(Reports(),
              std::vector<std::string>{"ATTENTION! \nRECEIVED DATA FRAME IS INCORRECT!"});
}

using SerialOpenTest = LinkFixture;

TEST_F(SerialOpenTest, MissingDeviceIsNoSerialPortFound) {
    // A path that does not exist gives a negative open result and the "not found" text.
    link.settings.serialDevice = QStringLiteral("/dev/ttyKOLVEX-no-such-device");
    OpenComPort(link);
    EXPECT_LT(link.state.openResult, 0);
    EXPECT_FALSE(ComPortIsOpen(link));
    ExpectReportedRunKept();
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], "No serial port found");
}

TEST_F(SerialOpenTest, ComZeroIsAnInvalidPortNumber) {
    // COM 0 has no ttyS name, since COM 1 is ttyS0.
    link.settings.comPort = 0;
    OpenComPort(link);
    EXPECT_LT(link.state.openResult, 0);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], "Invalid port number");
}

TEST_F(SerialOpenTest, DeviceHeldByAnotherProgramCannotBeOpened) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    // The second opener holds the slave first; the link's own opening must then be refused.
    QSerialPort other(QString::fromStdString(pty.slavePath));
    ASSERT_TRUE(other.open(QIODevice::ReadWrite)) << other.errorString().toStdString();
    link.settings.serialDevice = QString::fromStdString(pty.slavePath);
    OpenComPort(link);
    EXPECT_LT(link.state.openResult, 0);
    EXPECT_FALSE(ComPortIsOpen(link));
    ExpectReportedRunKept();
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], "Cannot open port");
}

// Each pass opens the same device with no close in between, and every opening must succeed.
TEST_F(SerialOpenTest, OpensAtTheIndexedBaudRateAndReopens) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    link.settings.serialDevice = QString::fromStdString(pty.slavePath);
    struct Case {
        std::int16_t index;
        speed_t speed;
    };
    // Indices 7 and -1 fall back to 115200, as in BaudRateOfIndex.
    const Case cases[] = {{0, B9600},   {1, B19200},  {2, B38400},  {3, B57600},
                          {4, B115200}, {7, B115200}, {-1, B115200}};
    for (const Case& c : cases) {
        link.settings.baudIndex = c.index;
        OpenComPort(link);
        ASSERT_EQ(link.state.openResult, 0) << "index " << c.index;
        ASSERT_TRUE(ComPortIsOpen(link));
        // The master side reads the terminal settings that the device was opened with.
        termios tio{};
        // Master and slave share one terminal, so the settings made on the slave are read here.
        ASSERT_EQ(tcgetattr(pty.master, &tio), 0);
        EXPECT_EQ(cfgetospeed(&tio), c.speed) << "index " << c.index;
        // Eight data bits.
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        // No parity, one stop bit and no hardware flow control.
        EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    }
    EXPECT_TRUE(Reports().empty());
    // Opening is no failure, and what runs is not the port's to stop.
    EXPECT_EQ(g_run.goRunning, 1);
    EXPECT_EQ(link.state.linkOk, 1);
}

using TcpConnectTest = LinkFixture;

TEST_F(TcpConnectTest, RefusedIsFailedToConnect) {
    const quint16 port = ClosedLoopbackPort();
    ASSERT_NE(port, 0);
    SetHost(link, "127.0.0.1", std::to_string(port).c_str());
    ConnectTcpServer(link);
    // The port text is parsed into tcpPort even though the connection then fails.
    EXPECT_EQ(link.settings.tcpPort, port);
    EXPECT_LT(link.state.openResult, 0);
    EXPECT_EQ(link.state.tcpConnected, 0);
    ExpectReportedRunKept();
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], "FailedToConnect");
}

struct UnresolvableCase {
    const char* host;
};

class TcpUnknownHostTest : public LinkFixture,
                           public ::testing::WithParamInterface<UnresolvableCase> {};

// Neither name reaches a name server: ".invalid" is reserved as never resolving, and a name
// with an empty label is rejected by the resolver itself.
TEST_P(TcpUnknownHostTest, IsUnableToEstablishConnection) {
    // The port is never reached: the name fails to resolve first.
    SetHost(link, GetParam().host, "10001");
    ConnectTcpServer(link);
    EXPECT_LT(link.state.openResult, 0);
    EXPECT_EQ(link.state.tcpConnected, 0);
    ExpectReportedRunKept();
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], "UnableToEstablishConnection");
}

INSTANTIATE_TEST_SUITE_P(Names, TcpUnknownHostTest,
                         ::testing::Values(UnresolvableCase{"no-such-host.invalid"},
                                           UnresolvableCase{"NO-SUCH-HOST.INVALID."},
                                           UnresolvableCase{"no..such-host"}));

TEST_F(TcpConnectTest, PortTextThatIsNoPortIsAnInvalidParameter) {
    // Zero, letters, a value above 65535 and a negative value are each refused as a port.
    for (const char* text : {"0", "abc", "70000", "-5"}) {
        // Cleared on each pass, since each attempt must give exactly one report.
        CollectedLinkReports().clear();
        SetHost(link, "127.0.0.1", text);
        ConnectTcpServer(link);
        EXPECT_LT(link.state.openResult, 0) << text;
        ASSERT_EQ(Reports().size(), 1u) << text;
        EXPECT_EQ(Reports()[0], "InvalidParameter") << text;
    }
}

// A listener whose accept queue is full drops further connection requests unanswered, so the
// attempt runs into the connect time-out.
TEST_F(TcpConnectTest, UnansweredConnectIsTimeOutError) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // addr is zero-initialised, so port 0 lets the system choose; getsockname reads the chosen
    // port back.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // A backlog of 0 leaves the accept queue room for so few connections that the filler below
    // fills it.
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const int filler = socket(AF_INET, SOCK_STREAM, 0);
    // The filler's connection completes into the queue and is never accepted, so the link's own
    // attempt finds the queue full.
    ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    SetHost(link, "127.0.0.1", std::to_string(ntohs(addr.sin_port)).c_str());
    link.settings.tcpConnectWait = 0.5;  // what is reported counts here, not how long it took
    ConnectTcpServer(link);
    // Closed only after the attempt, so the queue stays full for the whole connect wait.
    close(filler);
    close(listener);
    EXPECT_LT(link.state.openResult, 0);
    EXPECT_EQ(link.state.tcpConnected, 0);
    ExpectReportedRunKept();
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], "TimeOutError");
}

}  // namespace
