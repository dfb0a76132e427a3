#pragma once
// A line in memory: the link runs over it exactly as over a serial port or a TCP connection,
// with no device, socket or simulator process, so its transactions can be tested in
// milliseconds and fuzzed at memory speed. Install it with SetLinkBackend.
//
// What the program writes is kept. What the sensor sends is queued in chunks; each chunk
// arrives during a wait of the link, one chunk per wait, so a reply arrives piecemeal as from
// a line. A chunk may come with a delay, counted from the arrival of the chunk before it (or
// from its queueing, whichever is later); while it is not due the wait sleeps in the event
// loop. With nothing queued the line stays silent until it is hung up: then every wait ends
// at once and the line is no longer usable. A hang-up may also be reported as the TCP
// transport reports a server's close, by the first wait that meets it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "LinkBackend.h"

class MemoryBackend final : public LinkBackend {
  public:
    // Queues bytes the sensor sends, as one chunk.
    void Queue(const std::uint8_t* data, std::size_t size, double delaySeconds = 0.0);
    void Queue(const std::vector<std::uint8_t>& bytes, double delaySeconds = 0.0) {
        Queue(bytes.data(), bytes.size(), delaySeconds);
    }
    // The line goes dead once the chunks queued so far have arrived. reported: the other end
    // closes as a TCP server does, and the loss is reported once, when a wait meets it.
    void HangUp(bool reported = false) {
        hungUp_ = true;
        reportsLoss_ = reported;
    }
    // The other end closes now, as a TCP server does: what is still queued never arrives, and
    // the loss is reported at once, as the TCP transport's connection callback reports it.
    void CloseByServer();
    // A bad frame ends a stream of frames, as over TCP (default: the reader goes on, as on a
    // serial line).
    void SetEndsStreamOnBadFrame(bool ends) { endsStreamOnBadFrame_ = ends; }
    // Everything the program has written since the line was opened.
    const std::vector<std::uint8_t>& written() const { return written_; }
    // Back to a fresh, closed line with nothing queued.
    void Reset();

    // Opens the line (whatever the settings say): nothing arrived, nothing written; what is
    // queued stays queued.
    int Open(const LinkSettings& settings) override;
    void Close() override { open_ = false; }
    bool Usable() const override { return open_ && !(Dead() && (!reportsLoss_ || lossReported_)); }
    void Flush() override { arrived_.clear(); }
    bool Write(const std::uint8_t* data, int size) override;
    int Read(std::uint8_t* into, int room) override;
    void WaitForBytes(int count, double deadline) override;
    bool LossReported() const override { return lossReported_; }
    bool IsOpen() const override { return open_; }
    bool GoesOnAfterBadFrame() const override { return !endsStreamOnBadFrame_; }

  private:
    struct Chunk {
        std::vector<std::uint8_t> bytes;
        double delay = 0.0;
        double queuedAt = 0.0;
    };
    bool Dead() const { return hungUp_ && chunks_.empty(); }
    double DueTime() const;
    void Arrive();

    std::deque<Chunk> chunks_;
    std::vector<std::uint8_t> arrived_;  // arrived, not yet read
    std::size_t readFrom_ = 0;           // arrived_[0..readFrom_) has been read
    std::vector<std::uint8_t> written_;
    double lastArrival_ = 0.0;
    bool open_ = false;
    bool hungUp_ = false;
    bool reportsLoss_ = false;
    bool lossReported_ = false;
    bool endsStreamOnBadFrame_ = false;
};
