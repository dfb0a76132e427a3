#pragma once
// A minimal blocking client of the sensor protocol over TCP or a serial device (the
// simulator's pty), built on the project's frame codec. Used by the simulator's tests and as
// the reference client of the link benchmarks: it is the fastest a client can talk to the
// simulator, so it marks the ceiling the simulator itself sets.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SimReply {
    std::array<std::uint8_t, 8> header{};
    std::uint8_t command = 0;
    std::uint16_t parameter = 0;
    std::uint16_t length = 0;
    std::vector<std::uint8_t> data;
    bool dataCrcOk = true;

    std::uint16_t word(std::size_t i) const {
        return static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    std::size_t wordCount() const { return data.size() / 2; }
};

class SimClient {
  public:
    SimClient() = default;
    ~SimClient();
    SimClient(const SimClient&) = delete;
    SimClient& operator=(const SimClient&) = delete;

    bool ConnectTcp(std::uint16_t port, const char* host = "127.0.0.1");
    // Opens a serial device raw, 8N1, at the baud rate of the index (0..4 = 9600..115200).
    bool OpenSerial(const std::string& path, int baudIndex);
    bool SetSerialBaud(int baudIndex);
    void Close();
    bool isOpen() const { return fd_ >= 0; }

    static std::vector<std::uint8_t> Request(std::uint8_t command, std::uint16_t parameter,
                                             const std::vector<std::uint16_t>& words = {});
    bool Send(const std::vector<std::uint8_t>& bytes);
    bool SendRequest(std::uint8_t command, std::uint16_t parameter,
                     const std::vector<std::uint16_t>& words = {});
    // Reads exactly n bytes; false when they do not all arrive within timeoutMs.
    bool ReadExact(std::size_t n, std::vector<std::uint8_t>& out, int timeoutMs);
    // Reads one frame: a header that must pass the codec's check, then its data part.
    // Empty on a time-out or a rejected header (whose 8 bytes are kept in lastHeader()).
    std::optional<SimReply> ReadFrame(int timeoutMs = 3000);
    // Request and reply in one go.
    std::optional<SimReply> Transact(std::uint8_t command, std::uint16_t parameter,
                                     const std::vector<std::uint16_t>& words = {},
                                     int timeoutMs = 3000);
    // Collects whatever arrives until the line has been quiet for quietMs (bounded by maxMs).
    std::vector<std::uint8_t> Drain(int quietMs, int maxMs = 5000);
    // Number of separate reads that delivered the last ReadExact.
    int lastReadCount() const { return lastReadCount_; }
    const std::array<std::uint8_t, 8>& lastHeader() const { return lastHeader_; }
    bool peerClosed() const { return peerClosed_; }

  private:
    int fd_ = -1;
    int lastReadCount_ = 0;
    bool peerClosed_ = false;
    std::array<std::uint8_t, 8> lastHeader_{};
};

// Round trips of command 8 (one data frame each) over an open client; returns how many
// succeeded.
int RunDataFrameRoundTrips(SimClient& client, int count);
