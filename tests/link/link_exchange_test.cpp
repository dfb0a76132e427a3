// Exchanges that do not wait (LinkExchange) against the simulated sensor, over a loopback socket
// and over a pseudo-terminal: every fault of the link's failure table comes out with the outcome
// and the report the blocking request gives it, and a serial device that vanishes ends the wait
// at once instead of at its time.
#include <QTemporaryDir>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "Clock.h"
#include "LinkExchange.h"
#include "Wait.h"
#include "link_fixture.h"
#include "support/SimLink.h"
#include "support/SimProcess.h"

// A namespace of its own: the link tests are built as one unit, with texts of the same names.
namespace link_exchange_test {
namespace {

constexpr const char* kBadHeader = "ATTENTION! \nRECEIVED HEADER FRAME IS INCORRECT!";
constexpr const char* kBadData = "ATTENTION! \nRECEIVED DATA FRAME IS INCORRECT!";
constexpr const char* kTimeoutText =
    "TIMEOUT! \nNO DATA RECEIVED! \nCOMMUNICATION ERROR! \nCHECK POWER SUPPLY AND COM SETTINGS. "
    "\nTRY TO CONNECT AGAIN!";
// The longest a test waits for a callback; every wait of the link under test is shorter.
constexpr double kBound = 10.0;

struct ExchangeRow {
    const char* name;
    const char* fault;  // nullptr: none
    LinkOutcome outcome;
    std::vector<std::string> reports;
    bool tcpOnly;  // a close by the server: no serial line has one
    friend void PrintTo(const ExchangeRow& row, std::ostream* os) { *os << row.name; }
};

class ExchangeTest : public LinkFixture {
  protected:
    void TearDown() override {
        LinkFixture::TearDown();
        sim.stop();
    }

    // Starts the simulator with the fault and opens the link to it through the exchange.
    void Open(bool serial, const QStringList& faults, const QStringList& extraArgs = {}) {
        SimProcess::Options options;
        options.pty = serial;
        options.faults = faults;
        options.extraArgs = extraArgs;
        ASSERT_TRUE(sim.start(options));
        ShortenLinkWaits(link);
        PointLinkAtSim(link, sim, serial);
        std::optional<bool> opened;
        exchange.Connect([&](bool ok) { opened = ok; });
        // Told from the event loop, never inside the call.
        EXPECT_FALSE(opened.has_value());
        RunUntil([&] { return opened.has_value(); });
        ASSERT_EQ(opened, std::optional<bool>(true));
        EXPECT_TRUE(LinkUsable(link));
    }

    // Runs the event loop until done() or the test's bound.
    template <typename Done>
    static void RunUntil(Done done) {
        const double end = Timer() + kBound;
        while (!done() && Timer() < end)
            WaitForEventsUntil(std::min(end, Timer() + 0.05));
    }

    // One request through the exchange; the outcome and the reply's command.
    std::optional<LinkReply> Exchange(std::uint8_t command) {
        std::optional<LinkReply> reply;
        exchange.Start(command, 0, [&](const LinkReply& r) { reply = r; });
        EXPECT_TRUE(exchange.Busy());
        RunUntil([&] { return reply.has_value(); });
        EXPECT_FALSE(exchange.Busy());
        return reply;
    }

