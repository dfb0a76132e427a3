#pragma once
// Shared set-up of the link tests: a Qt application for the event loop, clean link globals and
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
    void SetUp() override {
        EnsureLinkTestApp();
        CollectedLinkReports().clear();
        SetLinkReportSink(&CollectLinkReport);
        g_linkSettings = LinkSettings{};
        g_link = LinkState{};
        // Set as a running operation would have them: a report clears link-OK and leaves the
        // run alone (ending it is the running loop's decision).
        g_run.goRunning = 1;
        g_link.linkOk = 1;
    }
    void TearDown() override {
        CloseComPort();
        DisconnectTcpServer();
        SetLinkReportSink(nullptr);
    }

    static const std::vector<std::string>& Reports() { return CollectedLinkReports(); }
    static void ExpectReportedRunKept() {
        EXPECT_EQ(g_run.goRunning, 1);
        EXPECT_EQ(g_link.linkOk, 0);
    }
    static void ExpectFlagsKept() {
        EXPECT_EQ(g_run.goRunning, 1);
        EXPECT_EQ(g_link.linkOk, 1);
    }
};
