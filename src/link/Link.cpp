#include "Link.h"

#include <QAbstractSocket>
#include <QSerialPort>
#include <QTcpSocket>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

#include "Clock.h"
#include "RunState.h"
#include "Wait.h"

LinkSettings g_linkSettings;
LinkState g_link;

namespace {

LinkReportSink g_reportSink = nullptr;
// Bytes at the front of the receive area taken by the reply or frame last handed out; what
// lies behind them arrived after it and is kept for the next unasked frame.
int g_handledBytes = 0;

LinkBusySink g_busySink = nullptr;
bool g_busyShown = false;

void ShowBusy() {
    if (g_busyShown || !g_busySink) return;
    g_busyShown = true;
    g_busySink(true);
}

void EndBusy() {
    if (!g_busyShown) return;
    g_busyShown = false;
    if (g_busySink) g_busySink(false);
}

// Serial open results (negative) for the conditions the operator can act on.
constexpr int kComUnknownSystemError = -1;
constexpr int kComInvalidPortNumber = -2;
constexpr int kComPortNotOpen = -3;
constexpr int kComIoError = -4;
constexpr int kComNoSerialPort = -6;
constexpr int kComCannotOpen = -7;
constexpr int kComInvalidBaudrate = -14;
constexpr int kComTimeout = -99;

// TCP connect results (negative).
constexpr int kTcpUnableToEstablishConnection = -2;
constexpr int kTcpFailedToConnect = -4;
constexpr int kTcpInvalidParameter = -9;
constexpr int kTcpOutOfMemory = -10;
constexpr int kTcpTimeOutError = -11;
constexpr int kTcpGeneralIoErr = -13;
constexpr int kTcpConnectionClosed = -14;

// The transport objects live for the whole run; a transaction allocates nothing of its own.
QSerialPort* g_serialPort = nullptr;
QTcpSocket* g_tcpSocket = nullptr;
// Handle of the connection the socket carries now; events of a dropped one are ignored.
std::int32_t g_socketHandle = 0;
std::int32_t g_lastHandle = 0;

int ComOpenResultOf(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return kComNoSerialPort;
        case QSerialPort::PermissionError:  // busy (locked by another program) or no rights
        case QSerialPort::OpenError:
        case QSerialPort::UnsupportedOperationError:
            return kComCannotOpen;
        case QSerialPort::ResourceError:
        case QSerialPort::ReadError:
        case QSerialPort::WriteError:
            return kComIoError;
        case QSerialPort::NotOpenError:
            return kComPortNotOpen;
        case QSerialPort::TimeoutError:
            return kComTimeout;
        default:
            return kComUnknownSystemError;
    }
}

int TcpConnectResultOf(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
        case QAbstractSocket::NetworkError:
        case QAbstractSocket::SocketAccessError:
            return kTcpFailedToConnect;
        case QAbstractSocket::HostNotFoundError:
            return kTcpUnableToEstablishConnection;
        case QAbstractSocket::SocketTimeoutError:
            return kTcpTimeOutError;
        case QAbstractSocket::RemoteHostClosedError:
            return kTcpConnectionClosed;
        case QAbstractSocket::SocketResourceError:
            return kTcpOutOfMemory;
        case QAbstractSocket::UnsupportedSocketOperationError:
        case QAbstractSocket::SocketAddressNotAvailableError:
            return kTcpInvalidParameter;
        default:
            return kTcpGeneralIoErr;
    }
}

QSerialPort* SerialPort() {
    if (!g_serialPort) {
        g_serialPort = new QSerialPort;
        QObject::connect(
            g_serialPort, &QSerialPort::errorOccurred, [](QSerialPort::SerialPortError error) {
                if (error == QSerialPort::NoError) return;
                g_link.portErrorStatus = static_cast<std::int32_t>(error);
                // The device is gone (adapter unplugged, peer hung up: reads fail
                // or return nothing). Release it once, so that the event loop does
                // not keep waking on a dead descriptor and a later OpenComPort can
                // take it again.
                static bool closing = false;
                if ((error == QSerialPort::ResourceError || error == QSerialPort::ReadError) &&
                    !closing && g_serialPort->isOpen()) {
                    closing = true;
                    g_serialPort->close();
                    closing = false;
                }
            });
    }
    return g_serialPort;
}

