// The TCP transport: the program is the client of the sensor's server. ConnectTcpServer,
// DisconnectTcpServer and the connection callback OnTcpEvent live here with it.

#ifndef _WIN32
#include <sys/socket.h>
#endif

#include <QAbstractSocket>
#include <QTcpSocket>
#include <cstdlib>
#include <cstring>

#include "Clock.h"
#include "LinkInternal.h"
#include "Wait.h"

namespace {

// TCP connect results (negative).
constexpr int kTcpUnableToEstablishConnection = -2;
constexpr int kTcpFailedToConnect = -4;
constexpr int kTcpInvalidParameter = -9;
constexpr int kTcpOutOfMemory = -10;
constexpr int kTcpTimeOutError = -11;
constexpr int kTcpGeneralIoErr = -13;
constexpr int kTcpConnectionClosed = -14;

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

// Names under ".invalid" never resolve; they are refused here without asking a name server.
bool IsReservedInvalidName(const QString& host) {
    QString name = host.trimmed().toLower();
    if (name.endsWith(QLatin1Char('.'))) name.chop(1);
    return name == QLatin1String("invalid") || name.endsWith(QLatin1String(".invalid"));
}

QAbstractSocket::SocketError g_lastConnectError = QAbstractSocket::UnknownSocketError;

// The socket runs unbuffered: a request leaves in one write() straight from the outgoing frame
// and replies are read straight into the receive area, with no copies or allocations in
// between. The price is that Qt notices a peer's close only while reading, without a
// disconnected signal; every path that can see it passes it on as one disconnect event.
class TcpBackend final : public LinkBackend {
  public:
    // Connects to the host and port of the settings (the port already converted into tcpPort).
    int Open(const LinkSettings& settings) override {
        const QString host = QString::fromLocal8Bit(
            settings.ipAddress,
            static_cast<qsizetype>(strnlen(settings.ipAddress, sizeof settings.ipAddress)));
        const int port = settings.tcpPort;
        g_lastConnectError = QAbstractSocket::UnknownSocketError;
        if (port <= 0 || port > 65535) return kTcpInvalidParameter;
        if (IsReservedInvalidName(host)) return kTcpUnableToEstablishConnection;
        QTcpSocket* socket = Socket();
        socket->abort();
        lowWater_ = 1;  // a new socket wakes for every byte
        socket->connectToHost(host, static_cast<quint16>(port),
                              QIODevice::ReadWrite | QIODevice::Unbuffered);
        const double deadline = Timer() + settings.tcpConnectWait;
        ShowLinkBusy();
        while (socket->state() != QAbstractSocket::ConnectedState &&
               socket->state() != QAbstractSocket::UnconnectedState && Timer() < deadline)
            WaitForEventsUntil(deadline);
        EndLinkBusy();
        if (socket->state() == QAbstractSocket::ConnectedState) {
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            return 0;
        }
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            g_lastConnectError = socket->error();
            return TcpConnectResultOf(socket->error());
        }
        socket->abort();
        return kTcpTimeOutError;
    }

    void Close() override {
        if (socket_) socket_->abort();
    }

    bool Usable() const override { return g_link.tcpConnected != 0; }

    // Bytes that came after the receive area filled up belong to no transaction.
    void Flush() override {
        if (Connected()) socket_->skip(socket_->bytesAvailable());
    }

    bool Write(const std::uint8_t* data, int size) override {
        if (!Connected()) return false;
        socket_->write(reinterpret_cast<const char*>(data), size);
        socket_->flush();
        return true;
    }

    int Read(std::uint8_t* into, int room) override {
        if (!socket_ || !socket_->isOpen()) return 0;
        const qint64 got = socket_->read(reinterpret_cast<char*>(into), room);
        if (got < 0) NoteClosed();
        return got > 0 ? static_cast<int>(got) : 0;
    }

