// The window's GO keeps its frames in the history: every good frame, not the repeat after an
// error reply, one session per GO run, under the sensor's address.

#include <QTemporaryDir>

#include "HistoryStore.h"
#include "Link.h"
#include "WindowHistory.h"
#include "live/live_fixture.h"
#include "support/LinkReports.h"
#include "support/SimLink.h"
#include "support/SimProcess.h"

namespace {

class GoHistory : public LiveUiTest {
  protected:
    SimProcess sim;
    QTemporaryDir dir;

    void SetUp() override {
        LiveUiTest::SetUp();  // wires the subsystems as the program does
        ASSERT_TRUE(dir.isValid());
        CollectedLinkReports().clear();
        SetLinkReportSink(&CollectLinkReport);
        g_linkSettings = LinkSettings{};
        ShortenLinkWaits();
        g_link = LinkState{};
        SimProcess::Options options;
        options.faults = {QStringLiteral("error1@cmd=8@every=4@count=1")};
        ASSERT_TRUE(sim.start(options));
        ASSERT_TRUE(sim.control(QStringLiteral("scene exact 1000,1200,900 noise=0")));
        PointLinkAtSim(sim.port());
        ConnectTcpServer();
        ASSERT_EQ(g_link.tcpConnected, 1);
    }

    void TearDown() override {
        CloseWindowHistory();
        DisconnectTcpServer();
        SetLinkReportSink(nullptr);
    }
};

TEST_F(GoHistory, GoodFramesOfEachRunAreKeptAsOneSession) {
    OpenWindowHistory(dir.path());
    // Frames 1..3 good, the 4th request gets an error reply: GO shows the 3rd frame's words
    // once more and ends.
    RunGoLoop();
    ASSERT_EQ(g_run.goRunning, 0);
    // The fault is spent: a second run, stopped after its first frame.
    g_goFrameShownHook = [] { g_run.goRunning = 0; };
    RunGoLoop();
    g_goFrameShownHook = nullptr;
    CloseWindowHistory();

    HistoryStore store;
    ASSERT_TRUE(store.Open(dir.path()));
    const std::vector<HistorySession> sessions = store.Sessions();
    ASSERT_EQ(sessions.size(), 2u);
    const std::string sensor = "127.0.0.1:" + std::to_string(sim.port());
    EXPECT_EQ(sessions[0].sensor, sensor);
    EXPECT_EQ(sessions[0].frames, 3);
    EXPECT_EQ(sessions[1].sensor, sensor);
    EXPECT_EQ(sessions[1].frames, 1);
    std::vector<HistoryFrame> frames;
    ASSERT_TRUE(store.ReadRange(INT64_MIN / 2, INT64_MAX / 2, sensor,
                                [&](const std::string&, const HistoryFrame* f, std::size_t n) {
                                    frames.insert(frames.end(), f, f + n);
                                    return true;
                                }));
    ASSERT_EQ(frames.size(), 4u);
    for (const HistoryFrame& f : frames) {
        EXPECT_EQ(f.frame.words[kDwRawRed], 1000);
        EXPECT_EQ(f.frame.words[kDwRawGreen], 1200);
        EXPECT_EQ(f.frame.words[kDwRawBlue], 900);
    }
}

TEST_F(GoHistory, NothingIsKeptUntilTheProgramOpensTheHistory) {
    g_goFrameShownHook = [] { g_run.goRunning = 0; };
    RunGoLoop();
    g_goFrameShownHook = nullptr;
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

}  // namespace