// Flushes the serial input and output queues before a request. Flushing an empty queue
// changes nothing, but the call is not free (on a pseudo-terminal it takes tens of
// microseconds, close to 1 % of a 115200-baud data-frame exchange), so a queue is flushed only
// when something is in it: in the port object's buffers or in the system's.
void FlushComQueues() {
    QSerialPort::Directions queued = QSerialPort::AllDirections;
#ifdef Q_OS_UNIX
    int in = 0, out = 0;
    const int fd = static_cast<int>(g_serialPort->handle());
    if (fd >= 0 && ioctl(fd, FIONREAD, &in) == 0 && ioctl(fd, TIOCOUTQ, &out) == 0) {
        queued = {};
        if (in > 0 || g_serialPort->bytesAvailable() > 0) queued |= QSerialPort::Input;
        if (out > 0 || g_serialPort->bytesToWrite() > 0) queued |= QSerialPort::Output;
    }
#endif
    if (queued) g_serialPort->clear(queued);
}

// Writes a request to the serial port. With nothing waiting to go out the bytes are written
// to the device at once; the port object's buffered write would also arm its write notifier
// and take an extra pass of the event loop to disarm it, every request. Whatever the device
// does not take (or an error) goes through the port object, which queues the rest and
// reports errors as usual.
void WriteComBytes(const char* data, qint64 n) {
#ifdef Q_OS_UNIX
    if (g_serialPort->bytesToWrite() == 0) {
        const ssize_t written =
            ::write(static_cast<int>(g_serialPort->handle()), data, static_cast<size_t>(n));
        if (written == n) return;
        if (written > 0) {
            data += written;
            n -= written;
        }
    }
#endif
    g_serialPort->write(data, n);
    g_serialPort->flush();
}

// The socket runs unbuffered: a request leaves in one write() straight from the outgoing
// frame and replies are read straight into the receive area, with no copies or allocations
// in between. The price is that Qt notices a peer's close only while reading, without a
// disconnected signal; every path that can see it passes it on as one disconnect event.
void NoteSocketClosed() {
    if (g_tcpSocket->state() != QAbstractSocket::ConnectedState)
        OnTcpEvent(g_socketHandle, kTcpDisconnect, 0);
}

QTcpSocket* TcpSocket() {
    if (!g_tcpSocket) {
        g_tcpSocket = new QTcpSocket;
        QObject::connect(g_tcpSocket, &QTcpSocket::readyRead, [] {
            OnTcpEvent(g_socketHandle, kTcpDataReady, 0);
            NoteSocketClosed();
        });
        QObject::connect(g_tcpSocket, &QTcpSocket::disconnected,
                         [] { OnTcpEvent(g_socketHandle, kTcpDisconnect, 0); });
        QObject::connect(g_tcpSocket, &QTcpSocket::errorOccurred,
                         [](QAbstractSocket::SocketError) { NoteSocketClosed(); });
    }
    return g_tcpSocket;
}

bool IsTcp() {
    return g_linkSettings.protocol == kProtocolTcp;
}

// Moves what the transport holds into the receive area behind the bytes already there, as far
// as the area's 2048 bytes reach; the rest waits in the transport. Both transports count the
// same way: the received count is the number of bytes in the area.
void PullReceivedBytes() {
    const int count =
        std::clamp<std::int32_t>(g_link.receivedCount, 0, static_cast<int>(kFrameBufferSize));
    const qint64 room = static_cast<qint64>(kFrameBufferSize) - count;
    if (room <= 0) return;
    char* at = reinterpret_cast<char*>(g_link.frames.rxArea) + count;
    qint64 got = 0;
    if (IsTcp()) {
        if (!g_tcpSocket) return;
        got = g_tcpSocket->read(at, room);
        if (got < 0) NoteSocketClosed();
    } else if (ComPortIsOpen() && g_serialPort->bytesAvailable() > 0) {
        got = g_serialPort->read(at, room);
    }
    if (got > 0) g_link.receivedCount = count + static_cast<std::int32_t>(got);
}

