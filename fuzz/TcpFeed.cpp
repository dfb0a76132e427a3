#include "TcpFeed.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Link.h"

namespace {

QCoreApplication* g_application = nullptr;
QTcpServer* g_server = nullptr;
QPointer<QTcpSocket> g_peer;
std::vector<std::uint8_t> g_pending;
std::vector<std::size_t> g_chunks;

void IgnoreReport(const char*) {}

// Writes the next chunk; after the last one closes the connection once it has left.
void WriteNextChunk(QTcpSocket* peer, std::size_t chunkIndex, std::size_t offset) {
    if (!peer || peer != g_peer) return;
    if (chunkIndex >= g_chunks.size()) {
        peer->disconnectFromHost();
        return;
    }
    const std::size_t n = g_chunks[chunkIndex];
    peer->write(reinterpret_cast<const char*>(g_pending.data() + offset), static_cast<qint64>(n));
    peer->flush();
    QTimer::singleShot(0, peer, [peer, chunkIndex, offset, n] {
        WriteNextChunk(peer, chunkIndex + 1, offset + n);
    });
}

void OnNewConnection() {
    while (QTcpSocket* peer = g_server->nextPendingConnection()) {
        if (g_peer) g_peer->abort();
        g_peer = peer;
        // Requests are read and dropped: a close with unread input would reset the connection
        // and could throw away reply bytes still on their way.
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer] { peer->readAll(); });
        QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
        WriteNextChunk(peer, 0, 0);
    }
}

}  // namespace

void TcpFeedSetUp() {
    if (!g_application) {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        g_application = new QCoreApplication(argc, argv);
        g_server = new QTcpServer;
        if (!g_server->listen(QHostAddress::LocalHost, 0)) {
            std::fprintf(stderr, "fuzz: cannot listen on the loopback interface\n");
            std::abort();
        }
        QObject::connect(g_server, &QTcpServer::newConnection, &OnNewConnection);
        SetLinkReportSink(&IgnoreReport);
    }
    g_linkSettings.protocol = kProtocolTcp;
    std::snprintf(g_linkSettings.ipAddress, sizeof g_linkSettings.ipAddress, "127.0.0.1");
    std::snprintf(g_linkSettings.portText, sizeof g_linkSettings.portText, "%u",
                  static_cast<unsigned>(g_server->serverPort()));
}

bool TcpFeedConnect(const std::uint8_t* bytes, std::size_t size, std::uint16_t chunkSeed,
                    std::size_t maxChunk) {
    g_pending.assign(bytes, bytes + size);
    g_chunks.clear();
    // A small linear congruential sequence: the same input always gives the same chunks.
    std::uint32_t state = chunkSeed;
    for (std::size_t left = size; left > 0;) {
        state = state * 1103515245u + 12345u;
        std::size_t n = 1 + (state >> 16) % (maxChunk == 0 ? 1 : maxChunk);
        if (n > left) n = left;
        g_chunks.push_back(n);
        left -= n;
    }
    ConnectTcpServer();
    return g_link.tcpConnected != 0;
}

void TcpFeedDisconnect() {
    DisconnectTcpServer();
    if (g_peer) g_peer->abort();
    // Let the server side's close and clean-up run before the next input connects.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
