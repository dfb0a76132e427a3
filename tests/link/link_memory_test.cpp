// The transactions over the line in memory: the whole receive path (header wait, checks, data
// wait, error replies, unasked frames one by one) with no device, socket or simulator, in
// milliseconds. Reply bytes are the documented scope-start frame and error-reply headers whose
// CRCs were worked out by hand.
#include <QTimer>
#include <string>
#include <vector>

#include "MemoryBackend.h"
#include "link_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kTimeoutText =
    "TIMEOUT! \nNO DATA RECEIVED! \nCOMMUNICATION ERROR! \nCHECK POWER SUPPLY AND COM SETTINGS. "
    "\nTRY TO CONNECT AGAIN!";
constexpr const char* kBadHeader = "ATTENTION! \nRECEIVED HEADER FRAME IS INCORRECT!";
constexpr const char* kBadData = "ATTENTION! \nRECEIVED DATA FRAME IS INCORRECT!";
constexpr const char* kPortError =
    "TIMEOUT! \nCOMMUNICATION ERROR! \nCHECK POWER SUPPLY AND COM SETTINGS. \nTRY TO CONNECT "
    "AGAIN!";

// Command 110, parameter 1, the five words 1..5: header, then its ten data bytes.
const Bytes kHeader = {0x55, 0x6E, 0x01, 0x00, 0x0A, 0x00, 0x89, 0x61};
const Bytes kData = {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00};
// Replies without data: command 7, and the error replies 1 and 2.
const Bytes kEmptyReply = {0x55, 0x07, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x52};
const Bytes kErrorReply1 = {0x55, 0x00, 0x01, 0x00, 0x00, 0x00, 0xAA, 0x1A};
const Bytes kErrorReply2 = {0x55, 0x00, 0x02, 0x00, 0x00, 0x00, 0xAA, 0x54};
// 2041 data bytes announced, with a right header CRC.
const Bytes kOversizeHeader = {0x55, 0x08, 0x00, 0x00, 0xF9, 0x07, 0xAA, 0x1B};

Bytes Joined(const Bytes& a, const Bytes& b) {
    Bytes joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    return joined;
}

Bytes Flipped(Bytes bytes, std::size_t at) {
    bytes[at] ^= 0x01;
    return bytes;
}

// Short waits: a silent line costs a moment. What arrives is queued before the request.
constexpr double kWait = 0.2;

class MemoryLinkTest : public LinkFixture {
  protected:
    void SetUp() override {
        LinkFixture::SetUp();
        line.Reset();
        SetLinkBackend(&line);
        line.Open(g_linkSettings);
        g_linkSettings.replyHeaderWait = kWait;
        g_linkSettings.replyDataWait = kWait;
    }
    void TearDown() override {
        SetLinkBackend(nullptr);
        LinkFixture::TearDown();
    }

    MemoryBackend line;
};

struct Chunking {
    const char* name;
    std::vector<std::size_t> sizes;
    friend void PrintTo(const Chunking& c, std::ostream* os) { *os << c.name; }
};

class ReplyChunking : public MemoryLinkTest, public ::testing::WithParamInterface<Chunking> {};

TEST_P(ReplyChunking, IsAssembledInOrderWhateverTheChunks) {
    const Bytes reply = Joined(kHeader, kData);
    std::size_t at = 0;
    for (std::size_t size : GetParam().sizes) {
        line.Queue(reply.data() + at, size);
        at += size;
    }
    const LinkReply got = Request(8, 0);
    ASSERT_EQ(got.status, 1);
    EXPECT_EQ(got.header.command, 110);
    EXPECT_EQ(got.header.length, 10);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(got.Word(i), i + 1);
    EXPECT_EQ(g_link.receivedCount, 18);
    EXPECT_EQ(line.written(), (Bytes{0x55, 0x08, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x76}));
    EXPECT_TRUE(Reports().empty());
    ExpectFlagsKept();
}

INSTANTIATE_TEST_SUITE_P(Chunks, ReplyChunking,
                         ::testing::Values(Chunking{"Whole", {18}},
                                           Chunking{"ByteByByte", std::vector<std::size_t>(18, 1)},
                                           Chunking{"HeaderThenData", {8, 10}},
                                           Chunking{"CutBeforeTheHeaderCrc", {7, 1, 10}},
                                           Chunking{"Uneven", {3, 9, 6}}),
                         [](const ::testing::TestParamInfo<Chunking>& info) {
                             return std::string(info.param.name);
                         });

