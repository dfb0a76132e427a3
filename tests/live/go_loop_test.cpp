// The GO loop against the simulated sensor over loopback TCP: what it asks, what it shows, and
// every way it ends.

#include <qcustomplot.h>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "Connection.h"
#include "ConnectionSequence.h"
#include "Controls.h"
#include "GraphCursors.h"
#include "Link.h"
#include "Popups.h"
#include "live_fixture.h"
#include "support/SimLink.h"
#include "support/SimLinkFixture.h"
#include "support/SimProcess.h"

namespace {

using Strings = std::vector<std::string>;

constexpr const char* kRamCheck =
    "INFO!\n1 PARAMETER IN RAM DID NOT PASS PLAUSIBILITY CHECK AND WERE SET TO DEFAULT VALUE!";

// Frames shown since the history was cleared (the simulated scene never gives RED 0).
int FramesShown() {
    int n = 0;
    for (int i = 0; i < kHistoryFrames; ++i)
        n += g_graphHistory.rgb[static_cast<std::size_t>(3 * i)] != 0.0;
    return n;
}

class GoLoop : public LiveUiTest {
  protected:
    SimProcess sim;
    ScriptedPopups popups;
    std::size_t consumed_ = 0;

    void SetUp() override {
        LiveUiTest::SetUp();
        CollectedLinkReports().clear();
        SetLinkReportSink(link, &CollectLinkReport);
        link.settings = LinkSettings{};
        ShortenLinkWaits(link);
        link.state = LinkState{};
        for (int r = 0; r < kTeachRowCount; ++r) {
            for (int c = 0; c < kTeachValueColumns; ++c)
                SetTableCellVal(g_ui.teachTable, r, c, 1);
        }
    }

    void TearDown() override {
        DisconnectTcpServer(link);
        SetLinkReportSink(link, nullptr);
    }

    void StartSim(const QStringList& faults = {}) {
        SimProcess::Options options;
        options.trace = true;
        options.faults = faults;
        ASSERT_TRUE(sim.start(options));
        ASSERT_TRUE(sim.control(QStringLiteral("scene exact 1000,1200,900 noise=0")));
        PointLinkAtSim(link, sim.port());
        ConnectTcpServer(link);
        ASSERT_EQ(link.state.tcpConnected, 1);
    }

    Strings Requests() { return SimRequestsSince(link, sim, consumed_); }

