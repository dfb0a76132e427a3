#pragma once
// Shared set-up of the link tests: a Qt application for the event loop, a fresh link and
// a report sink that records every message handed to it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "AppState.h"
#include "Link.h"
#include "Request.h"
#include "RunState.h"
#include "support/LinkReports.h"

inline QCoreApplication* EnsureLinkTestApp() {
    static int argc = 1;
    static char name[] = "link_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return &app;
}

class LinkFixture : public ::testing::Test {
  protected:
    Link link;

    void SetUp() override {
        EnsureLinkTestApp();
        CollectedLinkReports().clear();
        SetLinkReportSink(link, &CollectLinkReport);
        link.settings = LinkSettings{};
        link.state = LinkState{};
        // Set as a running operation would have them: a report clears link-OK and leaves the
        // run alone (ending it is the running loop's decision).
        g_run.goRunning = 1;
        link.state.linkOk = 1;
    }
    void TearDown() override {
        CloseComPort(link);
        DisconnectTcpServer(link);
        SetLinkReportSink(link, nullptr);
    }

    static const std::vector<std::string>& Reports() { return CollectedLinkReports(); }
    void ExpectReportedRunKept() const {
        EXPECT_EQ(g_run.goRunning, 1);
        EXPECT_EQ(link.state.linkOk, 0);
    }
    void ExpectFlagsKept() const {
        EXPECT_EQ(g_run.goRunning, 1);
        EXPECT_EQ(link.state.linkOk, 1);
    }
};