struct Arrival {
    Bytes bytes;
    double delay = 0.0;
};

struct FailureRow {
    const char* name;
    std::vector<Arrival> arrivals;
    int result;
    std::vector<std::string> reports;
    // Reply fields afterwards; 99 and 1234 are those of an earlier reply, which only a header
    // that passes the check replaces.
    int replyCommand;
    int replyParameter;
    friend void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.name; }
};

class MemoryFailureTable : public MemoryLinkTest,
                           public ::testing::WithParamInterface<FailureRow> {};

TEST_P(MemoryFailureTable, ReportsItsTextAndResult) {
    const FailureRow& row = GetParam();
    for (const Arrival& arrival : row.arrivals)
        line.Queue(arrival.bytes, arrival.delay);
    g_link.frames.reply = ReplyFields{99, 1234, 0, 0x5A};
    EXPECT_EQ(Request(8, 0).status, row.result);
    EXPECT_EQ(Reports(), row.reports);
    ExpectFlagsCleared();
    EXPECT_EQ(g_link.frames.reply.command, row.replyCommand);
    EXPECT_EQ(g_link.frames.reply.parameter, row.replyParameter);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MemoryFailureTable,
    ::testing::Values(
        FailureRow{"Silence", {}, -1, {kTimeoutText}, 99, 1234},
        FailureRow{"HeaderAlone", {{kHeader}}, -1, {kTimeoutText}, 110, 1},
        // The header is in time, the data part is not: a time-out, not a data CRC failure.
        FailureRow{"DataLate", {{kHeader}, {kData, 2 * kWait}}, -1, {kTimeoutText}, 110, 1},
        FailureRow{
            "BadHeaderCrc", {{Flipped(Joined(kHeader, kData), 7)}}, -1, {kBadHeader}, 99, 1234},
        FailureRow{"BadDataCrc", {{Flipped(Joined(kHeader, kData), 12)}}, -1, {kBadData}, 110, 1},
        FailureRow{"Oversize", {{kOversizeHeader}}, -1, {kBadHeader}, 99, 1234},
        // Error replies complete the exchange: reported, and the result is still 1.
        FailureRow{"ErrorReply1",
                   {{kErrorReply1}},
                   1,
                   {"INVALIDE ORDER NUMBER!\nVERIFY PC AND SENSOR SOFTWARE!"},
                   0,
                   1},
        FailureRow{"ErrorReply2",
                   {{kErrorReply2}},
                   1,
                   {"COMMUNICATION ERROR ON CONTROL UNIT!\nYOU MAY HAVE TO REDUCE THE BAUDRATE!"},
                   0,
                   2}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

// Frames the sensor sends unasked that arrive together come out one per call, whole; when the
// line dies the wait reports it once, with the text for a lost line.
TEST_F(MemoryLinkTest, UnaskedFramesComeOutOneByOneUntilTheLineDies) {
    const Bytes frame = Joined(kHeader, kData);
    line.Queue(Joined(Joined(frame, frame), Bytes(kEmptyReply.begin(), kEmptyReply.begin() + 3)));
    line.Queue(Bytes(kEmptyReply.begin() + 3, kEmptyReply.end()));
    line.HangUp();
    g_run.goRunning = 1;
    for (int expectedLength : {10, 10, 0}) {
        const LinkReply reply = ReceiveFrame(&g_run.goRunning);
        ASSERT_EQ(reply.status, 1);
        EXPECT_EQ(reply.header.length, expectedLength);
    }
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(ReceiveFrame(&g_run.goRunning).status, -1);
    EXPECT_EQ(Reports(), std::vector<std::string>{kPortError});
}

// The wait for an unasked frame has no time limit; an operator's STOP, an event like any
// other, ends it without a report.
TEST_F(MemoryLinkTest, WaitForAnUnaskedFrameEndsWhenTheRunningFlagDrops) {
    g_run.goRunning = 1;
    QTimer::singleShot(20, [] { g_run.goRunning = 0; });
    EXPECT_EQ(ReceiveFrame(&g_run.goRunning).status, 0);
    EXPECT_TRUE(Reports().empty());
}

}  // namespace
