#pragma once
// Pointing the program's link at a simulated sensor on loopback, for tests and benchmarks.
// Tests that are not about the link's waits shorten them.

#include <QHostAddress>
#include <QTcpServer>
#include <cstdio>

#include "Link.h"

// A loopback port that nobody listens on: taken from the system, then given back. 0 when the
// system gave none.
inline quint16 RefusedPort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Points the link settings at a simulator on 127.0.0.1:port over TCP; connects nothing.
inline void PointLinkAtSim(quint16 port) {
    g_linkSettings.protocol = kProtocolTcp;
    std::snprintf(g_linkSettings.ipAddress, sizeof g_linkSettings.ipAddress, "127.0.0.1");
    std::snprintf(g_linkSettings.portText, sizeof g_linkSettings.portText, "%u",
                  static_cast<unsigned>(port));
}

// The link's waits for a test that is not about them: a sensor that stays silent costs a second
// instead of the protocol's 3 s (a TCP connect the same instead of 5 s), while every good reply
// still arrives in time on a busy machine (sanitizers, other builds beside). The data wait
// keeps room for the longest reply sent one byte at a time (the simulator's bytewise fault:
// 520 bytes, 2 ms apart).
inline constexpr double kShortHeaderWait = 1.0;
inline constexpr double kShortDataWait = 2.0;

inline void ShortenLinkWaits() {
    g_linkSettings.replyHeaderWait = kShortHeaderWait;
    g_linkSettings.replyDataWait = kShortDataWait;
    g_linkSettings.tcpConnectWait = kShortHeaderWait;
}
