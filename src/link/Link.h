#pragma once
// Link transport and transactions: one sensor, over a serial port or a TCP connection. A Link
// object is one such sensor: its settings, its state and receive area, its transports and where
// its reports go. The window holds one; the command line and the tests may hold many.
// Single-threaded: waits run the event loop, so UI callbacks and TCP data arrive inside them.

#include <QAbstractSocket>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "FrameCodec.h"

class LinkBackend;

// The link's waits as the sensor protocol fixes them, in seconds: the defaults of the settings
// below.
inline constexpr double kReplyHeaderWait = 3.0;
inline constexpr double kReplyDataWait = 3.0;
inline constexpr double kSerialIoTimeout = 2.0;
inline constexpr int kTcpConnectTimeoutMs = 5000;

enum LinkProtocol : std::int16_t { kProtocolRs232 = 0, kProtocolTcp = 1 };

// Connection settings of one link, loaded at start-up and edited on the connection page.
struct LinkSettings {
    std::int16_t protocol = kProtocolRs232;
    std::uint16_t comPort = 1;   // COM n means /dev/ttyS(n-1) unless serialDevice names a device
    std::int16_t baudIndex = 4;  // 0..4 = 9600, 19200, 38400, 57600, 115200; others: 115200
    char ipAddress[256] = "";
    char portText[32] = "10001";
    std::int32_t tcpPort = 0;  // atoi(portText) at each connection attempt
    QString serialDevice;      // device path picked or typed by the operator (may be empty)
    // How long the link waits, in seconds: for a reply's header from the end of sending, for
    // its data part from the accepted header, and for a TCP connection to be made. Not
    // persisted: every start has the protocol's values; tests that are not about a time-out
    // shorten them.
    double replyHeaderWait = kReplyHeaderWait;
    double replyDataWait = kReplyDataWait;
    double tcpConnectWait = kTcpConnectTimeoutMs / 1000.0;
};

// Run-time state of one link.
struct LinkState {
    std::int32_t tcpHandle = 0;  // number of the current TCP connection; 0 = none
    std::int16_t tcpConnected = 0;
    std::int32_t openResult = -1;      // last serial open / TCP connect; negative = failure
    std::int32_t portErrorStatus = 0;  // serial error bits as last read
    std::int32_t receivedCount = 0;    // bytes placed into the receive area (either transport)
    std::int16_t linkOk = 0;           // set to 1 by multi-step operations, 0 by a report
    char messageText[288] = "";
    char firmwareVersion[72] = "";
    std::uint8_t commandInProgress = 1;
    FrameBuffers frames;
    double waitStart = 0.0;
    double elapsed = 0.0;
};

struct LinkCore;

// One sensor's link. Every function below works on the link it is given and touches no other:
// two links exchange with two sensors side by side, each with its own transports and reports.
class Link {
  public:
    Link();
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    LinkSettings settings;
    LinkState state;

    // The transports, sinks and counts behind the functions below (LinkInternal.h).
    LinkCore& core() { return *core_; }
    const LinkCore& core() const { return *core_; }

  private:
    std::unique_ptr<LinkCore> core_;
};

inline constexpr const char* kMsgTimeout =
    "TIMEOUT! \nNO DATA RECEIVED! \nCOMMUNICATION ERROR! \nCHECK POWER SUPPLY AND COM SETTINGS. "
    "\nTRY TO CONNECT AGAIN!";
inline constexpr const char* kMsgErrorReply1 =
    "INVALIDE ORDER NUMBER!\nVERIFY PC AND SENSOR SOFTWARE!";
inline constexpr const char* kMsgErrorReply2 =
    "COMMUNICATION ERROR ON CONTROL UNIT!\nYOU MAY HAVE TO REDUCE THE BAUDRATE!";
inline constexpr const char* kMsgServerClosed = "SERVER HAS CLOSED CONNECTION!";
// A port error or a lost transport while waiting for a frame the sensor sends unasked.
inline constexpr const char* kMsgPortError =
    "TIMEOUT! \nCOMMUNICATION ERROR! \nCHECK POWER SUPPLY AND COM SETTINGS. \nTRY TO CONNECT "
    "AGAIN!";
inline constexpr const char* kMsgBadHeader = "ATTENTION! \nRECEIVED HEADER FRAME IS INCORRECT!";
inline constexpr const char* kMsgBadData = "ATTENTION! \nRECEIVED DATA FRAME IS INCORRECT!";

// Operator text for a negative serial open result (-1 .. -99; others "RS-232 error!").
const char* SerialOpenErrorText(int code);
// Operator text for a negative TCP connect result (-1 .. -20; below that "Connection to
// server failed").
const char* TcpConnectErrorText(int code);

// BaudRateOfIndex (FrameCodec.h): the line rate of a baud-rate index.
// The serial device for the settings: serialDevice, or /dev/ttyS(comPort-1) (on Windows
// COM<comPort>).
QString SerialDevicePath(const LinkSettings& settings);
// The serial ports the system has now, by the names an operator knows them by there (COM3 on
// Windows, /dev/ttyUSB0 elsewhere), sorted.
QStringList AvailableSerialPorts();

void OpenComPort(Link& link);   // (re)opens the serial port; sets openResult, reports failures
void CloseComPort(Link& link);  // closes it if open (result not examined)
void ConnectTcpServer(
    Link& link);  // (re)connects; sets openResult and tcpConnected, reports failures
void DisconnectTcpServer(Link& link);
// True while the serial port is open (it closes itself when the device goes away).
bool ComPortIsOpen(const Link& link);

