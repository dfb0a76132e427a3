// The transfer sequences against the simulated sensor: which requests go out, in which order,
// what the plausibility counts produce, and where a failure stops the transfer.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "ParameterTransfer.h"
#include "params_fixture.h"

namespace {

using Strings = std::vector<std::string>;

constexpr const char* kRamCheck =
    "INFO!\n1 PARAMETER IN RAM DID NOT PASS PLAUSIBILITY CHECK AND WERE SET TO DEFAULT VALUE!";
constexpr const char* kBadData = "ATTENTION! \nRECEIVED DATA FRAME IS INCORRECT!";

struct ReadCase {
    int set;
    bool eeprom;
    Strings requests;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << "set " << c.set;
}

class ParameterRead : public SimFixture, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ParameterRead, SendsExactlyTheReadsOfTheSet) {
    StartSim();
    ParameterBlock block;
    EXPECT_EQ(ReadParameterBlock(link, block, GetParam().set, GetParam().eeprom), 1);
    EXPECT_EQ(Requests(), GetParam().requests);
    EXPECT_TRUE(Reports().empty());
    // The simulator's factory reserved words (0xA500 + row) arrived with the teach rows.
    EXPECT_EQ(block.row(0, kRwReserved), 0xA500);
    EXPECT_EQ(block.row(63, kRwReserved), 0xA53F);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ParameterRead,
    ::testing::Values(
        ReadCase{0, false, {"cmd=2 par=0 len=0", "cmd=2 par=2 len=0", "cmd=2 par=3 len=0"}},
        ReadCase{1, false, {"cmd=2 par=1 len=0", "cmd=2 par=4 len=0", "cmd=2 par=5 len=0"}},
        ReadCase{
            0,
            true,
            {"cmd=4 par=0 len=0", "cmd=2 par=0 len=0", "cmd=2 par=2 len=0", "cmd=2 par=3 len=0"}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) {
        return std::string(info.param.eeprom ? "Eeprom" : "Ram") + "Set" +
               std::to_string(info.param.set);
    });

struct WriteCase {
    int set;
    bool eeprom;
    Strings requests;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << "set " << c.set;
}

class ParameterWrite : public SimFixture, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ParameterWrite, SendsTheThreePartsAndStoresOnlyForEeprom) {
    StartSim();
    ParameterBlock block;
    ASSERT_EQ(ReadParameterBlock(link, block, GetParam().set, false), 1);
    Requests();
    EXPECT_EQ(WriteParameterBlock(link, block, GetParam().set, GetParam().eeprom), 1);
    EXPECT_EQ(Requests(), GetParam().requests);
    EXPECT_TRUE(Reports().empty());
}

// 34 and 512 data bytes: frames of 42, 520 and 520 bytes with the 8-byte header.
INSTANTIATE_TEST_SUITE_P(Targets, ParameterWrite,
                         ::testing::Values(WriteCase{0,
                                                     false,
                                                     {"cmd=1 par=0 len=34", "cmd=1 par=2 len=512",
                                                      "cmd=1 par=3 len=512"}},
                                           WriteCase{1,
                                                     true,
                                                     {"cmd=1 par=1 len=34", "cmd=1 par=4 len=512",
                                                      "cmd=1 par=5 len=512", "cmd=3 par=0 len=0"}}),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                             return std::string(info.param.eeprom ? "Eeprom" : "Ram") + "Set" +
                                    std::to_string(info.param.set);
                         });

TEST_F(SimFixture, ReadWriteReadLeavesTheSensorBlockIdenticalReservedWordsIncluded) {
    StartSim();
    ParameterBlock first;
    ASSERT_EQ(ReadParameterBlock(link, first, 0, false), 1);
    ASSERT_EQ(WriteParameterBlock(link, first, 0, false), 1);
    ParameterBlock second;
    ASSERT_EQ(ReadParameterBlock(link, second, 0, false), 1);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SimFixture, ImplausibleWordsAreReportedPerPartAndTheTransferGoesOn) {
    StartSim();
    ParameterBlock block;
    ASSERT_EQ(ReadParameterBlock(link, block, 0, false), 1);
    Requests();
    block.general[kPwPower] = 60000;  // above full intensity
    block.row(40, kRwGroup) = 60000;  // in the second teach half
    g_run.goRunning = 1;
    EXPECT_EQ(WriteParameterBlock(link, block, 0, true), 1);
    // One report for the general part, none for rows 0-31, one for rows 32-63; the EEPROM store
    // still follows. Whether the reports end a running loop is the loop's to decide.
    EXPECT_EQ(Reports(), (Strings{kRamCheck, kRamCheck}));
    EXPECT_EQ(Requests(), (Strings{"cmd=1 par=0 len=34", "cmd=1 par=2 len=512",
                                   "cmd=1 par=3 len=512", "cmd=3 par=0 len=0"}));
    EXPECT_EQ(g_run.goRunning, 1);
}

