#pragma once
// Pointing the program's link at a simulated sensor on loopback or its pseudo-terminal, for
// tests and benchmarks.
// Tests that are not about the link's waits shorten them.

#include <QHostAddress>
#include <QTcpServer>
#include <cstdio>

#include "Link.h"
#include "SimProcess.h"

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
inline void PointLinkAtSim(Link& link, quint16 port) {
    link.settings.protocol = kProtocolTcp;
    std::snprintf(link.settings.ipAddress, sizeof link.settings.ipAddress, "127.0.0.1");
    std::snprintf(link.settings.portText, sizeof link.settings.portText, "%u",
                  static_cast<unsigned>(port));
}

// Points the link settings at a started simulator: its pseudo-terminal (serial) or its TCP
// port; opens nothing.
inline void PointLinkAtSim(Link& link, const SimProcess& sim, bool serial) {
    if (!serial) {
        PointLinkAtSim(link, sim.port());
        return;
    }
    link.settings.protocol = kProtocolRs232;
    link.settings.serialDevice = sim.ptyPath();
}

// The link's waits for a test that is not about them: a sensor that stays silent costs a second
// instead of the protocol's 3 s (a TCP connect the same instead of 5 s), while every good reply
// still arrives in time on a busy machine (sanitizers, other builds beside). The data wait
// keeps room for the longest reply sent one byte at a time (the simulator's bytewise fault:
// 520 bytes, 2 ms apart).
inline constexpr double kShortHeaderWait = 1.0;
inline constexpr double kShortDataWait = 2.0;

inline void ShortenLinkWaits(Link& link) {
    link.settings.replyHeaderWait = kShortHeaderWait;
    link.settings.replyDataWait = kShortDataWait;
    link.settings.tcpConnectWait = kShortHeaderWait;
}