// The socket's reason when the last TCP connect failed before its time-out (unknown otherwise):
// the connect result alone does not tell a refused connection from an unreachable network.
QAbstractSocket::SocketError LastTcpConnectError(const Link& link);

// Runs every transaction over `backend` instead of the transport the protocol setting names
// (nullptr: back to that one). For tests and fuzzing, with the line in memory (MemoryBackend.h).
void SetLinkBackend(Link& link, LinkBackend* backend);
// The transport the transactions use now (see LinkBackend.h): whether bytes can still arrive,
// whether its loss has been reported already, whether frames behind a bad one can be read.
bool LinkUsable(Link& link);
bool LinkLossReported(Link& link);
bool LinkGoesOnAfterBadFrame(Link& link);

// What one exchange with the sensor came to. Every failure has been reported (its text chosen
// by LinkOutcomeText) before the call that met it returns; a caller decides from the outcome
// alone what its run does next.
enum class LinkOutcome : std::uint8_t {
    kOk,          // a checked reply or frame is in
    kTimeout,     // the reply, or its data part, did not come within its wait
    kClosed,      // the server closed the connection (reported as it closed)
    kBadHeader,   // the header failed its check: start byte, CRC or announced length
    kBadData,     // the data part failed its CRC, or is too short for what it must carry
    kErrorReply,  // error reply 1 or 2: the exchange completed, with no data
    kPortError,   // the transport carries nothing: a port error, a device gone, no connection
};

// True for the outcomes in which no whole reply came: the sensor, or the way to it, is gone.
// A damaged reply or an error reply is not one of them.
constexpr bool ReplyMissing(LinkOutcome outcome) {
    return outcome == LinkOutcome::kTimeout || outcome == LinkOutcome::kClosed ||
           outcome == LinkOutcome::kPortError;
}

// Which wait met a failure: the wait for the reply to a request, or the wait for a frame the
// sensor sends unasked. A reply that did not come is a time-out to the operator whatever ended
// its wait; an unasked frame has no time limit, so only a broken line ends its wait.
enum class LinkWait : std::uint8_t { kReply, kUnasked };

// The operator's text for an outcome met in a wait; errorCode is the error reply's parameter
// (1 or 2). nullptr for kOk and for an error reply with another code (a plain reply).
const char* LinkOutcomeText(LinkOutcome outcome, LinkWait wait, std::uint16_t errorCode = 0);
// Reports an outcome with its text (nothing for kOk).
void ReportLinkOutcome(Link& link, LinkOutcome outcome, LinkWait wait, std::uint16_t errorCode = 0);

// Sends the first n bytes of the outgoing frame and waits for a checked reply (kOk, or
// kErrorReply for a completed error reply); other outcomes have been reported. Bytes left from
// earlier exchanges are dropped first. The request path (Request.h) is the way to use it.
LinkOutcome Transact(Link& link, int n);
// Sends the first n bytes of the outgoing frame and returns at once: nothing received is
// dropped and no reply is awaited (its reply comes behind the unasked frames still on their
// way; take them with ReceiveFrame). kOk when sent; kPortError when the transport is gone
// (reported).
LinkOutcome SendKeepingInput(Link& link, int n);
// Waits up to the reply header wait for a reply header in the receive area and checks it (an
// error reply is reported and comes back as kErrorReply). Then waits up to the reply data wait
// for its data part and checks that.
LinkOutcome WaitReplyHeader(Link& link);
LinkOutcome ReceiveReplyData(Link& link);

// Sleeps in the event loop until count bytes have been placed into the receive area (the wait
// moves what the transport has received there, as the TCP data callback does). Returns 1 when
// they are there; 0 when *running (if given) drops to 0; -1 when the deadline (a Timer() value,
// possibly infinite) passes, the serial port reports an error or the transport is gone.
int WaitForReceivedBytes(Link& link, int count, const std::int16_t* running, double deadline);

// Notes that the first `bytes` of the receive area hold the frame just handed out.
void MarkFrameHandled(Link& link, int bytes);
// Takes the reply or frame at the front of the receive area as handled: bytes that arrived
// behind it (the next unasked frame) move to the front and stay received.
void DropHandledFrame(Link& link);
// Maps a failed check to its outcome and reports it; kGood reports nothing.
void ReportFrameCheck(Link& link, FrameCheck check);

// Copies text into the message buffer (truncated to fit).
void SetLinkMessage(Link& link, const char* text);
// Clears the link-OK flag and hands the message text to the report sink. What runs is not the
// link's to stop: each loop ends on the outcomes its calls return.
void ReportLinkError(Link& link);
// Reports made so far, by the link or through it (a plausibility count, a short reply). A run
// that ends at any report the operator is shown compares it before and after its steps.
unsigned LinkReportsMade(const Link& link);

// Presents a reported link failure; the GUI's sink writes the connection log, the status
// display, dims the connection-dependent buttons and brings the connection page to front.
using LinkReportSink = std::function<void(const char* message)>;
void SetLinkReportSink(Link& link, LinkReportSink sink);

// Told true when the operator has to wait for the sensor (at once for a TCP connect, after
// kBusyAfter seconds of a transaction's wait for its reply) and false when that wait is over;
// the window shows the wait cursor meanwhile. Quick replies never reach it, so GO does not make
// the cursor flicker. Waits for frames the sensor sends unasked are the operator's to end
// (BREAK, STOP) and do not count.
inline constexpr double kBusyAfter = 0.1;
using LinkBusySink = std::function<void(bool busy)>;
void SetLinkBusySink(Link& link, LinkBusySink sink);