// Names under ".invalid" never resolve; they are refused here without asking a name server.
bool IsReservedInvalidName(const QString& host) {
    QString name = host.trimmed().toLower();
    if (name.endsWith(QLatin1Char('.'))) name.chop(1);
    return name == QLatin1String("invalid") || name.endsWith(QLatin1String(".invalid"));
}

QAbstractSocket::SocketError g_lastConnectError = QAbstractSocket::UnknownSocketError;

// Connects the socket; 0 on success, a negative TCP result otherwise.
int ConnectSocket(const QString& host, int port) {
    g_lastConnectError = QAbstractSocket::UnknownSocketError;
    if (port <= 0 || port > 65535) return kTcpInvalidParameter;
    if (IsReservedInvalidName(host)) return kTcpUnableToEstablishConnection;
    QTcpSocket* socket = TcpSocket();
    socket->abort();
    socket->connectToHost(host, static_cast<quint16>(port),
                          QIODevice::ReadWrite | QIODevice::Unbuffered);
    const double deadline = Timer() + kTcpConnectTimeoutMs / 1000.0;
    ShowBusy();
    while (socket->state() != QAbstractSocket::ConnectedState &&
           socket->state() != QAbstractSocket::UnconnectedState && Timer() < deadline)
        WaitForEventsUntil(deadline);
    EndBusy();
    if (socket->state() == QAbstractSocket::ConnectedState) return 0;
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        g_lastConnectError = socket->error();
        return TcpConnectResultOf(socket->error());
    }
    socket->abort();
    return kTcpTimeOutError;
}

void ReportTimeout() {
    SetLinkMessage(kMsgTimeout);
    ReportLinkError();
}

}  // namespace

const char* SerialOpenErrorText(int code) {
    switch (code) {
        case -1:
            return "Unknown system error";
        case -2:
            return "Invalid port number";
        case -3:
            return "Port is not open";
        case -4:
            return "Unknown I/0 error";
        case -6:
            return "No serial port found";
        case -7:
            return "Cannot open port";
        case -14:
            return "Invalid Baudrate";
        case -99:
            return "Timeout";
        default:
            return "RS-232 error!";
    }
}

