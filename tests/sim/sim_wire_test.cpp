// The simulator's replies on the wire: layouts, lengths, parameter transfer, plausibility and
// the EEPROM file, through a real TCP connection.

#include <chrono>
#include <cstring>
#include <fstream>

#include "SimDevice.h"
#include "SimTestSupport.h"

namespace {

// The cases use a reply length of 0 for replies that carry a header only.
struct LayoutCase {
    std::uint8_t command;
    std::uint16_t parameter;
    std::uint16_t replyLength;
};

// gtest picks up this overload to name a failing case.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << "command " << int(c.command) << " parameter " << c.parameter;
}

class SimLayoutTest : public SimTcpTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(SimLayoutTest, ReplyHasTheCommandsLayout) {
    Start();
    const LayoutCase c = GetParam();
    const SimReply reply = Ok(c.command, c.parameter);
    EXPECT_EQ(reply.command, c.command);
    EXPECT_EQ(reply.length, c.replyLength);
    EXPECT_TRUE(reply.dataCrcOk);
    if (reply.length == 0) {
        EXPECT_EQ(reply.header[6], 0xAA);
    }
}

// Blocks 0 and 1 are 17 words (34 bytes), blocks 2 to 5 are 32 rows of 8 words (512 bytes), and
// command 102 gives three factors and three offsets (12 bytes). Command 194 answers in full only
// to 11181; 11180 is an error case below.
INSTANTIATE_TEST_SUITE_P(Commands, SimLayoutTest,
                         ::testing::Values(LayoutCase{2, 0, 34}, LayoutCase{2, 1, 34},
                                           LayoutCase{2, 2, 512}, LayoutCase{2, 3, 512},
                                           LayoutCase{2, 4, 512}, LayoutCase{2, 5, 512},
                                           LayoutCase{3, 0, 0}, LayoutCase{4, 0, 0},
                                           LayoutCase{8, 0, 40}, LayoutCase{30, 0, 0},
                                           LayoutCase{100, 1, 0}, LayoutCase{102, 0, 12},
                                           LayoutCase{103, 0, 10}, LayoutCase{105, 0, 8},
                                           LayoutCase{110, 0, 0}, LayoutCase{194, 11181, 512}),
                         [](const auto& info) {
                             // Names must be unique and alphanumeric, so {2, 3, 512} becomes
                             // Command2Parameter3.
                             return "Command" + std::to_string(info.param.command) + "Parameter" +
                                    std::to_string(info.param.parameter);
                         });

