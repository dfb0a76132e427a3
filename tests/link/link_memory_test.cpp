// The transactions over the line in memory: the whole receive path (header wait, checks, data
// wait, error replies, unasked frames one by one) with no device, socket or simulator, in
// milliseconds. Reply bytes are the documented scope-start frame and error-reply headers whose
// CRCs were worked out by hand.
#include <QTimer>
#include <algorithm>
#include <iterator>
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
        SetLinkBackend(link, &line);
        line.Open(link.settings);
        link.settings.replyHeaderWait = kWait;
        link.settings.replyDataWait = kWait;
    }
    void TearDown() override {
        SetLinkBackend(link, nullptr);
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
    const LinkReply got = Request(link, 8, 0);
    ASSERT_EQ(got.status, 1);
    EXPECT_EQ(got.header.command, 110);
    EXPECT_EQ(got.header.length, 10);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(got.Word(i), i + 1);
    EXPECT_EQ(link.state.receivedCount, 18);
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

// How the line ends once what is queued has arrived.
enum class LineEnd {
    kStaysOpen,
    kDies,         // goes dead unnoticed, as a serial device that is gone
    kServerCloses  // reported as it happens, as a TCP server's close
};

constexpr const char* kServerClosed = "SERVER HAS CLOSED CONNECTION!";
constexpr const char* kErrorText1 = "INVALIDE ORDER NUMBER!\nVERIFY PC AND SENSOR SOFTWARE!";
constexpr const char* kErrorText2 =
    "COMMUNICATION ERROR ON CONTROL UNIT!\nYOU MAY HAVE TO REDUCE THE BAUDRATE!";

struct FailureRow {
    const char* name;
    std::vector<Arrival> arrivals;
    LineEnd end;
    int result;
    LinkOutcome outcome;
    FrameRead read;  // what a data-frame request makes of it
    std::vector<std::string> reports;
    // Reply fields afterwards; 99 and 1234 are those of an earlier reply, which only a header
    // that passes the check replaces.
    int replyCommand;
    int replyParameter;
    friend void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.name; }
};

class MemoryFailureTable : public MemoryLinkTest, public ::testing::WithParamInterface<FailureRow> {
  protected:
    void QueueRow() {
        const FailureRow& row = GetParam();
        for (const Arrival& arrival : row.arrivals)
            line.Queue(arrival.bytes, arrival.delay);
        if (row.end != LineEnd::kStaysOpen) line.HangUp(row.end == LineEnd::kServerCloses);
        link.state.frames.reply = ReplyFields{99, 1234, 0, 0x5A};
    }
};

// Each failure comes back as its kind, reported once with the text of that kind; the report
// clears link-OK and leaves the run alone.
TEST_P(MemoryFailureTable, ReportsItsTextAndResult) {
    const FailureRow& row = GetParam();
    QueueRow();
    const LinkReply reply = Request(link, 8, 0);
    EXPECT_EQ(reply.status, row.result);
    EXPECT_EQ(reply.outcome, row.outcome);
    EXPECT_EQ(Reports(), row.reports);
    ExpectReportedRunKept();
    EXPECT_EQ(link.state.frames.reply.command, row.replyCommand);
    EXPECT_EQ(link.state.frames.reply.parameter, row.replyParameter);
}

