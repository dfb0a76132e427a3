#pragma once
// Sits between the program's link and the simulated sensor on loopback and keeps every byte
// the program sends, so that requests can be checked byte for byte while the simulator still
// answers them. Forwarding runs in the event loop, inside the link's own waits.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

class WireTap {
  public:
    bool Start(quint16 simPort) {
        simPort_ = simPort;
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { Accept(); });
        return server_.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return server_.serverPort(); }

    // The bytes sent since the last call.
    QByteArray TakeSent() {
        QByteArray bytes = sent_;
        sent_.clear();
        return bytes;
    }

  private:
    void Accept() {
        QTcpSocket* incoming = server_.nextPendingConnection();
        if (!incoming) return;
        client_.reset(incoming);
        upstream_ = std::make_unique<QTcpSocket>();
        upstream_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QTcpSocket* up = upstream_.get();
        QObject::connect(incoming, &QTcpSocket::readyRead, [this, incoming, up] {
            const QByteArray bytes = incoming->readAll();
            sent_ += bytes;
            up->write(bytes);  // held by the socket until its connection is up
        });
        QObject::connect(up, &QTcpSocket::readyRead,
                         [incoming, up] { incoming->write(up->readAll()); });
        up->connectToHost(QHostAddress::LocalHost, simPort_);
    }

    QTcpServer server_;
    quint16 simPort_ = 0;
    std::unique_ptr<QTcpSocket> client_;
    std::unique_ptr<QTcpSocket> upstream_;
    QByteArray sent_;
};