struct ErrorCase {
    const char* name;
    std::vector<std::uint8_t> request;
    std::uint16_t code;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class SimErrorTest : public SimTcpTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(SimErrorTest, AnswersWithAnErrorReply) {
    Start();
    ASSERT_TRUE(client.Send(GetParam().request));
    const auto reply = client.ReadFrame();
    ASSERT_TRUE(reply.has_value());
    // Errors come back under command 0 whatever was asked, so the code tells them apart: 1 for
    // well-formed requests the simulator does not serve, 2 for frames that are damaged or too
    // short.
    EXPECT_EQ(reply->command, 0);
    EXPECT_EQ(reply->parameter, GetParam().code);
    EXPECT_EQ(reply->length, 0);
    // The line is usable again at once.
    EXPECT_EQ(Ok(8, 0).length, 40);
}

std::vector<std::uint8_t> WithBadHeaderCrc() {
    auto frame = SimClient::Request(7, 0);
    // A request without data is its 8 header bytes alone, so byte 7 is the last; one flipped bit
    // must get it refused.
    frame[7] ^= 0x01;
    return frame;
}

std::vector<std::uint8_t> WithBadDataCrc() {
    // Three words follow the 8-byte header, so byte 8 is the first data byte and the header stays
    // intact.
    auto frame = SimClient::Request(101, 0, {1024, 1024, 1024});
    frame[8] ^= 0x40;  // a data byte changed on the line
    return frame;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SimErrorTest,
    ::testing::Values(ErrorCase{"UnknownCommand", SimClient::Request(99, 0), 1},
                      ErrorCase{"HardwareInfoWrongKey", SimClient::Request(194, 11180), 1},
                      ErrorCase{"ReadUnknownBlock", SimClient::Request(2, 6), 1},
                      ErrorCase{"WriteGeneralTooShort", SimClient::Request(1, 0, {1, 2, 3}), 2},
                      ErrorCase{"BadHeaderCrc", WithBadHeaderCrc(), 2},
                      ErrorCase{"BadDataCrc", WithBadDataCrc(), 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimTcpTest, FirmwareTextIsZeroTerminatedAndShorterThan72) {
    Start();
    const SimReply reply = Ok(7, 0);
    ASSERT_GT(reply.length, 1);
    EXPECT_EQ(reply.data.back(), 0);
    // strlen stays inside the data because the last byte was checked to be 0 first; strlen + 1
    // equal to the length means no earlier zero ends the text.
    const std::size_t textLength = std::strlen(reinterpret_cast<const char*>(reply.data.data()));
    EXPECT_EQ(textLength + 1, reply.length);
    EXPECT_LT(textLength, 72u);
}

TEST_F(SimTcpTest, FactoryBlockHasTheParameterFileDefaultsAndDistinctReservedWords) {
    Start();
    EXPECT_EQ(Words(Ok(2, 0)), std::vector<std::uint16_t>(kFactoryGeneral, kFactoryGeneral + 17));
    std::vector<std::uint16_t> reserved;
    // Both blocks give 64 rows; every reserved word 7 is gathered to be checked below.
    for (std::uint16_t block : {2, 3}) {
        const auto words = Words(Ok(2, block));
        for (std::size_t row = 0; row < 32; ++row) {
            EXPECT_EQ(words[8 * row + 0], 1);
            EXPECT_EQ(words[8 * row + 4], 1);
            EXPECT_EQ(words[8 * row + 5], 0);   // group
            EXPECT_EQ(words[8 * row + 6], 10);  // hold
            reserved.push_back(words[8 * row + 7]);
        }
    }
    std::sort(reserved.begin(), reserved.end());
    // After sorting, std::unique returns end only when no two neighbours match, so all 64 differ;
    // a non-zero smallest one means none is zero.
    EXPECT_EQ(std::unique(reserved.begin(), reserved.end()), reserved.end());
    EXPECT_NE(reserved.front(), 0);
}

// A teach half whose row r holds 100+r, 200+r, ... in its cells; the reserved word is echoed.
std::vector<std::uint16_t> TeachHalf(std::uint16_t base) {
    // For base 2000, row 3 gets cells 2003, 2103, 2203, 2303 and 2403, group 0 and hold 23; the
    // base keeps every block's words apart, so a block read back from the wrong place would not
    // match.
    std::vector<std::uint16_t> words(256);
    for (std::size_t row = 0; row < 32; ++row) {
        for (std::size_t cell = 0; cell < 5; ++cell)
            words[8 * row + cell] = static_cast<std::uint16_t>(base + 100 * cell + row);
        words[8 * row + 5] = static_cast<std::uint16_t>(row % 3);
        words[8 * row + 6] = static_cast<std::uint16_t>(20 + row);
        words[8 * row + 7] = static_cast<std::uint16_t>(0xBEEF - row - base);
    }
    return words;
}

TEST_F(SimTcpTest, BothSetsReadBackWhatWasWritten) {
    Start();
    const std::vector<std::uint16_t> general0 = {900, 1, 4,    2,    30, 100, 12, 1,  6,
                                                 0,   3, 3000, 3500, 1,  3,   7,  250};
    const std::vector<std::uint16_t> general1 = {0, 0, 255, 6,    0, 4096, 64, 2, 5,
                                                 3, 2, 0,   4095, 0, 2,    0,  0};
    // A write answers with the number of values it reset, so 0 says every word was taken as sent.
    EXPECT_EQ(Ok(1, 0, general0).parameter, 0);
    EXPECT_EQ(Ok(1, 1, general1).parameter, 0);
    // Bases 2000 to 5000 put the largest cell at 5431, below the 10001 the next test sees reset.
    for (std::uint16_t block = 2; block <= 5; ++block)
        EXPECT_EQ(Ok(1, block, TeachHalf(block * 1000)).parameter, 0);

    EXPECT_EQ(Words(Ok(2, 0)), general0);
    EXPECT_EQ(Words(Ok(2, 1)), general1);
    for (std::uint16_t block = 2; block <= 5; ++block)
        EXPECT_EQ(Words(Ok(2, block)), TeachHalf(block * 1000)) << "block " << block;
}

TEST_F(SimTcpTest, WritesCountAndResetImplausibleValues) {
    Start();
    // POWER 1001, EVALUATION MODE 7, MAX VEC NO 65, TRIGGER 7, INTEGRAL 251: five resets.
    std::vector<std::uint16_t> general(kFactoryGeneral, kFactoryGeneral + 17);
    general[0] = 1001;
    general[3] = 7;
    general[6] = 65;
    general[8] = 7;
    general[16] = 251;
    general[12] = 3400;  // valid, kept
    // Only the five planted words go back to factory values; the valid 3400 stays.
    EXPECT_EQ(Ok(1, 1, general).parameter, 5);
    std::vector<std::uint16_t> expected(kFactoryGeneral, kFactoryGeneral + 17);
    expected[12] = 3400;
    EXPECT_EQ(Words(Ok(2, 1)), expected);

    // Teach half: a cell of 10001 and a group of 64 are reset; the reserved word is not checked.
    std::vector<std::uint16_t> teach = TeachHalf(0);
    teach[8 * 3 + 2] = 10001;
    teach[8 * 7 + 5] = 64;
    teach[8 * 9 + 7] = 0xFFFF;
    EXPECT_EQ(Ok(1, 3, teach).parameter, 2);
    std::vector<std::uint16_t> teachExpected = teach;
    // The bad cell falls back to 1 and the bad group to 0, a count of 2; the reserved 0xFFFF is
    // kept.
    teachExpected[8 * 3 + 2] = 1;
    teachExpected[8 * 7 + 5] = 0;
    EXPECT_EQ(Words(Ok(2, 3)), teachExpected);

    // Calibration factors 0..4096 (4097 reset to 1024), offsets written separately.
    EXPECT_EQ(Ok(101, 0, {4097, 0, 4096}).parameter, 1);
    EXPECT_EQ(Ok(101, 1, {12, 13, 14}).parameter, 0);
    // Command 102 gives the factors first and the offsets after them.
    EXPECT_EQ(Words(Ok(102, 0)), (std::vector<std::uint16_t>{1024, 0, 4096, 12, 13, 14}));
}

TEST_F(SimTcpTest, EepromKeepsSetsFactorsAndOffsetsAcrossARestart) {
    Start();
    const std::vector<std::uint16_t> general = {700, 0, 2,    0,    15, 5, 3, 1, 2,
                                                0,   2, 3100, 3400, 0,  1, 6, 4};
    Ok(1, 1, general);
    Ok(1, 5, TeachHalf(500));
    Ok(3, 0);
    Ok(101, 0, {1100, 1200, 1300});
    Ok(101, 1, {7, 8, 9});
    // Calibration is written after command 3 yet must survive the restart, while this general
    // write must not.
    Ok(1, 1, std::vector<std::uint16_t>(kFactoryGeneral, kFactoryGeneral + 17));  // RAM only

    Restart();
    EXPECT_EQ(Words(Ok(2, 1)), general);
    EXPECT_EQ(Words(Ok(2, 5)), TeachHalf(500));
    EXPECT_EQ(Words(Ok(102, 0)), (std::vector<std::uint16_t>{1100, 1200, 1300, 7, 8, 9}));
    EXPECT_EQ(Ok(4, 0).parameter, 0);
}

TEST_F(SimTcpTest, EepromLoadCountsImplausibleValuesOfAFile) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("eeprom.bin").toStdString();
    // Four values are spoiled, one each in set 0's general block, set 1's general block, set 1's
    // teach table and the calibration factors: the 4 that command 4 reports.
    EepromImage image = FactoryEeprom();
    image.sets[0].general[kPwEvalMode] = 9;
    image.sets[1].general[kPwGain] = 8;  // codes 0..7 are AMP1..AMP8
    image.sets[1].teach[8 * 40 + kRwCell1] = 20000;
    image.calibration.factors[2] = 5000;
    ASSERT_TRUE(WriteEepromFile(path, image));
    SimProcess::Options options;
    options.eepromFile = QString::fromStdString(path);
    Start(options);

    Ok(1, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    EXPECT_EQ(Ok(4, 0).parameter, 4);
    EXPECT_EQ(Words(Ok(2, 0))[kPwEvalMode], 1);
    EXPECT_EQ(Words(Ok(2, 1))[kPwGain], 5);
    // Block 5 starts at row 32 of set 1's teach table, so row 40 is its row 8.
    EXPECT_EQ(Words(Ok(2, 5))[8 * 8 + kRwCell1], 1);
    EXPECT_EQ(Words(Ok(102, 0))[2], 1024);
}

TEST_F(SimTcpTest, AnUnreadableEepromFileGivesFactoryValues) {
    QTemporaryDir dir;
    const QString path = dir.filePath("eeprom.bin");
    {
        // The inner scope closes the stream, so the file is complete before the simulator opens
        // it.
        std::ofstream out(path.toStdString(), std::ios::binary);
        out << "KOLVEX-EEPROM-1";  // cut short
    }
    SimProcess::Options options;
    options.eepromFile = path;
    Start(options);
    // A file cut short is not loaded: nothing is counted, and block 0 and the calibration read as
    // factory values.
    EXPECT_EQ(Ok(4, 0).parameter, 0);
    EXPECT_EQ(Words(Ok(2, 0)), std::vector<std::uint16_t>(kFactoryGeneral, kFactoryGeneral + 17));
    EXPECT_EQ(Words(Ok(102, 0)), (std::vector<std::uint16_t>{1024, 1024, 1024, 0, 0, 0}));
}

TEST_F(SimTcpTest, BaudChangeIsAcknowledgedAndStoredWithTheParameters) {
    Start();
    // Index 1 is the 19200 of the pty test; over TCP later requests are still answered.
    EXPECT_EQ(Ok(190, 1).command, 190);
    Ok(3, 0);
    EXPECT_EQ(Ok(7, 0).command, 7);  // TCP does not care about the line speed
}

// Paced over TCP, a reply leaves as the converter in front of a serial sensor sends it: whole,
// once its last byte has crossed the line, rather than as one segment per byte (hundreds for
// this reply) whose delivery rests on the receiver's acknowledgements of each.
TEST_F(SimTcpTest, PacedReplyArrivesWholeAfterItsLineTime) {
    SimProcess::Options options;
    options.pace = true;
    options.baudIndex = 0;  // 9600 baud: 960 bytes a second
    Start(options);
    const auto start = std::chrono::steady_clock::now();
    // The reply is 8 header bytes and block 2's 512 data bytes; the minimum time below counts the
    // request as well, since the reply starts only after it.
    ASSERT_TRUE(client.SendRequest(2, 2));  // 8-byte request, 520-byte reply
    std::vector<std::uint8_t> reply;
    ASSERT_TRUE(client.ReadExact(520, reply, 3000));
    // The test expects all 520 bytes from one read, which is what arriving whole means here.
    EXPECT_EQ(client.lastReadCount(), 1);
    EXPECT_EQ(reply[1], 2);
    // 528 bytes cross the line before the reply is complete: 0.55 s.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(550));
}

}  // namespace