    // The data callback fills the receive area as bytes arrive; any event ends the wait. The
    // socket is reported readable only once count bytes are in (or the peer closed), so a
    // reply that arrives in pieces, as from a serial-to-network converter, wakes the wait
    // once and not for every piece.
    void WaitForBytes(int count, double deadline) override {
        if (Connected()) SetLowWater(count);
        WaitForEventsUntil(deadline);
    }

    // A server's close is reported by the connection callback when it happens (and a link
    // never connected has nothing to lose).
    bool LossReported() const override { return g_link.tcpConnected == 0; }
    // Frames arrive as the server sent them: one that fails its check ends the stream.
    bool GoesOnAfterBadFrame() const override { return false; }

    // Handles number the connections; events of a dropped one are ignored.
    std::int32_t NewHandle() {
        lastHandle_ = lastHandle_ == INT32_MAX ? 1 : lastHandle_ + 1;
        socketHandle_ = lastHandle_;
        return socketHandle_;
    }
    void ForgetHandle() { socketHandle_ = 0; }

  private:
    bool Connected() const {
        return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
    }

    // The receive low-water mark: the fewest bytes that make the socket readable. Kept between
    // waits (the next wait sets its own), so it costs a system call only when it changes.
    // Where the system has none to set, every piece wakes the wait as before.
    void SetLowWater(int bytes) {
        bytes = bytes < 1 ? 1 : bytes;
        if (bytes == lowWater_) return;
#ifndef _WIN32
        if (::setsockopt(static_cast<int>(socket_->socketDescriptor()), SOL_SOCKET, SO_RCVLOWAT,
                         &bytes, sizeof bytes) == 0)
            lowWater_ = bytes;
#endif
    }

    void NoteClosed() {
        if (socket_->state() != QAbstractSocket::ConnectedState)
            OnTcpEvent(socketHandle_, kTcpDisconnect, 0);
    }

    QTcpSocket* Socket() {
        if (socket_) return socket_;
        socket_ = new QTcpSocket;
        QObject::connect(socket_, &QTcpSocket::readyRead, [this] {
            OnTcpEvent(socketHandle_, kTcpDataReady, 0);
            NoteClosed();
        });
        QObject::connect(socket_, &QTcpSocket::disconnected,
                         [this] { OnTcpEvent(socketHandle_, kTcpDisconnect, 0); });
        QObject::connect(socket_, &QTcpSocket::errorOccurred,
                         [this](QAbstractSocket::SocketError) { NoteClosed(); });
        return socket_;
    }

    // The socket lives for the whole run; a transaction allocates nothing of its own.
    QTcpSocket* socket_ = nullptr;
    std::int32_t socketHandle_ = 0;
    std::int32_t lastHandle_ = 0;
    int lowWater_ = 1;
};

TcpBackend& Tcp() {
    static TcpBackend backend;
    return backend;
}

}  // namespace

LinkBackend& TcpTransport() {
    return Tcp();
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

void ConnectTcpServer() {
    if (g_link.tcpConnected) DisconnectTcpServer();
    g_linkSettings.tcpPort = std::atoi(g_linkSettings.portText);
    const int result = Tcp().Open(g_linkSettings);
    g_link.openResult = result;
    if (result < 0) {
        Tcp().ForgetHandle();
        g_link.tcpHandle = 0;
        SetLinkMessage(TcpConnectErrorText(result));
        ReportLinkError();
        g_link.tcpConnected = 0;
        return;
    }
    g_link.tcpHandle = Tcp().NewHandle();
    g_link.tcpConnected = 1;
}

void DisconnectTcpServer() {
    // Forget the handle first: the socket's own disconnect notice is not a server close.
    g_link.tcpHandle = 0;
    g_link.tcpConnected = 0;
    Tcp().Close();
    Tcp().ForgetHandle();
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
            ReportLinkOutcome(LinkOutcome::kClosed, LinkWait::kReply);
            g_link.tcpHandle = 0;
            g_link.tcpConnected = 0;
            break;
        default:
            break;
    }
    return 0;
}
