/*
 * Starts a simulator process and connects a TCP client to its port; Restart keeps the EEPROM file
 * across restarts, Ok records a failure when a request gets no valid reply, and Words lists a
 * reply's data words in order.
 */
#pragma once
// Shared set-up of the simulator suites: a simulator process and a client connected to it.

#include <gtest/gtest.h>

#include <vector>

#include "SimClient.h"
#include "support/SimProcess.h"

inline constexpr std::uint16_t kFactoryGeneral[17] = {500, 0, 1,    1,    10, 0, 1, 0, 0,
                                                      0,   0, 3200, 3300, 0,  0, 5, 1};

class SimTcpTest : public ::testing::Test {
  protected:
    void Start() { Start(SimProcess::Options()); }
    void Start(const SimProcess::Options& options) {
        ASSERT_TRUE(sim.start(options));
        ASSERT_TRUE(client.ConnectTcp(sim.port()));
    }
    void Restart() { Restart(SimProcess::Options()); }
    void Restart(SimProcess::Options options) {
        // The EEPROM file is taken from the running simulator before it stops, so values written
        // before the restart can be read back after it.
        options.eepromFile = sim.eepromFile();
        client.Close();
        sim.stop();
        Start(options);
    }
    SimReply Ok(std::uint8_t command, std::uint16_t parameter,
                const std::vector<std::uint16_t>& words = {}) {
        auto reply = client.Transact(command, parameter, words);
        EXPECT_TRUE(reply.has_value()) << "no valid reply to command " << int(command);
        // Without a reply a default SimReply comes back, so later checks fail instead of reading
        // an empty optional.
        return reply.value_or(SimReply{});
    }
    std::vector<std::uint16_t> Words(const SimReply& reply) {
        std::vector<std::uint16_t> words;
        for (std::size_t i = 0; i < reply.wordCount(); ++i)
            words.push_back(reply.word(i));
        return words;
    }

    SimProcess sim;
    SimClient client;
};
