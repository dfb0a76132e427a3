// The calibration exchanges against the simulated sensor: the bytes of every request, what
// the replies fill in, and the sensor's plausibility count.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "CalibWire.h"
#include "Link.h"
#include "calib/WireTap.h"
#include "support/SimLinkFixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes BytesOf(const QByteArray& a) {
    return Bytes(a.begin(), a.end());
}

class CalibWire : public SimLinkFixture {
  protected:
    WireTap tap;

    // The link talks to the simulator through the tap.
    void StartTappedSim() {
        SimProcess::Options options;
        options.trace = true;
        ASSERT_TRUE(sim.start(options));
        ASSERT_TRUE(tap.Start(sim.port()));
        PointLinkAtSim(link, tap.port());
        ConnectTcpServer(link);
        ASSERT_EQ(link.state.tcpConnected, 1);
    }
};

struct RequestCase {
    std::string name;
    std::function<int()> exchange;
    Bytes bytes;  // header (sync, command, parameter, length, data CRC, header CRC), data
};

// Expected bytes worked out by hand with the frame layout and the CRC-8 (start 0xAA, table of
// the reflected polynomial 0x8C).
TEST_F(CalibWire, EveryRequestGoesOutByteForByte) {
    StartTappedSim();
    CalibValues values;
    SelfCalibration self;
    std::array<std::uint16_t, kHardwareInfoWords> info{};
    const RequestCase cases[] = {
        {"SendFactors",
         [this] {
             return SendCalibrationWords(link, kCalibFactors, {2048, 1024, 512});
         },
         {0x55, 0x65, 0x00, 0x00, 0x06, 0x00, 0x8F, 0x32, 0x00, 0x08, 0x00, 0x04, 0x00, 0x02}},
        {"SendOffsets",
         [this] {
             return SendCalibrationWords(link, kCalibOffsets, {38, 31, 44});
         },
         {0x55, 0x65, 0x01, 0x00, 0x06, 0x00, 0xB9, 0x9C, 0x26, 0x00, 0x1F, 0x00, 0x2C, 0x00}},
        {"ReadFactors",
         [&] { return ReadCalibration(link, values); },
         {0x55, 0x66, 0x00, 0x00, 0x00, 0x00, 0xAA, 0xA6}},
        {"SelfCalibration",
         [&] { return RequestSelfCalibration(link, self); },
         {0x55, 0x67, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x91}},
        {"DetectOffsets",
         [this] { return DetectOffsets(link); },
         {0x55, 0x64, 0x01, 0x00, 0x00, 0x00, 0xAA, 0x05}},
        {"HardwareInfo",
         [&] { return ReadHardwareInfo(link, info); },
         {0x55, 0xC2, 0xAD, 0x2B, 0x00, 0x00, 0xAA, 0x1D}},
    };
    for (const RequestCase& c : cases) {
        tap.TakeSent();
        EXPECT_EQ(c.exchange(), 1) << c.name;
        EXPECT_EQ(BytesOf(tap.TakeSent()), c.bytes) << c.name;
    }
    EXPECT_TRUE(Reports().empty());
}

// What was sent is what the sensor holds; the detection finds the dark level of the
// simulated receiver (38, 31, 44).
TEST_F(CalibWire, RepliesFillTheRecords) {
    StartSim();
    ASSERT_EQ(SendCalibrationWords(link, kCalibFactors, {2000, 1500, 1000}), 1);
    ASSERT_EQ(DetectOffsets(link), 1);
    CalibValues values;
    ASSERT_EQ(ReadCalibration(link, values), 1);
    EXPECT_EQ(values.factors, (std::array<std::uint16_t, 3>{2000, 1500, 1000}));
    EXPECT_EQ(values.offsets, (std::array<std::uint16_t, 3>{38, 31, 44}));

    // The sensor's calculation brings raw 1000/2000/4000 to its set value 2000 (2000 * 1024
    // / raw) and proposes a maximum delta of 400.
    ASSERT_TRUE(sim.control(QStringLiteral("scene exact 1038,2031,4044 noise=0")));
    SelfCalibration self;
    ASSERT_EQ(RequestSelfCalibration(link, self), 1);
    EXPECT_EQ(self.factors, (std::array<std::uint16_t, 3>{2048, 1024, 512}));
    EXPECT_EQ(self.setValue, 2000);
    EXPECT_EQ(self.maxDelta, 400);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(CalibWire, ImplausibleValuesAreCountedInTheReport) {
    StartSim();
    // The sensor takes offsets up to 4095: two of these are reset.
    EXPECT_EQ(SendCalibrationWords(link, kCalibOffsets, {5000, 31, 6000}), 1);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0],
              "INFO!\n2 PARAMETER IN RAM DID NOT PASS PLAUSIBILITY CHECK AND WERE SET TO DEFAULT "
              "VALUE!");
}

// An error reply carries no values: the record stays as it was.
TEST_F(CalibWire, ErrorReplyLeavesTheRecord) {
    StartSim({QStringLiteral("error1@cmd=102")});
    CalibValues values;
    values.factors = {1, 2, 3};
    EXPECT_EQ(ReadCalibration(link, values), -1);
    EXPECT_EQ(values.factors, (std::array<std::uint16_t, 3>{1, 2, 3}));
    EXPECT_EQ(Reports().size(), 1u);
}

}  // namespace
