// The event-driven acquisition against the simulated sensor, over a loopback socket and a
// pseudo-terminal: the sensor names itself before any frame, measurements flow until stopped
// (from inside an event too), error replies pause the stream after ten in a row with the link
// kept, and a lost sensor is opened again after its own growing back-off.
#include <QStringList>
#include <string>
#include <vector>

#include "Clock.h"
#include "EventAcquisition.h"
#include "Wait.h"
#include "link/link_fixture.h"
#include "support/SimLink.h"
#include "support/SimProcess.h"

namespace {

// The longest a test waits for an event it expects.
constexpr double kBound = 15.0;

class EventAcquisitionTest : public LinkFixture {
  protected:
    void TearDown() override {
        pump.reset();
        LinkFixture::TearDown();
        sim.stop();
    }

    void StartSim(bool serial, const QStringList& faults = {}, const QStringList& extra = {}) {
        SimProcess::Options options;
        options.pty = serial;
        options.faults = faults;
        options.extraArgs = extra;
        ASSERT_TRUE(sim.start(options));
        ShortenLinkWaits(link);
        PointLinkAtSim(link, sim, serial);
    }

    // A pump of the watcher's configuration whose events are written to the log: "named FW..."
    // (with "+17 words" when the words came, "changed" when the firmware text did), "frame N",
    // "lost measurement", "pausing S", "lost open S" / "lost answer S".
    void MakePump(bool readWords, double interval = 0.0) {
        EventAcquisitionEvents events;
        events.identified = [this](const SensorIdentity& identity) {
            // The simulator's firmware text carries its version as "FW...".
            std::string line = identity.firmware.find("FW") != std::string::npos
                                   ? "named FW"
                                   : "named " + identity.firmware;
            if (!identity.generalWords.empty())
                line += " +" + std::to_string(identity.generalWords.size()) + " words";
            if (identity.firmwareChanged) line += " changed";
            log.push_back(line);
        };
        events.frame = [this](const AcquiredFrame& item) {
            log.push_back("frame " + std::to_string(item.index));
            if (stopAtFrame > 0 && item.index + 1 == stopAtFrame) pump->Stop();
            return true;
        };
        events.measurementLost = [this](ReadOutcome) { log.push_back("lost measurement"); };
        events.pausing = [this](int delay) { log.push_back("pausing " + std::to_string(delay)); };
        events.lost = [this](SensorLoss why, int delay) {
            log.push_back(
                std::string(why == SensorLoss::kOpenFailed ? "lost open " : "lost answer ") +
                std::to_string(delay));
        };
        pump = std::make_unique<EventAcquisition>(link, kWatcherAcquisition, interval, readWords,
                                                  std::move(events));
    }

    // Runs the event loop until the log holds the line (true) or the test's bound passes.
    bool RunUntilLogged(const std::string& line) {
        const double end = Timer() + kBound;
        while (Timer() < end) {
            for (const std::string& logged : log) {
                if (logged == line) return true;
            }
            WaitForEventsUntil(std::min(end, Timer() + 0.05));
        }
        return false;
    }

    SimProcess sim;
    std::unique_ptr<EventAcquisition> pump;
    std::vector<std::string> log;
    std::uint64_t stopAtFrame = 0;
};

class EitherTransport : public EventAcquisitionTest, public ::testing::WithParamInterface<bool> {};

// Named first (with set 0's general words when asked), then frames in order; a stop from inside
// the fifth frame's event is the end: nothing follows it, the link is closed.
TEST_P(EitherTransport, NamedFirstThenFramesUntilStopped) {
    StartSim(GetParam());
    MakePump(true);
    stopAtFrame = 5;
    pump->Start();
    ASSERT_TRUE(RunUntilLogged("frame 4"));
    WaitForEventsUntil(Timer() + 0.3);
    EXPECT_EQ(log, (std::vector<std::string>{"named FW +17 words", "frame 0", "frame 1", "frame 2",
                                             "frame 3", "frame 4"}));
    EXPECT_FALSE(pump->Running());
    EXPECT_FALSE(LinkUsable(link));
    EXPECT_TRUE(Reports().empty());
}

INSTANTIATE_TEST_SUITE_P(Transports, EitherTransport, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Serial" : "Tcp"; });

// Every data request answered with error reply 1: ten lost measurements in a row, then the
// back-off before each further request (1 s, then 2 s), the link kept open throughout.
TEST_F(EventAcquisitionTest, ErrorRepliesPauseAfterTenInARowWithTheLinkKept) {
    StartSim(false, {QStringLiteral("error1@cmd=8")});
    MakePump(false);
    pump->Start();
    ASSERT_TRUE(RunUntilLogged("pausing 2"));
    std::vector<std::string> expected{"named FW"};
    for (int i = 0; i < 10; ++i)
        expected.push_back("lost measurement");
    expected.push_back("pausing 1");
    expected.push_back("lost measurement");
    expected.push_back("pausing 2");
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(LinkUsable(link));
    // Each error reply was reported.
    EXPECT_EQ(Reports().size(), 11u);
}

// The sensor goes away: lost at once (the server closed), tried again after 1 s (refused), then
// after 2 s, when it is back: named again, same firmware, and frames flow.
TEST_F(EventAcquisitionTest, ALostSensorIsOpenedAgainAfterItsBackOff) {
    StartSim(false);
    const quint16 port = sim.port();
    MakePump(false, 0.05);
    pump->Start();
    ASSERT_TRUE(RunUntilLogged("frame 2"));
    sim.stop();
    ASSERT_TRUE(RunUntilLogged("lost open 2"));
    SimProcess::Options options;
    options.extraArgs = {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(port)};
    ASSERT_TRUE(sim.start(options));
    const std::size_t before = log.size();
    ASSERT_TRUE(RunUntilLogged("frame " + std::to_string(before)));
    // What came between the last frame before the loss and the first one after it.
    std::vector<std::string> between;
    bool lostSeen = false;
    for (const std::string& line : log) {
        if (line.rfind("lost", 0) == 0) lostSeen = true;
        if (lostSeen && line.rfind("frame", 0) != 0) between.push_back(line);
    }
    EXPECT_EQ(between, (std::vector<std::string>{"lost answer 1", "lost open 2", "named FW"}));
}

}  // namespace
