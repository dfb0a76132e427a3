// The simulator behind a pseudo-terminal: line speed must match, the baud-rate change, pacing.

#include <chrono>

#include "SimTestSupport.h"

namespace {

class SimPtyTest : public ::testing::Test {
  protected:
    void Start(int baudIndex, bool pace = false) {
        SimProcess::Options options;
        options.pty = true;
        options.baudIndex = baudIndex;
        options.pace = pace;
        ASSERT_TRUE(sim.start(options));
        ASSERT_FALSE(sim.ptyPath().isEmpty());
    }
    bool Quiet(int ms) {
        std::vector<std::uint8_t> bytes;
        return !client.ReadExact(1, bytes, ms);
    }
    SimProcess sim;
    SimClient client;
};

TEST_F(SimPtyTest, AnswersOnlyAtItsOwnLineSpeed) {
    Start(4);
    ASSERT_TRUE(client.OpenSerial(sim.ptyPath().toStdString(), 2));
    ASSERT_TRUE(client.SendRequest(7, 0));
    EXPECT_TRUE(Quiet(300));  // 38400 against 115200: garbled, no answer
    ASSERT_TRUE(client.SetSerialBaud(4));
    const auto reply = client.Transact(7, 0);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->command, 7);
}

TEST_F(SimPtyTest, BaudChangeTakesEffectAfterTheReply) {
    Start(4);
    ASSERT_TRUE(client.OpenSerial(sim.ptyPath().toStdString(), 4));
    const auto ack = client.Transact(190, 1);
    ASSERT_TRUE(ack.has_value());  // still at 115200
    EXPECT_EQ(ack->command, 190);
    ASSERT_TRUE(client.SendRequest(7, 0));
    EXPECT_TRUE(Quiet(300));  // the sensor now runs at 19200
    ASSERT_TRUE(client.SetSerialBaud(1));
    EXPECT_TRUE(client.Transact(7, 0).has_value());
}

TEST_F(SimPtyTest, PacingTakesTenBitTimesPerByte) {
    Start(0, true);  // 9600 baud
    ASSERT_TRUE(client.OpenSerial(sim.ptyPath().toStdString(), 0));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.SendRequest(2, 2));  // 8-byte request, 520-byte reply
    std::vector<std::uint8_t> first;
    ASSERT_TRUE(client.ReadExact(1, first, 3000));
    // The request's 8 bytes and then the reply's first byte cross the line one after the
    // other: 9 bytes at 960 bytes per second, 9.375 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(9375));
    std::vector<std::uint8_t> rest;
    ASSERT_TRUE(client.ReadExact(519, rest, 3000));
    // 528 bytes in all: 0.55 s.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(550));
}

TEST(SimProgram, StopsCleanlyOnSigterm) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    sim.stop();
    EXPECT_EQ(sim.exitCode(), 0);
}

}  // namespace
