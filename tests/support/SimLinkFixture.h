#pragma once
// Base of the tests that talk to the simulated sensor through the program's link: one Qt
// application, fresh link settings (with short waits, see ShortenLinkWaits), link state and loop
// flags for every test, the link's reports collected, and a simulator reached over loopback TCP
// whose trace tells which requests arrived.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <cstdio>
#include <string>
#include <vector>

#include "AppState.h"
#include "Link.h"
#include "Request.h"
#include "RunState.h"
#include "platform/TestApp.h"
#include "support/LinkReports.h"
#include "support/SimLink.h"
#include "support/SimProcess.h"

// The requests the simulator received since the first `consumed` ones of its trace, as
// "cmd=C par=P len=L"; `consumed` moves past them. A firmware read (command 7) closes the
// list, and its trace line is waited for, so no request still in the trace pipe is missed.
inline std::vector<std::string> SimRequestsSince(Link& link, SimProcess& sim,
                                                 std::size_t& consumed) {
    EXPECT_EQ(Request(link, 7, 0).status, 1);
    std::vector<std::string> all;
    for (int attempt = 0; attempt < 50; ++attempt) {
        all.clear();
        for (const QString& line : sim.traceLines()) {
            if (line.startsWith(QStringLiteral("REQ "))) all.push_back(line.mid(4).toStdString());
        }
        if (all.size() > consumed && all.back().rfind("cmd=7 ", 0) == 0) break;
        sim.waitForTrace(QStringLiteral("cmd=7 "), 100);
    }
    std::vector<std::string> fresh;
    for (std::size_t i = consumed; i + 1 < all.size(); ++i)
        fresh.push_back(all[i]);
    consumed = all.size();
    return fresh;
}

class SimLinkFixture : public ::testing::Test {
  protected:
    // The test's link; the window's pages exchange over it too.
    Link link;
    SimProcess sim;
    std::size_t consumed_ = 0;  // REQ lines already handed out by Requests()

    void SetUp() override {
        TestApp();
        g_app.link = &link;
        CollectedLinkReports().clear();
        SetLinkReportSink(link, &CollectLinkReport);
        link.settings = LinkSettings{};
        ShortenLinkWaits(link);
        link.state = LinkState{};
        g_run.goRunning = g_app.sendPending = g_app.getPending = 0;
        g_app.memoryTarget = kMemRam;
        g_app.parameterSet = 0;
    }

    void TearDown() override {
        CloseComPort(link);
        DisconnectTcpServer(link);
        SetLinkReportSink(link, nullptr);
        g_app.link = nullptr;
    }

    // Starts the simulator (with its trace, the given faults and, if named, that EEPROM file)
    // and connects the link to it.
    void StartSim(const QStringList& faults = {}, const QString& eepromFile = {}) {
        SimProcess::Options options;
        options.trace = true;
        options.faults = faults;
        options.eepromFile = eepromFile;
        ASSERT_TRUE(sim.start(options));
        PointLinkAtSim(link, sim.port());
        ConnectTcpServer(link);
        ASSERT_EQ(link.state.tcpConnected, 1);
    }

    // The requests the simulator received since the last call, as "cmd=C par=P len=L".
    std::vector<std::string> Requests() { return SimRequestsSince(link, sim, consumed_); }

    static const std::vector<std::string>& Reports() { return CollectedLinkReports(); }
};
