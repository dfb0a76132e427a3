// Frame codec: expected bytes are the documented request examples or worked out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FrameAssembler.h"
#include "FrameCodec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Fixture giving each test a fresh FrameBuffers, a way to place a reply in the receive area, and a
// copy of the bytes BuildFrame wrote.
class CodecTest : public ::testing::Test {
  protected:
    void SetUp() override { buf = FrameBuffers{}; }

    void PutReply(const Bytes& bytes) {
        // The area is cleared first so bytes left by a longer earlier reply never trail the new
        // one; bytes must fit in rxArea.
        std::memset(buf.rxArea, 0, sizeof buf.rxArea);
        std::memcpy(buf.rxArea, bytes.data(), bytes.size());
    }
    Bytes Sent(std::size_t n) const { return Bytes(buf.outFrame, buf.outFrame + n); }

    FrameBuffers buf{};
};

// Crc8 is called as (data, start, count); with a count of 0 it returns 0xAA, the value the request
// frames below carry as the data CRC when they have no data.
TEST(Crc8Test, KnownValues) {
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(Crc8(abc, 0, 0), 0xAA);
    EXPECT_EQ(Crc8(abc, 0, 3), 0xDE);
    // A block followed by its own CRC runs the register to zero.
    const std::uint8_t abcCrc[] = {'a', 'b', 'c', 0xDE};
    EXPECT_EQ(Crc8(abcCrc, 0, 4), 0x00);
}

// Layout shown by these bytes: 0x55, command, parameter low byte first (11181 = 0x2BAD gives AD
// 2B), two length bytes, data CRC, then the header CRC over the first seven bytes.
struct RequestCase {
    const char* name;
    std::uint8_t command;
    std::uint16_t parameter;
    Bytes expected;
    friend void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }
};