// Only parameters 1 and 2 make a command-0 reply an error reply: with 0 the read takes its
// data, and after a write any other parameter is the plausibility count.
TEST_F(SimFixture, ACommandZeroReplyWithAnotherParameterIsAPlainReply) {
    StartSim({"zero-command:0@cmd=2@count=1", "zero-command:3@cmd=1@every=2@count=1"});
    ParameterBlock block;
    EXPECT_EQ(ReadParameterBlock(link, block, 0, false), 1);
    EXPECT_EQ(block.row(0, kRwReserved), 0xA500);
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(WriteParameterBlock(link, block, 0, false), 1);
    EXPECT_EQ(Reports(), Strings{"INFO!\n3 PARAMETER IN RAM DID NOT PASS PLAUSIBILITY CHECK AND "
                                 "WERE SET TO DEFAULT VALUE!"});
    EXPECT_EQ(Requests(),
              (Strings{"cmd=2 par=0 len=0", "cmd=2 par=2 len=0", "cmd=2 par=3 len=0",
                       "cmd=1 par=0 len=34", "cmd=1 par=2 len=512", "cmd=1 par=3 len=512"}));
}

TEST_F(SimFixture, ImplausibleEepromWordsAreReportedBeforeTheReads) {
    QTemporaryDir dir;
    const QString eeprom = dir.filePath("eeprom.bin");
    StartSim({}, eeprom);
    ASSERT_EQ(Request(link, kCmdStoreEeprom, 0).status, 1);  // the factory set goes into the file
    DisconnectTcpServer(link);
    sim.stop();

    // Set 0 starts with POWER 500, POWER MODE 0, AVERAGE 1: make POWER 60000 in the file.
    QFile file(eeprom);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(QByteArray::fromHex("f40100000100"));
    ASSERT_GE(at, 0);
    bytes[at] = static_cast<char>(0x60);
    bytes[at + 1] = static_cast<char>(0xEA);
    file.seek(0);
    file.write(bytes);
    file.close();

    consumed_ = 0;
    StartSim({}, eeprom);
    ParameterBlock block;
    EXPECT_EQ(ReadParameterBlock(link, block, 0, true), 1);
    EXPECT_EQ(Reports(), Strings{"INFO!\n1 PARAMETER FROM EEPROM DID NOT PASS PLAUSIBILITY CHECK "
                                 "AND WERE SET TO DEFAULT VALUE!"});
    EXPECT_EQ(block.general[kPwPower], 500);  // the sensor's default took its place
}

struct FailureCase {
    const char* name;
    const char* fault;
    bool write;
    Strings requests;  // what reached the sensor, the failed request last
    Strings reports;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.fault;
}

class ParameterTransferFailure : public SimFixture,
                                 public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ParameterTransferFailure, StopsAtTheFailedTransaction) {
    const FailureCase& c = GetParam();
    StartSim({QString::fromLatin1(c.fault)});
    // Plausible values to write; values the sensor cannot send to read into.
    ParameterBlock block = DefaultParameterBlock();
    if (!c.write) {
        for (auto& word : block.general)
            word = 0xEEEE;
        for (auto& word : block.teach)
            word = 0xEEEE;
    }
    const ParameterBlock before = block;

    if (c.write) {
        EXPECT_EQ(WriteParameterBlock(link, block, 0, true), -1);
    } else {
        EXPECT_EQ(ReadParameterBlock(link, block, 0, false), -1);
        // The general part arrived before the failure; the teach halves did not.
        EXPECT_NE(0, std::memcmp(block.general, before.general, sizeof block.general));
        EXPECT_EQ(0, std::memcmp(block.teach, before.teach, sizeof block.teach));
    }
    EXPECT_EQ(Requests(), c.requests);
    EXPECT_EQ(Reports(), c.reports);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ParameterTransferFailure,
    ::testing::Values(
        FailureCase{"ReadBadDataCrc",
                    "bad-data-crc@cmd=2@every=2@count=1",
                    false,
                    {"cmd=2 par=0 len=0", "cmd=2 par=2 len=0"},
                    {kBadData}},
        // An error reply carries no data: the read is refused rather than taking zeros, and
        // the operator reads the reply's own text once, not a second one for the same reply.
        FailureCase{"ReadErrorReply",
                    "error1@cmd=2@every=2@count=1",
                    false,
                    {"cmd=2 par=0 len=0", "cmd=2 par=2 len=0"},
                    {"INVALIDE ORDER NUMBER!\nVERIFY PC AND SENSOR SOFTWARE!"}},
        FailureCase{"WriteBadHeader",
                    "bad-header-crc@cmd=1@every=2@count=1",
                    true,
                    {"cmd=1 par=0 len=34", "cmd=1 par=2 len=512"},
                    {"ATTENTION! \nRECEIVED HEADER FRAME IS INCORRECT!"}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
