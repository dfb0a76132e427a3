// Every fault switch produces the wire anomaly it names, and only for the requests it selects.

#include "Faults.h"
#include "FrameCodec.h"
#include "SimDevice.h"
#include "SimTestSupport.h"

namespace {

class SimFaultTest : public SimTcpTest {
  protected:
    void SetUp() override { Start(); }
    void Fault(const char* fault) { ASSERT_TRUE(sim.control(QString("fault ") + fault)); }
    // True when nothing at all arrives within ms (used where the fault withholds a reply).
    bool Quiet(int ms) {
        std::vector<std::uint8_t> bytes;
        return !client.ReadExact(1, bytes, ms) && !client.peerClosed();
    }
};

TEST_F(SimFaultTest, DelayHeaderHoldsTheWholeReplyBack) {
    Fault("delay-header:600@cmd=7");
    ASSERT_TRUE(client.SendRequest(7, 0));
    EXPECT_TRUE(Quiet(250));
    const auto reply = client.ReadFrame(3000);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->command, 7);
    EXPECT_TRUE(reply->dataCrcOk);
}

TEST_F(SimFaultTest, DelayDataSendsTheHeaderFirst) {
    Fault("delay-data:600@cmd=8");
    ASSERT_TRUE(client.SendRequest(8, 0));
    std::vector<std::uint8_t> header;
    ASSERT_TRUE(client.ReadExact(8, header, 3000));
    EXPECT_EQ(header[1], 8);
    EXPECT_EQ(header[4], 40);
    EXPECT_TRUE(Quiet(250));
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(client.ReadExact(40, data, 3000));
    EXPECT_EQ(Crc8(data.data(), 0, data.size()), header[6]);
}

TEST_F(SimFaultTest, DropLeavesOneRequestUnansweredOnly) {
    Fault("drop@cmd=7@count=1");
    ASSERT_TRUE(client.SendRequest(7, 0));
    EXPECT_TRUE(Quiet(300));
    EXPECT_EQ(Ok(7, 0).command, 7);
}

TEST_F(SimFaultTest, BadHeaderCrcChangesOnlyTheHeaderCrcByte) {
    const SimReply good = Ok(102, 0);
    Fault("bad-header-crc@cmd=102");
    ASSERT_TRUE(client.SendRequest(102, 0));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(client.ReadExact(8 + 12, bytes, 3000));
    EXPECT_FALSE(HeaderIsValid(bytes.data()));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 7, good.header.begin()));
    EXPECT_NE(bytes[7], good.header[7]);
    EXPECT_TRUE(std::equal(bytes.begin() + 8, bytes.end(), good.data.begin()));
}

TEST_F(SimFaultTest, BadDataCrcKeepsAValidHeader) {
    Fault("bad-data-crc@cmd=102");
    const auto reply = client.Transact(102, 0);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->length, 12);
    EXPECT_FALSE(reply->dataCrcOk);
    EXPECT_EQ(Words(*reply), (std::vector<std::uint16_t>{1024, 1024, 1024, 0, 0, 0}));
}

// Command 0 with another parameter: the reply's data stays, only its header changes.
TEST_F(SimFaultTest, ZeroCommandKeepsTheDataAndSetsTheParameter) {
    Fault("zero-command:5@cmd=102@count=1");
    const SimReply reply = Ok(102, 0);
    EXPECT_EQ(reply.command, 0);
    EXPECT_EQ(reply.parameter, 5);
    EXPECT_EQ(reply.length, 12);
    EXPECT_TRUE(reply.dataCrcOk);
    EXPECT_EQ(Words(reply), (std::vector<std::uint16_t>{1024, 1024, 1024, 0, 0, 0}));
}

TEST_F(SimFaultTest, ErrorRepliesCarryTheirCode) {
    for (const auto& [fault, code] :
         {std::pair{"error1@cmd=8@count=1", 1}, std::pair{"error2@cmd=8@count=1", 2}}) {
        Fault(fault);
        const SimReply reply = Ok(8, 0);
        EXPECT_EQ(reply.command, 0) << fault;
        EXPECT_EQ(reply.parameter, code) << fault;
        EXPECT_EQ(reply.length, 0) << fault;
    }
}

TEST_F(SimFaultTest, OversizeAnnouncesMoreThan2040Bytes) {
    Fault("oversize@cmd=7");
    ASSERT_TRUE(client.SendRequest(7, 0));
    std::vector<std::uint8_t> header;
    ASSERT_TRUE(client.ReadExact(8, header, 3000));
    EXPECT_EQ(Crc8(header.data(), 0, 8), 0);        // a well-formed header...
    EXPECT_GT(header[4] | (header[5] << 8), 2040);  // ...that the codec must refuse
    EXPECT_FALSE(HeaderIsValid(header.data()));
}

TEST_F(SimFaultTest, BytewiseSendsTheSameBytesInSeparateWrites) {
    const SimReply good = Ok(102, 0);
    Fault("bytewise@cmd=102");
    ASSERT_TRUE(client.SendRequest(102, 0));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(client.ReadExact(20, bytes, 3000));
    EXPECT_GT(client.lastReadCount(), 1);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 8, good.header.begin()));
}