class RequestExamples : public CodecTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RequestExamples, BuildsTheDocumentedBytes) {
    const RequestCase& c = GetParam();
    // Arguments are command, word count, parameter and length in bytes; no length means only the 8
    // header bytes are compared.
    BuildFrame(buf, c.command, 0, c.parameter, 0);
    EXPECT_EQ(Sent(8), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Codec, RequestExamples,
    ::testing::Values(
        RequestCase{"DataFrame", 8, 0, {0x55, 0x08, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x76}},
        RequestCase{"Firmware", 7, 0, {0x55, 0x07, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x52}},
        RequestCase{"Baud4", 190, 4, {0x55, 0xBE, 0x04, 0x00, 0x00, 0x00, 0xAA, 0xDC}},
        RequestCase{"HwInfo", 194, 11181, {0x55, 0xC2, 0xAD, 0x2B, 0x00, 0x00, 0xAA, 0x1D}},
        RequestCase{"TrigStart", 30, 1, {0x55, 0x1E, 0x01, 0x00, 0x00, 0x00, 0xAA, 0x52}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CodecTest, ScopeStartCarriesFiveWordsLowByteFirst) {
    for (int i = 0; i < 5; ++i)
        buf.txWords[i] = static_cast<std::int16_t>(i + 1);
    // Five words, parameter 1, 10 data bytes: byte 6 (0x89) is the CRC of the ten data bytes and
    // byte 7 (0x61), also returned, covers bytes 0 to 6.
    const std::uint8_t headerCrc = BuildFrame(buf, 110, 5, 1, 10);
    const Bytes expected = {0x55, 0x6E, 0x01, 0x00, 0x0A, 0x00, 0x89, 0x61, 0x01,
                            0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00};
    EXPECT_EQ(Sent(18), expected);
    EXPECT_EQ(headerCrc, 0x61);
}

TEST_F(CodecTest, OnlyLengthBytesAreCoveredWhenMoreWordsAreCopied) {
    // Three words 1, 2, 3 as 6 bytes: the same frame whether 3 or 17 words are copied.
    for (int i = 0; i < 17; ++i)
        buf.txWords[i] = static_cast<std::int16_t>(i + 1);
    // 14 bytes is the 8-byte header plus the 6 bytes the length announces; the word count given
    // here does not change them.
    BuildFrame(buf, 101, 17, 0, 6);
    const Bytes first = Sent(14);
    BuildFrame(buf, 101, 3, 0, 6);
    EXPECT_EQ(Sent(14), first);
    const std::uint8_t data[] = {1, 0, 2, 0, 3, 0};
    EXPECT_EQ(first[6], Crc8(data, 0, 6));
}

TEST_F(CodecTest, Command184SendsTheWordCountAsItsData) {
    buf.txWords[0] = 0x7777;
    // For command 184 the word count 0x1234 goes out as the two data bytes 34 12, not txWords[0],
    // and the data CRC is taken over them.
    BuildFrame(buf, 184, 0x1234, 0, 2);
    EXPECT_EQ(buf.outFrame[8], 0x34);
    EXPECT_EQ(buf.outFrame[9], 0x12);
    const std::uint8_t data[] = {0x34, 0x12};
    EXPECT_EQ(buf.outFrame[6], Crc8(data, 0, 2));
}

TEST_F(CodecTest, NegativeWordsTravelAsTwosComplement) {
    buf.txWords[0] = -1;
    BuildFrame(buf, 1, 1, 0, 2);
    EXPECT_EQ(buf.outFrame[8], 0xFF);
    EXPECT_EQ(buf.outFrame[9], 0xFF);
}

// The scope-start header above is a valid header: use it as a reply.
const Bytes kValidHeader = {0x55, 0x6E, 0x01, 0x00, 0x0A, 0x00, 0x89, 0x61};

TEST_F(CodecTest, ValidHeaderIsUnpacked) {
    PutReply(kValidHeader);
    EXPECT_EQ(CheckReplyHeader(buf), FrameCheck::kGood);
    EXPECT_EQ(buf.reply.command, 110);
    EXPECT_EQ(buf.reply.parameter, 1);
    EXPECT_EQ(buf.reply.length, 10);
    EXPECT_EQ(buf.reply.dataCrc, 0x89);
}

// Each of the 64 header bits is flipped in turn; every flip must fail, and the fields unpacked
// from the earlier good reply (7, 0, 0, 0xAA) must stay as they were.
TEST_F(CodecTest, EverySingleBitFlipIsRejectedAndKeepsThePreviousFields) {
    // Previous reply: the command-7 request header read as a reply.
    PutReply({0x55, 0x07, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x52});
    ASSERT_EQ(CheckReplyHeader(buf), FrameCheck::kGood);
    for (int bit = 0; bit < 64; ++bit) {
        Bytes bad = kValidHeader;
        bad[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        PutReply(bad);
        EXPECT_EQ(CheckReplyHeader(buf), FrameCheck::kBadHeader) << "bit " << bit;
        EXPECT_EQ(buf.reply.command, 7);
        EXPECT_EQ(buf.reply.parameter, 0);
        EXPECT_EQ(buf.reply.length, 0);
        EXPECT_EQ(buf.reply.dataCrc, 0xAA);
    }
}

// Command 0 is unpacked like any other: the header check looks only at sync, CRC and length, not
// at what the command means.
TEST_F(CodecTest, ErrorReplyWithValidCrcPassesTheHeaderCheck) {
    Bytes header = {0x55, 0x00, 0x02, 0x00, 0x00, 0x00, 0xAA, 0x00};
    header[7] = Crc8(header.data(), 0, 7);
    PutReply(header);
    EXPECT_EQ(CheckReplyHeader(buf), FrameCheck::kGood);
    EXPECT_EQ(buf.reply.command, 0);
    EXPECT_EQ(buf.reply.parameter, 2);
}

// 2040 passes while 2041 and 65535 fail, so the limit sits exactly at 2040; byte 6 is arbitrary
// since the header check does not examine data.
TEST_F(CodecTest, HeaderAnnouncingMoreThanTheReceiveAreaIsRejected) {
    for (std::uint16_t length : {2040, 2041, 65535}) {
        Bytes header = {0x55,
                        0x08,
                        0x00,
                        0x00,
                        static_cast<std::uint8_t>(length & 0xFF),
                        static_cast<std::uint8_t>(length >> 8),
                        0x12,
                        0x00};
        header[7] = Crc8(header.data(), 0, 7);
        PutReply(header);
        EXPECT_EQ(CheckReplyHeader(buf),
                  length <= 2040 ? FrameCheck::kGood : FrameCheck::kBadHeader)
            << length;
    }
}

// CheckReplyData relies on the length and data CRC stored by CheckReplyHeader, so the header check
// runs first; flipping bit 6 of the fifth data byte then breaks the data CRC.
TEST_F(CodecTest, DataPartCrc) {
    PutReply(kValidHeader);
    const Bytes data = {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00};
    std::memcpy(buf.rxArea + 8, data.data(), data.size());
    ASSERT_EQ(CheckReplyHeader(buf), FrameCheck::kGood);
    EXPECT_EQ(CheckReplyData(buf), FrameCheck::kGood);
    buf.rxArea[12] ^= 0x40;
    EXPECT_EQ(CheckReplyData(buf), FrameCheck::kBadData);
}

// With length 0 the stored data CRC 0x5A is never compared with the 0xAA an empty block would
// give.
TEST_F(CodecTest, EmptyDataPartIsNotExamined) {
    Bytes header = {0x55, 0x03, 0x00, 0x00, 0x00, 0x00, 0x5A, 0x00};  // byte 6 is not 0xAA
    header[7] = Crc8(header.data(), 0, 7);
    PutReply(header);
    ASSERT_EQ(CheckReplyHeader(buf), FrameCheck::kGood);
    EXPECT_EQ(CheckReplyData(buf), FrameCheck::kGood);
}

TEST_F(CodecTest, WordCopiesLeaveAnOddLastByteOut) {
    // The length is set directly, without a header check: 5 bytes make two little-endian words
    // (0x0201, 0x0403) and the fifth byte is dropped, so word 2 keeps its sentinel in both arrays.
    buf.reply.length = 5;
    const std::uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05};
    std::memcpy(buf.rxArea + 8, data, sizeof data);
    buf.txWords[2] = 0x1111;
    buf.rxWords[2] = 0x2222;
    CopyReplyToTxWords(buf);
    CopyReplyToRxWords(buf);
    EXPECT_EQ(buf.txWords[0], 0x0201);
    EXPECT_EQ(buf.txWords[1], 0x0403);
    EXPECT_EQ(buf.txWords[2], 0x1111);
    EXPECT_EQ(buf.rxWords[0], 0x0201);
    EXPECT_EQ(buf.rxWords[1], 0x0403);
    EXPECT_EQ(buf.rxWords[2], 0x2222);
}

// Words 100 to 123 are filled, and the frame's last word must be 119, word 19.
TEST_F(CodecTest, DataFrameTakesExactlyTwentyWords) {
    for (int i = 0; i < 24; ++i)
        buf.rxWords[i] = static_cast<std::uint16_t>(100 + i);
    // Expecting deltaC to be -1 after word 6 is set to 0xFFFF shows it reads that word as signed.
    buf.rxWords[6] = 0xFFFF;
    DataFrame frame;
    CopyDataFrame(buf, frame);
    EXPECT_EQ(frame.words[0], 100);
    EXPECT_EQ(frame.words[19], 119);
    EXPECT_EQ(frame.deltaC(), -1);
}

// The documented scope-start frame read as a reply: header, then its ten data bytes.
Bytes ScopeFrame() {
    Bytes frame = kValidHeader;
    const Bytes data = {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00};
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

// n must not exceed bytes.size().
Bytes Prefix(const Bytes& bytes, std::size_t n) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

Bytes Flipped(Bytes bytes, std::size_t at) {
    // Only the lowest bit of that byte changes.
    bytes[at] ^= 0x01;
    return bytes;
}

// needed is 8 until a header has passed, then 8 plus the announced length, 18 for the scope frame.
struct ScanCase {
    const char* name;
    Bytes bytes;
    FrameScan::State state;
    std::size_t needed;
    friend void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }
};

class FrameScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(FrameScanTable, JudgesTheFrontOfTheStream) {
    const ScanCase& c = GetParam();
    const FrameScan scan = ScanFrame(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(scan.state, c.state);
    EXPECT_EQ(scan.needed, c.needed);
    // Only cases built on the scope frame's header that passed give 18, so the header fields are
    // checked only there.
    if (scan.HeaderPassed() && c.needed == 18) {
        EXPECT_EQ(scan.header.command, 110);
        EXPECT_EQ(scan.header.parameter, 1);
        EXPECT_EQ(scan.header.length, 10);
        EXPECT_EQ(scan.header.dataCrc, 0x89);
    }
}

using State = FrameScan::State;

INSTANTIATE_TEST_SUITE_P(
    Assembler, FrameScanTable,
    ::testing::Values(
        ScanCase{"Nothing", {}, State::kNeedHeader, 8},
        ScanCase{"SevenBytes", Prefix(ScopeFrame(), 7), State::kNeedHeader, 8},
        // Once the header has passed, its length tells how much the frame takes.
        ScanCase{"HeaderAlone", Prefix(ScopeFrame(), 8), State::kNeedData, 18},
        ScanCase{"OneDataByteShort", Prefix(ScopeFrame(), 17), State::kNeedData, 18},
        ScanCase{"WholeFrame", ScopeFrame(), State::kFrame, 18},
        ScanCase{"WholeFrameAndTheNextHeader",
                 [] {
                     // The trailing header must not change the verdict: the scan judges only the
                     // first frame and still reports 18 bytes.
                     Bytes b = ScopeFrame();
                     for (std::uint8_t x : {0x55, 0x07, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x52})
                         b.push_back(x);
                     return b;
                 }(),
                 State::kFrame, 18},
        ScanCase{"DataByteChanged", Flipped(ScopeFrame(), 12), State::kBadData, 18},
        // A bad header is judged at once, with no data awaited: its length cannot be trusted.
        ScanCase{"HeaderCrcChanged", Flipped(ScopeFrame(), 7), State::kBadHeader, 8},
        ScanCase{"NoSyncByte", Flipped(ScopeFrame(), 0), State::kBadHeader, 8},
        // 2041 data bytes announced, the header CRC right: more than the receive area holds.
        ScanCase{
            "Oversize", {0x55, 0x08, 0x00, 0x00, 0xF9, 0x07, 0xAA, 0x1B}, State::kBadHeader, 8},
        // No data part: complete after the header, byte 6 not examined.
        ScanCase{
            "EmptyDataPart", {0x55, 0x07, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x52}, State::kFrame, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// The simulator's reader: line noise in front of a frame is skipped, frames come off the
// front one after the other, and a frame cut in two waits for its second half.
TEST(FrameAssemblerTest, SkipsNoiseAndHandsOutFramesInTurn) {
    // None of the three noise bytes is 0x55, so SkipToSync stops at the frame's sync byte.
    FrameAssembler assembler;
    const Bytes noise = {0xF0, 0x07, 0xAA};
    const Bytes frame = ScopeFrame();
    assembler.Push(noise.data(), noise.size());
    assembler.Push(frame.data(), 11);
    assembler.SkipToSync();
    // Eleven bytes hold a whole header but only three of the ten data bytes.
    EXPECT_EQ(assembler.Scan().state, State::kNeedData);
    assembler.Push(frame.data() + 11, frame.size() - 11);
    assembler.Push(frame.data(), 5);  // the start of the next one
    FrameScan scan = assembler.Scan();
    ASSERT_EQ(scan.state, State::kFrame);
    EXPECT_EQ(Bytes(assembler.data(), assembler.data() + scan.needed), frame);
    // Dropping the 18 frame bytes leaves the 5 bytes of the next frame, too few for a header.
    assembler.Drop(scan.needed);
    EXPECT_EQ(assembler.size(), 5u);
    EXPECT_EQ(assembler.Scan().state, State::kNeedHeader);
}

}  // namespace