// A data-frame request tells a damaged reply from one that never came, and takes no words
// from either: the frame keeps what it held.
TEST_P(MemoryFailureTable, DataFrameRequestGivesItsClassAndKeepsTheFrame) {
    const FailureRow& row = GetParam();
    QueueRow();
    DataFrame frame;
    std::fill(std::begin(frame.words), std::end(frame.words), 0x1111);
    LinkOutcome outcome = LinkOutcome::kOk;
    EXPECT_EQ(ReadDataFrame(link, frame, &outcome), row.read);
    EXPECT_EQ(outcome, row.outcome);
    EXPECT_EQ(Reports(), row.reports);
    EXPECT_EQ(g_run.goRunning, 1);
    for (std::uint16_t word : frame.words)
        EXPECT_EQ(word, 0x1111);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MemoryFailureTable,
    ::testing::Values(
        FailureRow{"Silence",
                   {},
                   LineEnd::kStaysOpen,
                   -1,
                   LinkOutcome::kTimeout,
                   FrameRead::kNoReply,
                   {kTimeoutText},
                   99,
                   1234},
        FailureRow{"HeaderAlone",
                   {{kHeader}},
                   LineEnd::kStaysOpen,
                   -1,
                   LinkOutcome::kTimeout,
                   FrameRead::kNoReply,
                   {kTimeoutText},
                   110,
                   1},
        // The header is in time, the data part is not: a time-out, not a data CRC failure.
        FailureRow{"DataLate",
                   {{kHeader}, {kData, 2 * kWait}},
                   LineEnd::kStaysOpen,
                   -1,
                   LinkOutcome::kTimeout,
                   FrameRead::kNoReply,
                   {kTimeoutText},
                   110,
                   1},
        FailureRow{"BadHeaderCrc",
                   {{Flipped(Joined(kHeader, kData), 7)}},
                   LineEnd::kStaysOpen,
                   -1,
                   LinkOutcome::kBadHeader,
                   FrameRead::kFailed,
                   {kBadHeader},
                   99,
                   1234},
        FailureRow{"BadDataCrc",
                   {{Flipped(Joined(kHeader, kData), 12)}},
                   LineEnd::kStaysOpen,
                   -1,
                   LinkOutcome::kBadData,
                   FrameRead::kFailed,
                   {kBadData},
                   110,
                   1},
        FailureRow{"Oversize",
                   {{kOversizeHeader}},
                   LineEnd::kStaysOpen,
                   -1,
                   LinkOutcome::kBadHeader,
                   FrameRead::kFailed,
                   {kBadHeader},
                   99,
                   1234},
        // Error replies complete the exchange: reported, and the result is still 1.
        FailureRow{"ErrorReply1",
                   {{kErrorReply1}},
                   LineEnd::kStaysOpen,
                   1,
                   LinkOutcome::kErrorReply,
                   FrameRead::kErrorReply,
                   {kErrorText1},
                   0,
                   1},
        FailureRow{"ErrorReply2",
                   {{kErrorReply2}},
                   LineEnd::kStaysOpen,
                   1,
                   LinkOutcome::kErrorReply,
                   FrameRead::kErrorReply,
                   {kErrorText2},
                   0,
                   2},
        // A line that dies reads as a time-out to the operator, whatever ended the wait.
        FailureRow{"LineDeadBeforeTheReply",
                   {},
                   LineEnd::kDies,
                   -1,
                   LinkOutcome::kPortError,
                   FrameRead::kNoReply,
                   {kTimeoutText},
                   99,
                   1234},
        FailureRow{"LineDeadAfterTheHeader",
                   {{kHeader}},
                   LineEnd::kDies,
                   -1,
                   LinkOutcome::kPortError,
                   FrameRead::kNoReply,
                   {kTimeoutText},
                   110,
                   1},
        // A server's close is reported once, as it closes: no time-out follows it.
        FailureRow{"ServerClosesBeforeTheReply",
                   {},
                   LineEnd::kServerCloses,
                   -1,
                   LinkOutcome::kClosed,
                   FrameRead::kNoReply,
                   {kServerClosed},
                   99,
                   1234},
        FailureRow{"ServerClosesAfterTheHeader",
                   {{kHeader}},
                   LineEnd::kServerCloses,
                   -1,
                   LinkOutcome::kClosed,
                   FrameRead::kNoReply,
                   {kServerClosed},
                   110,
                   1}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

// A line already gone when the request is to leave: nothing is sent, and the operator reads
// the time-out text.
TEST_F(MemoryLinkTest, RequestWithoutALineIsAPortErrorReadAsATimeOut) {
    line.Close();
    EXPECT_EQ(SendRequest(link, 30, 0), -1);
    EXPECT_EQ(Request(link, 8, 0).outcome, LinkOutcome::kPortError);
    EXPECT_EQ(Reports(), (std::vector<std::string>{kTimeoutText, kTimeoutText}));
    EXPECT_TRUE(line.written().empty());
    ExpectReportedRunKept();
}

// Frames the sensor sends unasked that arrive together come out one per call, whole; when the
// line dies the wait reports it once, with the text for a lost line.
TEST_F(MemoryLinkTest, UnaskedFramesComeOutOneByOneUntilTheLineDies) {
    const Bytes frame = Joined(kHeader, kData);
    line.Queue(Joined(Joined(frame, frame), Bytes(kEmptyReply.begin(), kEmptyReply.begin() + 3)));
    line.Queue(Bytes(kEmptyReply.begin() + 3, kEmptyReply.end()));
    line.HangUp();
    g_run.goRunning = 1;
    for (int expectedLength : {10, 10, 0}) {
        const LinkReply reply = ReceiveFrame(link, &g_run.goRunning);
        ASSERT_EQ(reply.status, 1);
        EXPECT_EQ(reply.header.length, expectedLength);
    }
    EXPECT_TRUE(Reports().empty());
    const LinkReply lost = ReceiveFrame(link, &g_run.goRunning);
    EXPECT_EQ(lost.status, -1);
    EXPECT_EQ(lost.outcome, LinkOutcome::kPortError);
    EXPECT_EQ(Reports(), std::vector<std::string>{kPortError});
    EXPECT_EQ(g_run.goRunning, 1);
}

// Among unasked frames a server's close is reported once, as it closes; an error reply comes
// out as its kind with no report (what it means is the caller's to say); a damaged header is
// reported with its text.
TEST_F(MemoryLinkTest, UnaskedFramesGiveTheirKinds) {
    line.Queue(kErrorReply2);
    line.Queue(Flipped(kHeader, 7));
    line.HangUp(true);
    const LinkReply error = ReceiveFrame(link, &g_run.goRunning);
    EXPECT_EQ(error.status, 1);
    EXPECT_EQ(error.outcome, LinkOutcome::kErrorReply);
    EXPECT_TRUE(error.IsErrorReply());
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(ReceiveFrame(link, &g_run.goRunning).outcome, LinkOutcome::kBadHeader);
    EXPECT_EQ(ReceiveFrame(link, &g_run.goRunning).outcome, LinkOutcome::kClosed);
    EXPECT_EQ(Reports(), (std::vector<std::string>{kBadHeader, kServerClosed}));
    ExpectReportedRunKept();
}

// The wait for an unasked frame has no time limit; an operator's STOP, an event like any
// other, ends it without a report.
TEST_F(MemoryLinkTest, WaitForAnUnaskedFrameEndsWhenTheRunningFlagDrops) {
    g_run.goRunning = 1;
    QTimer::singleShot(20, [] { g_run.goRunning = 0; });
    EXPECT_EQ(ReceiveFrame(link, &g_run.goRunning).status, 0);
    EXPECT_TRUE(Reports().empty());
}

}  // namespace
