#pragma once
// Shared set-up of the live tests: one Qt application, the panels loaded once with the
// parameter and live callbacks bound, and clean frame, history and flags for every test.

#include <gtest/gtest.h>

#include "AppState.h"
#include "Events.h"
#include "Link.h"
#include "Live.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "RunState.h"
#include "Wiring.h"
#include "platform/TestApp.h"

// The pages exchange over the test's own link.
inline void LoadLiveUi(Link& link) {
    TestApp();
    if (g_ui.mainp) {
        WireSubsystems(link);
        return;
    }
    ASSERT_EQ(LoadPanels(), 0);
    WireSubsystems(link);
    BindParameterCallbacks();
    BindLiveCallbacks();
}

class LiveUiTest : public ::testing::Test {
  protected:
    Link link;

    void SetUp() override {
        LoadLiveUi(link);
        g_run.goRunning = g_app.sendPending = g_app.getPending = 0;
        g_app.memoryTarget = kMemRam;
        g_app.parameterSet = 0;
        g_dataFrame = DataFrame{};
        g_graphHistory = GraphHistory{};
    }
};