const char* TcpConnectErrorText(int code) {
    static constexpr const char* kTexts[] = {"UnableToRegisterService",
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
    if (code <= -1 && code >= -20) return kTexts[-code - 1];
    return "Connection to server failed";
}

QString SerialDevicePath(const LinkSettings& settings) {
    if (!settings.serialDevice.isEmpty()) return settings.serialDevice;
    if (settings.comPort == 0) return QString();
    return QStringLiteral("/dev/ttyS%1").arg(settings.comPort - 1);
}

void CloseComPort() {
    if (g_serialPort && g_serialPort->isOpen()) g_serialPort->close();
}

bool ComPortIsOpen() {
    return g_serialPort && g_serialPort->isOpen();
}

void OpenComPort() {
    g_run.goRunning = 0;
    CloseComPort();
    const QString path = SerialDevicePath(g_linkSettings);
    int result = 0;
    if (path.isEmpty()) {
        result = kComInvalidPortNumber;
    } else {
        QSerialPort* port = SerialPort();
        port->clearError();
        port->setPortName(path);
        port->setDataBits(QSerialPort::Data8);
        port->setParity(QSerialPort::NoParity);
        port->setStopBits(QSerialPort::OneStop);
        port->setFlowControl(QSerialPort::NoFlowControl);  // CTS handshake off
        if (!port->setBaudRate(BaudRateOfIndex(g_linkSettings.baudIndex))) {
            result = kComInvalidBaudrate;
        } else if (!port->open(QIODevice::ReadWrite)) {
            result = ComOpenResultOf(port->error());
        } else {
            port->clear(QSerialPort::AllDirections);
        }
    }
    g_link.openResult = result;
    if (result < 0) {
        SetLinkMessage(SerialOpenErrorText(result));
        ReportLinkError();
    }
}

void ConnectTcpServer() {
    if (g_link.tcpConnected) DisconnectTcpServer();
    g_linkSettings.tcpPort = std::atoi(g_linkSettings.portText);
    const QString host = QString::fromLocal8Bit(
        g_linkSettings.ipAddress,
        static_cast<qsizetype>(strnlen(g_linkSettings.ipAddress, sizeof g_linkSettings.ipAddress)));
    const int result = ConnectSocket(host, g_linkSettings.tcpPort);
    g_link.openResult = result;
    if (result < 0) {
        g_socketHandle = 0;
        g_link.tcpHandle = 0;
        SetLinkMessage(TcpConnectErrorText(result));
        ReportLinkError();
        g_link.tcpConnected = 0;
        return;
    }
    g_lastHandle = g_lastHandle == INT32_MAX ? 1 : g_lastHandle + 1;
    g_socketHandle = g_lastHandle;
    g_link.tcpHandle = g_lastHandle;
    g_link.tcpConnected = 1;
    TcpSocket()->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void DisconnectTcpServer() {
    // Forget the handle first: the socket's own disconnect notice is not a server close.
    g_link.tcpHandle = 0;
    g_link.tcpConnected = 0;
    if (g_tcpSocket) g_tcpSocket->abort();
    g_socketHandle = 0;
}

QAbstractSocket::SocketError LastTcpConnectError() {
    return g_lastConnectError;
}

int OnTcpEvent(std::int32_t handle, int event, int /*error*/) {
    if (handle == 0 || handle != g_link.tcpHandle) return 0;
    switch (event) {
        case kTcpDataReady:
            PullReceivedBytes();
            break;
        case kTcpDisconnect:
            SetLinkMessage(kMsgServerClosed);
            ReportLinkError();
            g_link.tcpHandle = 0;
            g_link.tcpConnected = 0;
            break;
        default:
            break;
    }
    return 0;
}

int WaitForReceivedBytes(int count, const std::int16_t* running, double deadline) {
    const bool tcp = IsTcp();
    for (;;) {
        if (!tcp) PullReceivedBytes();
        const double now = Timer();
        g_link.elapsed = now - g_link.waitStart;
        if (g_link.receivedCount >= count) return 1;
        if (running && *running == 0) return 0;
        // Nothing more can arrive once the transport is gone.
        if (tcp ? !g_link.tcpConnected : (!ComPortIsOpen() || g_link.portErrorStatus > 0))
            return -1;
        if (!(now < deadline)) return -1;
        // Wake up at least once a second so an unbounded deadline stays a plain number; a
        // bounded wait also wakes when it is time to show that the operator waits.
        double wake = std::min(deadline, now + 1.0);
        if (std::isfinite(deadline) && !g_busyShown && g_busySink) {
            const double busyAt = g_link.waitStart + kBusyAfter;
            if (now >= busyAt)
                ShowBusy();
            else
                wake = std::min(wake, busyAt);
        }
        WaitForEventsUntil(wake);
    }
}

void MarkFrameHandled(int bytes) {
    g_handledBytes = bytes;
}

void DropHandledFrame() {
    const int handled = std::clamp(g_handledBytes, 0, g_link.receivedCount);
    g_handledBytes = 0;
    if (handled == 0) return;
    const int rest = g_link.receivedCount - handled;
    std::memmove(g_link.frames.rxArea, g_link.frames.rxArea + handled, static_cast<size_t>(rest));
    std::memset(g_link.frames.rxArea + rest, 0, static_cast<size_t>(handled));
    g_link.receivedCount = rest;
    // The transport may hold more than fitted before; there is room for it now.
    PullReceivedBytes();
}

void ReportFrameCheck(FrameCheck check) {
    if (check == FrameCheck::kGood) return;
    SetLinkMessage(check == FrameCheck::kBadHeader ? kMsgBadHeader : kMsgBadData);
    ReportLinkError();
}

int Transact(int n) {
    std::memset(g_link.frames.rxArea, 0, sizeof g_link.frames.rxArea);
    g_link.receivedCount = 0;
    g_handledBytes = 0;
    g_link.portErrorStatus = 0;
    n = std::clamp(n, 0, static_cast<int>(kFrameBufferSize));
    const char* request = reinterpret_cast<const char*>(g_link.frames.outFrame);
    if (IsTcp()) {
        if (g_tcpSocket && g_tcpSocket->state() == QAbstractSocket::ConnectedState) {
            // Bytes that came after the receive area filled up belong to no transaction.
            g_tcpSocket->skip(g_tcpSocket->bytesAvailable());
            g_tcpSocket->write(request, n);
            g_tcpSocket->flush();
        }
    } else if (ComPortIsOpen()) {
        FlushComQueues();
        WriteComBytes(request, n);
    }
    int result = WaitReplyHeader();
    if (result == 1 && g_link.frames.reply.length > 0) result = ReceiveReplyData();
    EndBusy();
    if (result == 1) MarkFrameHandled(static_cast<int>(kHeaderSize) + g_link.frames.reply.length);
    return result;
}

int SendKeepingInput(int n) {
    n = std::clamp(n, 0, static_cast<int>(kFrameBufferSize));
    const char* request = reinterpret_cast<const char*>(g_link.frames.outFrame);
    if (IsTcp()) {
        if (g_tcpSocket && g_tcpSocket->state() == QAbstractSocket::ConnectedState) {
            g_tcpSocket->write(request, n);
            g_tcpSocket->flush();
            return 1;
        }
    } else if (ComPortIsOpen()) {
        WriteComBytes(request, n);
        return 1;
    }
    ReportTimeout();
    return -1;
}

int WaitReplyHeader() {
    g_link.waitStart = Timer();
    const bool timedOut = WaitForReceivedBytes(static_cast<int>(kHeaderSize), nullptr,
                                               g_link.waitStart + kReplyHeaderWait) != 1;
    if (timedOut || g_link.portErrorStatus > 0) {
        ReportTimeout();
        return -1;
    }
    const FrameCheck check = CheckReplyHeader(g_link.frames);
    if (check != FrameCheck::kGood) {
        ReportFrameCheck(check);
        return -1;
    }
    const ReplyFields& reply = g_link.frames.reply;
    if (reply.command == 0 && reply.parameter == 1) {
        SetLinkMessage(kMsgErrorReply1);
        ReportLinkError();
    } else if (reply.command == 0 && reply.parameter == 2) {
        SetLinkMessage(kMsgErrorReply2);
        ReportLinkError();
    }
    return 1;
}

int ReceiveReplyData() {
    g_link.waitStart = Timer();
    const int needed = g_link.frames.reply.length + static_cast<int>(kHeaderSize);
    const bool timedOut =
        WaitForReceivedBytes(needed, nullptr, g_link.waitStart + kReplyDataWait) != 1;
    if (timedOut || g_link.portErrorStatus > 0) {
        ReportTimeout();
        return -1;
    }
    const FrameCheck check = CheckReplyData(g_link.frames);
    ReportFrameCheck(check);
    return check == FrameCheck::kGood ? 1 : -1;
}

void SetLinkMessage(const char* text) {
    if (!text) text = "";
    const std::size_t length = strnlen(text, sizeof g_link.messageText - 1);
    std::memmove(g_link.messageText, text, length);
    g_link.messageText[length] = '\0';
}

void ReportLinkError() {
    g_run.goRunning = 0;
    g_link.linkOk = 0;
    if (g_reportSink) g_reportSink(g_link.messageText);
}

void SetLinkReportSink(LinkReportSink sink) {
    g_reportSink = sink;
}

void SetLinkBusySink(LinkBusySink sink) {
    EndBusy();
    g_busySink = sink;
}