    SimProcess sim;
    LinkExchange exchange{link};
};

class ExchangeTable : public ExchangeTest,
                      public ::testing::WithParamInterface<std::tuple<bool, ExchangeRow>> {};

// The firmware text is asked for; the outcome and the reports are those of the blocking path's
// failure table for the same fault. A good reply carries the text.
TEST_P(ExchangeTable, GivesTheBlockingPathsOutcomeAndReport) {
    const auto& [serial, row] = GetParam();
    Open(serial, row.fault ? QStringList{QString::fromLatin1(row.fault)} : QStringList{});
    const std::optional<LinkReply> reply = Exchange(7);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->outcome, row.outcome);
    EXPECT_EQ(Reports(), row.reports);
    const bool completed =
        row.outcome == LinkOutcome::kOk || row.outcome == LinkOutcome::kErrorReply;
    EXPECT_EQ(reply->status, completed ? 1 : -1);
    if (row.outcome == LinkOutcome::kOk) {
        EXPECT_EQ(reply->header.command, 7);
        const std::string text(
            reinterpret_cast<const char*>(reply->data),
            strnlen(reinterpret_cast<const char*>(reply->data), reply->header.length));
        EXPECT_NE(text.find("FW"), std::string::npos) << text;
    }
    if (row.outcome == LinkOutcome::kErrorReply) {
        EXPECT_TRUE(reply->IsErrorReply());
    }
}

// The rows of the failure table; a serial line has no peer that closes it.
std::vector<std::tuple<bool, ExchangeRow>> ExchangeRows() {
    const std::vector<ExchangeRow> rows = {
        ExchangeRow{"Good", nullptr, LinkOutcome::kOk, {}, false},
        ExchangeRow{"OneByteAtATime", "bytewise", LinkOutcome::kOk, {}, false},
        ExchangeRow{
            "HeaderLate", "delay-header:1800", LinkOutcome::kTimeout, {kTimeoutText}, false},
        ExchangeRow{"NoReply", "drop", LinkOutcome::kTimeout, {kTimeoutText}, false},
        // The header is in time, the data part is not: a time-out, not a data CRC failure.
        ExchangeRow{"DataLate", "delay-data:2800", LinkOutcome::kTimeout, {kTimeoutText}, false},
        ExchangeRow{"BadHeaderCrc", "bad-header-crc", LinkOutcome::kBadHeader, {kBadHeader}, false},
        ExchangeRow{"BadDataCrc", "bad-data-crc", LinkOutcome::kBadData, {kBadData}, false},
        ExchangeRow{"ErrorReply1",
                    "error1",
                    LinkOutcome::kErrorReply,
                    {"INVALIDE ORDER NUMBER!\nVERIFY PC AND SENSOR SOFTWARE!"},
                    false},
        ExchangeRow{"ErrorReply2",
                    "error2",
                    LinkOutcome::kErrorReply,
                    {"COMMUNICATION ERROR ON CONTROL UNIT!\nYOU MAY HAVE TO REDUCE THE BAUDRATE!"},
                    false},
        // More than 2040 data bytes announced: the header is refused.
        ExchangeRow{"Oversize", "oversize", LinkOutcome::kBadHeader, {kBadHeader}, false},
        ExchangeRow{
            "ServerClose", "close", LinkOutcome::kClosed, {"SERVER HAS CLOSED CONNECTION!"}, true}};
    std::vector<std::tuple<bool, ExchangeRow>> cases;
    for (const bool serial : {false, true}) {
        for (const ExchangeRow& row : rows) {
            if (!serial || !row.tcpOnly) cases.emplace_back(serial, row);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, ExchangeTable, ::testing::ValuesIn(ExchangeRows()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, ExchangeRow>>& info) {
                             return std::string(std::get<0>(info.param) ? "Serial" : "Tcp") +
                                    std::get<1>(info.param).name;
                         });

// Replies one after the other over a serial line paced at its rate: each exchange starts on an
// empty receive area, and data frames follow the firmware text without a stray byte between.
TEST_F(ExchangeTest, SerialRepliesFollowEachOtherAtTheLineRate) {
    Open(true, {}, {QStringLiteral("--pace")});
    for (int i = 0; i < 5; ++i) {
        const std::optional<LinkReply> reply = Exchange(i == 0 ? 7 : 8);
        ASSERT_TRUE(reply.has_value());
        ASSERT_EQ(reply->outcome, LinkOutcome::kOk) << i;
        EXPECT_EQ(reply->header.command, i == 0 ? 7 : 8);
        EXPECT_EQ(link.state.receivedCount, 8 + reply->header.length) << i;
    }
    EXPECT_TRUE(Reports().empty());
}

// The device goes while its reply is awaited: the failed line ends the wait as the blocking
// path ends it (a time-out to the operator, the port closed), long before the wait's own end.
TEST_F(ExchangeTest, SerialDeviceThatVanishesEndsTheWaitAtOnce) {
    Open(true, {QStringLiteral("silent")});
    link.settings.replyHeaderWait = 60.0;
    QTimer::singleShot(200, [this] { sim.stop(); });
    const double start = Timer();
    const std::optional<LinkReply> reply = Exchange(7);
    ASSERT_TRUE(reply.has_value());
    EXPECT_LT(Timer() - start, kBound);
    EXPECT_EQ(reply->outcome, LinkOutcome::kPortError);
    EXPECT_EQ(Reports(), std::vector<std::string>{kTimeoutText});
    EXPECT_FALSE(ComPortIsOpen(link));
    // Nothing goes over a port that is gone: the next exchange fails from the event loop.
    CollectedLinkReports().clear();
    const std::optional<LinkReply> next = Exchange(7);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->outcome, LinkOutcome::kPortError);
    EXPECT_EQ(Reports(), std::vector<std::string>{kTimeoutText});
}

// A serial device that is not there: the opening fails with the serial port's own text, told
// from the event loop; an opening abandoned before it was told is never told.
TEST_F(ExchangeTest, SerialOpeningThatFailsIsToldFromTheEventLoop) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    link.settings.protocol = kProtocolRs232;
    link.settings.serialDevice = dir.filePath(QStringLiteral("no-such-device"));
    std::optional<bool> opened;
    exchange.Connect([&](bool ok) { opened = ok; });
    EXPECT_FALSE(opened.has_value());
    RunUntil([&] { return opened.has_value(); });
    EXPECT_EQ(opened, std::optional<bool>(false));
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], SerialOpenErrorText(link.state.openResult));

    bool told = false;
    exchange.Connect([&](bool) { told = true; });
    exchange.Cancel();
    WaitForEventsUntil(Timer() + 0.1);
    EXPECT_FALSE(told);
    EXPECT_FALSE(exchange.Busy());
}

}  // namespace
}  // namespace link_exchange_test
