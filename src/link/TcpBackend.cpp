// The TCP transport: the program is the client of the sensor's server.

#ifndef _WIN32
#include <sys/socket.h>
#endif

#include <QAbstractSocket>
#include <QTcpSocket>
#include <cstring>

#include "Clock.h"
#include "Link.h"
#include "LinkBackend.h"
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

// The socket runs unbuffered: a request leaves in one write() straight from the outgoing frame
// and replies are read straight into the receive area, with no copies or allocations in
// between. The price is that Qt notices a peer's close only while reading, without a
// disconnected signal; every path that can see it passes it on as one close by the peer.
class TcpBackend final : public LinkBackend {
  public:
    ~TcpBackend() override {
        listener_ = nullptr;
        delete socket_;
    }

    // Connects to the host and port of the settings (the port already converted into tcpPort).
    int Open(const LinkSettings& settings) override {
        const int started = StartConnect(settings, false);
        if (started != 1) return started;
        QTcpSocket* socket = socket_;
        const double deadline = Timer() + settings.tcpConnectWait;
        TellWaiting(true);
        while (socket->state() != QAbstractSocket::ConnectedState &&
               socket->state() != QAbstractSocket::UnconnectedState && Timer() < deadline)
            WaitForEventsUntil(deadline);
        TellWaiting(false);
        if (socket->state() == QAbstractSocket::ConnectedState) {
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            connected_ = true;
            return 0;
        }
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            lastConnectError_ = socket->error();
            return TcpConnectResultOf(socket->error());
        }
        socket->abort();
        return kTcpTimeOutError;
    }

    // The socket's own disconnect notice is not a close by the peer.
    int BeginOpen(const LinkSettings& settings) override { return StartConnect(settings, true); }

    void Close() override {
        connected_ = false;
        opening_ = false;
        if (socket_) socket_->abort();
    }

    bool Usable() const override { return connected_; }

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

    void WakeForBytes(int count) override {
        if (Connected()) SetLowWater(count);
    }

    // A server's close is told to the listener when it happens (and a link never connected
    // has nothing to lose).
    bool LossReported() const override { return !connected_; }
    // Frames arrive as the server sent them: one that fails its check ends the stream.
    bool GoesOnAfterBadFrame() const override { return false; }
    bool IsOpen() const override { return connected_; }
    int LastOpenDetail() const override { return static_cast<int>(lastConnectError_); }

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

    // Starts a connect to the settings' host and port on a fresh socket: 1 when it is under way,
    // or the refusal of settings that cannot be tried. told: its end is told to the listener
    // (Opened); otherwise the caller watches the socket itself.
    int StartConnect(const LinkSettings& settings, bool told) {
        const QString host = QString::fromLocal8Bit(
            settings.ipAddress,
            static_cast<qsizetype>(strnlen(settings.ipAddress, sizeof settings.ipAddress)));
        const int port = settings.tcpPort;
        lastConnectError_ = QAbstractSocket::UnknownSocketError;
        connected_ = false;
        opening_ = false;
        if (port <= 0 || port > 65535) return kTcpInvalidParameter;
        if (IsReservedInvalidName(host)) return kTcpUnableToEstablishConnection;
        QTcpSocket* socket = Socket();
        socket->abort();
        lowWater_ = 1;  // a new socket wakes for every byte
        opening_ = told;
        socket->connectToHost(host, static_cast<quint16>(port),
                              QIODevice::ReadWrite | QIODevice::Unbuffered);
        return 1;
    }

    // Told once per connection, and never for one this side let go.
    void NoteClosed() {
        if (!connected_ || socket_->state() == QAbstractSocket::ConnectedState) return;
        connected_ = false;
        TellClosedByPeer();
    }

    QTcpSocket* Socket() {
        if (socket_) return socket_;
        socket_ = new QTcpSocket;
        QObject::connect(socket_, &QTcpSocket::readyRead, [this] {
            if (connected_) TellBytesArrived();
            NoteClosed();
        });
        QObject::connect(socket_, &QTcpSocket::connected, [this] {
            if (!opening_) return;
            opening_ = false;
            socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            connected_ = true;
            TellOpened(0);
        });
        QObject::connect(socket_, &QTcpSocket::errorOccurred,
                         [this](QAbstractSocket::SocketError error) {
                             if (!opening_) return;
                             opening_ = false;
                             lastConnectError_ = error;
                             TellOpened(TcpConnectResultOf(error));
                         });
        QObject::connect(socket_, &QTcpSocket::disconnected, [this] {
            if (!connected_) return;
            connected_ = false;
            TellClosedByPeer();
        });
        QObject::connect(socket_, &QTcpSocket::errorOccurred,
                         [this](QAbstractSocket::SocketError) { NoteClosed(); });
        return socket_;
    }

    // The socket lives as long as the transport; a transaction allocates nothing of its own.
    QTcpSocket* socket_ = nullptr;
    bool connected_ = false;
    bool opening_ = false;  // a BeginOpen under way
    QAbstractSocket::SocketError lastConnectError_ = QAbstractSocket::UnknownSocketError;
    int lowWater_ = 1;
};

}  // namespace

std::unique_ptr<LinkBackend> MakeTcpBackend() {
    return std::make_unique<TcpBackend>();
}