    // Runs step on every pass of the event loop while GO runs (inside the transactions' waits).
    static QTimer* Watch(std::function<void()> step) {
        auto* timer = new QTimer;
        timer->setInterval(1);
        QObject::connect(timer, &QTimer::timeout, step);
        timer->start();
        return timer;
    }
};

TEST_F(GoLoop, PollsDataFramesUntilStopAndShowsEveryOne) {
    StartSim();
    std::unique_ptr<QTimer> watch(Watch([] {
        if (FramesShown() >= 5) FireEvent(g_ui.main.stop, EVENT_COMMIT);
    }));
    ASSERT_TRUE(FireEvent(g_ui.main.go, EVENT_COMMIT));
    watch->stop();

    const Strings requests = Requests();
    ASSERT_GE(requests.size(), 5u);
    for (const std::string& r : requests)
        EXPECT_EQ(r, "cmd=8 par=0 len=0");
    EXPECT_EQ(FramesShown(), static_cast<int>(requests.size()));  // every reply was shown once
    EXPECT_TRUE(CollectedLinkReports().empty());
    EXPECT_EQ(g_run.goRunning, 0);
    EXPECT_FALSE(IsCtrlDimmed(g_ui.main.go));
    EXPECT_FALSE(g_ui.datap->isHidden());
    // The last frame stays on the displays and the calibration page.
    EXPECT_EQ(GetCtrlValInt(g_ui.data.red), g_dataFrame.words[kDwRed]);
    EXPECT_EQ(GetCtrlValInt(g_ui.data.x), g_dataFrame.words[kDwXs]);
    EXPECT_EQ(GetCtrlValInt(g_ui.calib.rawRed), 1000);
    EXPECT_EQ(GetCtrlValInt(g_ui.calib.rawDelta), 300);
    // And on the graphs: the strip chart ends with it and the 2D cursor sits on it.
    const QCPGraph* red = g_ui.data.rgbChart->graph(0);
    ASSERT_EQ(red->data()->size(), kHistoryFrames);
    EXPECT_EQ((red->data()->constEnd() - 1)->value, 1000.0);
    double x = 0.0, y = 0.0;
    ASSERT_TRUE(GetGraphCursor(g_ui.data.graph2dXy, 1, &x, &y));
    EXPECT_EQ(x, g_dataFrame.words[kDwXs]);
    EXPECT_EQ(y, g_dataFrame.words[kDwYi]);
}

// Displays out of sight are not written while GO holds them: a page brought into view shows the
// values of the last paint at once, and when GO ends every display holds the last frame.
TEST_F(GoLoop, DisplaysOutOfSightShowTheLatestValuesWhenShownAndWhenGoEnds) {
    StartSim();
    g_ui.mainp->show();
    struct HideAfter {
        ~HideAfter() { g_ui.mainp->hide(); }
    } hideAfter;
    SetActiveTabPage(g_ui.data.tab, kDataPageRgb);
    // Values left by an earlier test must not pass for written ones.
    for (QSpinBox* display : {g_ui.data.rgbPageValues[0], g_ui.data.intPageValues[0],
                              g_ui.data.page2dValues[0], g_ui.tp1.red})
        SetCtrlVal(display, 0);
    QCPGraph* intensityTrace = g_ui.data.intCharts[2]->graph(0);
    intensityTrace->data()->clear();
    int intBeforeShown = -1, intOnShow = -1, rgbOnShow = -1;
    int tracePointsBeforeShown = -1, tracePointsOnShow = -1;
    std::unique_ptr<QTimer> watch(Watch([&] {
        if (intOnShow >= 0 || GetCtrlValInt(g_ui.data.rgbPageValues[0]) == 0) return;
        // A paint has written the RGB page while the INT page was out of sight.
        intBeforeShown = GetCtrlValInt(g_ui.data.intPageValues[0]);
        tracePointsBeforeShown = intensityTrace->data()->size();
        SetActiveTabPage(g_ui.data.tab, kDataPageInt);
        intOnShow = GetCtrlValInt(g_ui.data.intPageValues[0]);
        tracePointsOnShow = intensityTrace->data()->size();
        rgbOnShow = GetCtrlValInt(g_ui.data.rgbPageValues[0]);
        FireEvent(g_ui.main.stop, EVENT_COMMIT);
    }));
    ASSERT_TRUE(FireEvent(g_ui.main.go, EVENT_COMMIT));
    watch->stop();

    EXPECT_EQ(intBeforeShown, 0);
    EXPECT_NE(rgbOnShow, 0);
    EXPECT_EQ(intOnShow, rgbOnShow);
    EXPECT_EQ(tracePointsBeforeShown, 0);
    EXPECT_EQ(tracePointsOnShow, kHistoryFrames);
    const int red = g_dataFrame.words[kDwRed];
    EXPECT_NE(red, 0);
    EXPECT_EQ(GetCtrlValInt(g_ui.data.intPageValues[0]), red);
    EXPECT_EQ(GetCtrlValInt(g_ui.data.page2dValues[0]), red);  // still out of sight
    EXPECT_EQ(GetCtrlValInt(g_ui.tp1.red), red);               // a window never opened
    SetActiveTabPage(g_ui.data.tab, kDataPageRgb);
    EXPECT_EQ(GetCtrlValInt(g_ui.data.rgbPageValues[0]), red);
}

TEST_F(GoLoop, StopWhileAFrameIsAwaitedLetsThatFrameCompleteAndShow) {
    StartSim({QStringLiteral("delay-header:300@cmd=8@count=1")});
    // Runs inside the first transaction's wait, while the reply is held back.
    QTimer::singleShot(0, [] { FireEvent(g_ui.main.stop, EVENT_COMMIT); });
    RunGoLoop();
    EXPECT_EQ(Requests(), Strings{"cmd=8 par=0 len=0"});
    EXPECT_EQ(FramesShown(), 1);
    EXPECT_NE(g_dataFrame.words[kDwRed], 0);
    EXPECT_EQ(GetCtrlValInt(g_ui.data.red), g_dataFrame.words[kDwRed]);
    EXPECT_TRUE(CollectedLinkReports().empty());
}

TEST_F(GoLoop, SendAndGetPressedDuringGoRunOnceBeforeTheNextFrame) {
    StartSim();
    int pressedAt = -1;
    std::unique_ptr<QTimer> watch(Watch([&] {
        if (pressedAt < 0 && FramesShown() >= 2) {
            pressedAt = FramesShown();
            FireEvent(g_ui.main.send, EVENT_COMMIT);
            FireEvent(g_ui.main.get, EVENT_COMMIT);
            FireEvent(g_ui.main.send, EVENT_COMMIT);  // a second press before the loop got to it
        }
        if (pressedAt >= 0 && FramesShown() >= pressedAt + 2)
            FireEvent(g_ui.main.stop, EVENT_COMMIT);
    }));
    RunGoLoop();
    watch->stop();

    const Strings transfer = {"cmd=1 par=0 len=34", "cmd=1 par=2 len=512", "cmd=1 par=3 len=512",
                              "cmd=2 par=0 len=0",  "cmd=2 par=2 len=0",   "cmd=2 par=3 len=0"};
    const Strings requests = Requests();
    auto first = std::search(requests.begin(), requests.end(), transfer.begin(), transfer.end());
    ASSERT_NE(first, requests.end());
    const auto before = static_cast<std::size_t>(first - requests.begin());
    // Only data frames around the one transfer, and at least one frame after it.
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (i >= before && i < before + transfer.size()) continue;
        EXPECT_EQ(requests[i], "cmd=8 par=0 len=0") << i;
    }
    EXPECT_GE(before, 2u);
    EXPECT_GT(requests.size(), before + transfer.size());
    EXPECT_EQ(g_app.sendPending, 0);
    EXPECT_EQ(g_app.getPending, 0);
    EXPECT_TRUE(CollectedLinkReports().empty());
}