TEST_F(SimFaultTest, GarbageFollowsTheReply) {
    Fault("garbage@cmd=7");
    EXPECT_EQ(Ok(7, 0).command, 7);
    const auto junk = client.Drain(300);
    EXPECT_EQ(junk.size(), kGarbageBytes);
    EXPECT_EQ(std::count(junk.begin(), junk.end(), 0x55), 0);
}

TEST_F(SimFaultTest, CloseEndsTheConnectionInsteadOfReplying) {
    Fault("close@cmd=7");
    ASSERT_TRUE(client.SendRequest(7, 0));
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(client.ReadExact(1, bytes, 3000));
    EXPECT_TRUE(client.peerClosed());
    // The sensor takes the next connection.
    ASSERT_TRUE(client.ConnectTcp(sim.port()));
    EXPECT_EQ(Ok(8, 0).length, 40);
}

TEST_F(SimFaultTest, SilentStopsAnsweringUntilCleared) {
    Fault("silent@cmd=30");
    EXPECT_EQ(Ok(7, 0).command, 7);
    ASSERT_TRUE(client.SendRequest(30, 0));
    EXPECT_TRUE(Quiet(300));
    ASSERT_TRUE(client.SendRequest(7, 0));
    EXPECT_TRUE(Quiet(300));
    ASSERT_TRUE(sim.control("clear"));
    EXPECT_EQ(Ok(7, 0).command, 7);
}

TEST_F(SimFaultTest, EveryAndCountSelectTheRequests) {
    Fault("error1@cmd=8@every=2@count=2");
    std::vector<int> commands;
    for (int i = 0; i < 6; ++i)
        commands.push_back(Ok(8, 0).command);
    EXPECT_EQ(commands, (std::vector<int>{8, 0, 8, 0, 8, 8}));
    EXPECT_EQ(Ok(7, 0).command, 7);  // other commands untouched
}

TEST_F(SimFaultTest, CommandLineFaultsAndBadSpecs) {
    EXPECT_FALSE(sim.control("fault nonsense"));
    EXPECT_FALSE(sim.control("fault delay-header"));
    EXPECT_FALSE(sim.control("fault drop@every=0"));
    client.Close();
    SimProcess::Options options;
    options.faults << "error2@cmd=7";
    Restart(options);
    EXPECT_EQ(Ok(7, 0).parameter, 2);
    EXPECT_EQ(Ok(8, 0).command, 8);
}

// With @unasked a fault acts on the frames the device sends by itself (here the four traces of
// a single-shot scan), never on the reply to the request that started them.
TEST_F(SimFaultTest, UnaskedFaultsActOnTheFramesTheDeviceSendsByItself) {
    const struct {
        const char* fault;
        std::vector<bool> crcOk;  // of the trace frames that arrive
    } cases[] = {
        {"bad-data-crc@cmd=110@unasked@every=2@count=1", {true, false, true, true}},
        {"drop@cmd=110@unasked@count=1", {true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Fault(c.fault);
        const auto ack = client.Transact(110, 1, {0, 0, 0, 1, 0});
        ASSERT_TRUE(ack.has_value());
        EXPECT_EQ(ack->command, 110);
        std::vector<bool> crcOk;
        for (std::size_t i = 0; i < c.crcOk.size(); ++i) {
            const auto frame = client.ReadFrame(3000);
            ASSERT_TRUE(frame.has_value());
            EXPECT_EQ(frame->length, 258);
            crcOk.push_back(frame->dataCrcOk);
        }
        EXPECT_EQ(crcOk, c.crcOk);
        EXPECT_TRUE(Quiet(200));
        ASSERT_TRUE(sim.control("clear"));
    }
    EXPECT_FALSE(sim.control("fault drop@unasked=1"));
}

TEST_F(SimFaultTest, TraceShowsRequestsRepliesAndFaults) {
    SimProcess::Options options;
    options.trace = true;
    Restart(options);
    Fault("error1@cmd=7");
    Ok(7, 0);
    EXPECT_TRUE(sim.waitForTrace("FAULT error1"));
    const QStringList lines = sim.traceLines();
    EXPECT_TRUE(lines.contains("RQB 55 07 00 00 00 00 aa 52"));
    EXPECT_TRUE(lines.contains("REQ cmd=7 par=0 len=0"));
    EXPECT_TRUE(lines.contains("REP cmd=0 par=1 len=0 data="));
}

// Nobody reads the trace while these requests run (this test has no event loop to drain the
// simulator's standard error): far more trace than a pipe holds piles up, and still every
// reply comes, and afterwards every line arrives in order.
TEST_F(SimFaultTest, TraceNobodyReadsNeverHoldsRepliesBack) {
    SimProcess::Options options;
    options.trace = true;
    Restart(options);
    constexpr int kRequests = 2000;  // about 100 bytes of trace each: three pipes full
    for (int i = 0; i < kRequests; ++i) {
        const auto reply = client.Transact(7, static_cast<std::uint16_t>(i % 2));
        ASSERT_TRUE(reply.has_value()) << "request " << i;
    }
    sim.stop();  // reads what is left while the simulator ends
    const QStringList requests = sim.traceLines().filter(QStringLiteral("REQ cmd=7 "));
    ASSERT_EQ(requests.size(), kRequests);
    for (int i = 0; i < kRequests; ++i)
        ASSERT_EQ(requests[i], QStringLiteral("REQ cmd=7 par=%1 len=0").arg(i % 2)) << i;
}

}  // namespace
