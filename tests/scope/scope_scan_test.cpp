// Cycle time, scan, break and the plots against the simulated sensor, over TCP and a pty.

#include <QLabel>

#include "Application.h"

#include "scope_fixture.h"

namespace {

constexpr const char* kPortError =
    "TIMEOUT! \nCOMMUNICATION ERROR! \nCHECK POWER SUPPLY AND COM SETTINGS. \nTRY TO CONNECT "
    "AGAIN!";

class ScopeScanTest : public ScopeFixture, public ::testing::WithParamInterface<Transport> {};

INSTANTIATE_TEST_SUITE_P(Link, ScopeScanTest, ::testing::Values(Transport::kTcp, Transport::kPty),
                         TransportName);

// The request bytes of 105, 110/1 with its five words and 110/0 (header CRCs and the data CRC
// worked out by hand from the CRC-8 table), and the cycle time of the simulated sensor's
// factory set: A = 2500, B = 1000000, T = 2500 / (1000000 * 0.01) = 0.25 ms.
TEST_P(ScopeScanTest, RequestBytesAndCycleTime) {
    Start(GetParam());
    Commit(g_ui.scopeSet.getCycleTime);
    EXPECT_DOUBLE_EQ(g_scope.cycleTime, 0.25);
    EXPECT_EQ(g_ui.scopeSet.cycleTime->decimals(), 2);
    EXPECT_DOUBLE_EQ(g_ui.scopeSet.cycleTime->value(), 0.25);
    EXPECT_EQ(g_ui.scopeSet.scanFreq->decimals(), 0);
    EXPECT_DOUBLE_EQ(g_ui.scopeSet.scanFreq->value(), 4000.0);
    EXPECT_EQ(RequestBytes(), std::vector<std::string>{"55 69 00 00 00 00 aa 82"});

    // RISING EDGE, pre-trigger 10, level 4095, scan rate 3, RED/GREEN/BLUE.
    SetSettings(1, 10, kNeverLevel, 3, 0);
    Scan([] { Commit(g_ui.scopeSet.breakScan); });
    EXPECT_EQ(RequestBytes(),
              (std::vector<std::string>{"55 6e 01 00 0a 00 ba 3d 01 00 0a 00 ff 0f 03 00 00 00",
                                        "55 6e 00 00 00 00 aa 07"}));
    EXPECT_TRUE(Reports().empty());
}

// A SINGLE SHOT scan plots the three lines from the store and the two digital arrays; the
// indicator shows only while it runs and the buttons are usable again after it.
TEST_P(ScopeScanTest, SingleShotPlotsTheStore) {
    Start(GetParam());
    SetSettings(0, 0, 0, 1, 0);
    bool indicatorShown = false;
    bool otherButtonsDimmed = false;
    Scan([&] {
        indicatorShown = g_ui.scope.scanIndicator->isVisibleTo(g_ui.scopep);
        otherButtonsDimmed =
            IsCtrlDimmed(g_ui.scopeSet.scan) && IsCtrlDimmed(g_ui.scopeSet.getCycleTime);
    });
    EXPECT_TRUE(indicatorShown);
    EXPECT_TRUE(otherButtonsDimmed);
    EXPECT_FALSE(g_ui.scope.scanIndicator->isVisibleTo(g_ui.scopep));
    EXPECT_FALSE(IsCtrlDimmed(g_ui.scopeSet.scan));
    EXPECT_TRUE(g_ui.scopep->isVisibleTo(g_ui.mainp));
    EXPECT_TRUE(Reports().empty());

    const auto& t = g_scope.traces;
    EXPECT_EQ(PlotValues(g_ui.scope.graph),
              (std::vector<std::vector<double>>{AsDoubles(t.trace[0]), AsDoubles(t.trace[1]),
                                                AsDoubles(t.trace[2])}));
    const QColor colours[3] = {QColor(0xFF, 0, 0), QColor(0, 0xFF, 0), QColor(0, 0, 0xFF)};
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(g_ui.scope.graph->graph(g)->pen().color(), colours[g]);
    // The sensor measured something: the calibrated lines are not all zero.
    EXPECT_GT(*std::max_element(t.trace[0].begin(), t.trace[0].end()), 0);

    const auto digital = PlotValues(g_ui.scope.digitalGraph);
    ASSERT_EQ(digital.size(), 2u);
    for (std::size_t j = 0; j < kTraceSamples; ++j) {
        EXPECT_EQ(digital[0][j], (t.trace[3][j] & 1) + 2);
        EXPECT_EQ(digital[1][j], (t.trace[3][j] >> 1) & 1);
    }
    EXPECT_EQ(g_ui.scope.digitalGraph->graph(0)->lineStyle(), QCPGraph::lsStepLeft);
}

// The display-signal ring shows one line from the store; the next scan plots all three again.
TEST_P(ScopeScanTest, DisplaySignalRingAndTheNextScan) {
    Start(GetParam());
    SetSettings(0, 0, 0, 1, 0);
    Scan();
    SetCtrlVal(g_ui.scope.signal, 2);
    Commit(g_ui.scope.signal);
    ASSERT_EQ(g_ui.scope.graph->graphCount(), 1);
    EXPECT_EQ(g_ui.scope.graph->graph(0)->pen().color(), QColor(0, 0xFF, 0));
    EXPECT_EQ(PlotValues(g_ui.scope.graph)[0], AsDoubles(g_scope.traces.trace[1]));

    Scan();
    EXPECT_EQ(g_ui.scope.graph->graphCount(), 3);
    EXPECT_EQ(GetCtrlValInt(g_ui.scope.signal), 2);
}

// BREAK before the trigger: the break goes out, nothing is plotted, the store and the graph
// keep the previous scan.
TEST_P(ScopeScanTest, BreakBeforeTriggerKeepsThePreviousTraces) {
    Start(GetParam());
    SetSettings(0, 0, 0, 1, 0);
    Scan();
    const auto before = PlotValues(g_ui.scope.graph);
    const ScopeTraces stored = g_scope.traces;
    Requests();

    SetSettings(1, 0, kNeverLevel, 1, 0);
    Scan([] { Commit(g_ui.scopeSet.breakScan); });
    EXPECT_EQ(g_scope.scanning, 0);
    EXPECT_EQ(PlotValues(g_ui.scope.graph), before);
    EXPECT_EQ(g_scope.traces.trace, stored.trace);
    EXPECT_EQ(Requests(),
              (std::vector<std::string>{"cmd=110 par=1 len=10", "cmd=110 par=0 len=0"}));
    EXPECT_FALSE(g_ui.scope.scanIndicator->isVisibleTo(g_ui.scopep));
    EXPECT_FALSE(IsCtrlDimmed(g_ui.scopeSet.scan));
    EXPECT_TRUE(Reports().empty());
}

// Closing the main window during the wait ends the scan at once: no break command, no plot,
// the buttons usable again as the program winds down.
TEST_P(ScopeScanTest, ClosingTheMainWindowEndsTheWait) {
    Start(GetParam());
    BindPanel(g_ui.mainp, &CBF_MAINP);
    SetSettings(1, 0, kNeverLevel, 1, 0);
    Requests();
    // Should the close not end the wait, BREAK does after a while and the test fails on it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { Commit(g_ui.scopeSet.breakScan); });
    // The close saves the panel settings and so reads the connection page into the link
    // settings; this page never showed the simulator's link, which the look at the requests
    // below needs back.
    const LinkSettings shown = link.settings;
    Scan([&guard] {
        guard.start(5000);
        FirePanelEvent(g_ui.mainp, EVENT_CLOSE);
    });
    link.settings = shown;
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(g_scope.scanning, 0);
    EXPECT_EQ(g_ui.scope.graph->graphCount(), 0);
    EXPECT_FALSE(g_ui.scope.scanIndicator->isVisibleTo(g_ui.scopep));
    EXPECT_EQ(Requests(), std::vector<std::string>{"cmd=110 par=1 len=10"});
    EXPECT_TRUE(Reports().empty());
}

// A start that gets no reply is reported and nothing more is sent: no wait, no plot. (The
// trigger never comes, so no trace frame can stand in for the missing reply.)
TEST_P(ScopeScanTest, FailedStartSendsNothingMore) {
    Start(GetParam(), {QStringLiteral("drop@cmd=110")});
    SetSettings(1, 0, kNeverLevel, 1, 0);
    Scan();
    EXPECT_EQ(Reports(), std::vector<std::string>{kMsgTimeout});
    EXPECT_EQ(g_scope.scanning, 0);
    EXPECT_EQ(g_ui.scope.graph->graphCount(), 0);
    EXPECT_FALSE(g_ui.scope.scanIndicator->isVisibleTo(g_ui.scopep));
    EXPECT_EQ(Requests(), std::vector<std::string>{"cmd=110 par=1 len=10"});
}

// A cycle-time exchange that fails, or a reply without the 8 data bytes, gives T = 0.
TEST_P(ScopeScanTest, CycleTimeFailuresGiveZero) {
    for (const char* fault : {"drop@cmd=105@count=1", "error1@cmd=105@count=1"}) {
        SCOPED_TRACE(fault);
        sim.stop();
        CollectedLinkReports().clear();
        Start(GetParam(), {QString::fromLatin1(fault)});
        g_scope.cycleTime = 7.0;
        Commit(g_ui.scopeSet.getCycleTime);
        EXPECT_EQ(g_scope.cycleTime, 0.0);
        EXPECT_EQ(g_ui.scopeSet.cycleTime->value(), 0.0);
        EXPECT_EQ(g_ui.scopeSet.scanFreq->value(), 0.0);
        EXPECT_EQ(Reports().size(), 1u);
        CloseComPort(link);
        DisconnectTcpServer(link);
    }
}

// A bad frame over the serial line is reported; its trace keeps its values, the other three
// are received and everything is plotted.
TEST_F(ScopeFixture, SerialBadFrameKeepsThatTraceAndPlots) {
    Start(Transport::kPty, {QStringLiteral("bad-data-crc@cmd=110@unasked@every=2@count=1")});
    SetSettings(0, 0, 0, 1, 0);
    constexpr std::uint16_t kOld = 0xBEEF;
    FillStore(kOld);
    Scan();
    EXPECT_EQ(Reports(), std::vector<std::string>{kMsgBadData});
    const auto& t = g_scope.traces.trace;
    EXPECT_TRUE(std::all_of(t[1].begin(), t[1].end(), [](auto v) { return v == kOld; }));
    for (std::size_t i : {0u, 2u, 3u})
        EXPECT_TRUE(std::none_of(t[i].begin(), t[i].end(), [](auto v) { return v == kOld; }));
    const auto plotted = PlotValues(g_ui.scope.graph);
    ASSERT_EQ(plotted.size(), 3u);
    EXPECT_EQ(plotted[1], std::vector<double>(kTraceSamples, kOld));
    EXPECT_EQ(g_ui.scope.digitalGraph->graphCount(), 2);
}

// Over TCP a bad header or a bad data CRC ends the scan with its text and plots nothing; the
// frame before it stays reordered in the store.
TEST_F(ScopeFixture, TcpBadFrameEndsTheScan) {
    const struct {
        const char* fault;
        const char* text;
    } cases[] = {
        {"bad-header-crc@cmd=110@unasked@every=2@count=1", kMsgBadHeader},
        {"bad-data-crc@cmd=110@unasked@every=2@count=1", kMsgBadData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        sim.stop();
        DisconnectTcpServer(link);
        CollectedLinkReports().clear();
        Start(Transport::kTcp, {QString::fromLatin1(c.fault)});
        SetSettings(0, 0, 0, 1, 0);
        constexpr std::uint16_t kOld = 0xBEEF;
        FillStore(kOld);
        Scan();
        EXPECT_EQ(Reports(), std::vector<std::string>{c.text});
        EXPECT_EQ(g_ui.scope.graph->graphCount(), 0);
        EXPECT_EQ(g_ui.scope.digitalGraph->graphCount(), 0);
        const auto& t = g_scope.traces.trace;
        EXPECT_TRUE(std::none_of(t[0].begin(), t[0].end(), [](auto v) { return v == kOld; }));
        for (std::size_t i : {1u, 2u, 3u})
            EXPECT_TRUE(std::all_of(t[i].begin(), t[i].end(), [](auto v) { return v == kOld; }));
        EXPECT_FALSE(IsCtrlDimmed(g_ui.scopeSet.scan));
    }
}

// The serial port failing while the scan waits is reported with the port-error text; nothing
// is plotted.
TEST_F(ScopeFixture, SerialPortErrorWhileWaiting) {
    Start(Transport::kPty);
    SetSettings(1, 0, kNeverLevel, 1, 0);
    Scan([this] { sim.stop(); });
    EXPECT_EQ(Reports(), std::vector<std::string>{kPortError});
    EXPECT_EQ(g_ui.scope.graph->graphCount(), 0);
    EXPECT_FALSE(g_ui.scope.scanIndicator->isVisibleTo(g_ui.scopep));
    EXPECT_FALSE(IsCtrlDimmed(g_ui.scopeSet.scan));
}

}  // namespace