TEST_F(GoLoop, PlausibilityReportOfASendEndsGoAfterTheTransfer) {
    StartSim();
    SetTableCellVal(g_ui.teachTable, 40, 0, 60000);  // above what the sensor accepts
    bool pressed = false;
    std::unique_ptr<QTimer> watch(Watch([&] {
        if (!pressed && FramesShown() >= 1) {
            pressed = true;
            FireEvent(g_ui.main.send, EVENT_COMMIT);
        }
    }));
    RunGoLoop();
    watch->stop();
    const Strings requests = Requests();
    ASSERT_GE(requests.size(), 4u);
    const Strings tail(requests.end() - 3, requests.end());
    EXPECT_EQ(tail, (Strings{"cmd=1 par=0 len=34", "cmd=1 par=2 len=512", "cmd=1 par=3 len=512"}));
    EXPECT_EQ(CollectedLinkReports(), Strings{kRamCheck});
    EXPECT_EQ(g_run.goRunning, 0);
}

TEST_F(GoLoop, SilentLinkEndsGoAfterTheTimeOutKeepingTheLastFrame) {
    StartSim({QStringLiteral("silent@cmd=8@every=4@count=1")});
    RunGoLoop();
    EXPECT_EQ(CollectedLinkReports(), Strings{kMsgTimeout});
    EXPECT_EQ(g_run.goRunning, 0);
    EXPECT_EQ(FramesShown(), 3);
    EXPECT_EQ(GetCtrlValInt(g_ui.data.red), static_cast<int>(g_graphHistory.rgb[297]));
    EXPECT_EQ(GetCtrlValInt(g_ui.calib.rawDelta), 300);
}

TEST_F(GoLoop, ErrorReplyToADataFrameShowsTheLastWordsOnceMoreAndEndsGo) {
    StartSim({QStringLiteral("error1@cmd=8@every=3@count=1")});
    RunGoLoop();
    EXPECT_EQ(CollectedLinkReports(), Strings{kMsgErrorReply1});
    EXPECT_EQ(Requests(), Strings(3, "cmd=8 par=0 len=0"));
    EXPECT_EQ(FramesShown(), 3);
    // The third entry repeats the second frame's words.
    EXPECT_EQ(g_graphHistory.rgb[297], g_graphHistory.rgb[294]);
    EXPECT_EQ(g_graphHistory.first[99], g_graphHistory.first[98]);
}

// A failed GO leaves "TIMEOUT!" in STATUS; once the next GO's frames come in, STATUS shows the
// sensor's identification again (the link's report goes through the window's own presentation).
TEST_F(GoLoop, StatusShowsTheIdentificationAgainOnceFramesFlow) {
    StartSim({QStringLiteral("drop@cmd=8@count=1")});
    InstallLinkReportPresentation();
    ASSERT_EQ(IdentifySensor(link), 1);
    const QString firmware = QString::fromLatin1(link.state.firmwareVersion);
    ASSERT_FALSE(firmware.isEmpty());
    SetCtrlVal(g_ui.data.status, firmware);

    ASSERT_TRUE(FireEvent(g_ui.main.go, EVENT_COMMIT));
    EXPECT_EQ(GetCtrlValText(g_ui.data.status), QStringLiteral("TIMEOUT!"));
    EXPECT_EQ(FramesShown(), 0);

    std::unique_ptr<QTimer> watch(Watch([] {
        if (FramesShown() >= 3) FireEvent(g_ui.main.stop, EVENT_COMMIT);
    }));
    ASSERT_TRUE(FireEvent(g_ui.main.go, EVENT_COMMIT));
    watch->stop();
    EXPECT_GE(FramesShown(), 3);
    EXPECT_EQ(GetCtrlValText(g_ui.data.status), firmware);
}

}  // namespace
