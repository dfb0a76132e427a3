#pragma once
// Pointing the program's link at a simulated sensor on loopback, for tests and benchmarks.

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
