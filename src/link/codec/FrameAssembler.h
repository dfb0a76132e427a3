#pragma once
// One frame assembler for every reader of the sensor protocol: the link's receive path, the
// simulated sensor's request reader and its minimal client. It judges the bytes at the front
// of a received stream by the length rules of the frame format: 8 header bytes that must pass
// the header check (sync byte, CRC, a data part that fits 2040 bytes), then exactly the
// announced number of data bytes, under the data CRC when there are any.
// Pure C++ (no Qt).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FrameCodec.h"

// What the front of a byte stream holds.
struct FrameScan {
    enum class State {
        kNeedHeader,  // fewer than 8 bytes
        kBadHeader,   // the 8 header bytes fail the check; their length cannot be trusted
        kNeedData,    // the header passed; fewer than `needed` bytes
        kBadData,     // a whole frame of `needed` bytes whose data CRC differs from the header's
        kFrame,       // a whole frame of `needed` bytes that passed both checks
    };
    State state = State::kNeedHeader;
    // Bytes the frame takes as far as it is known: 8 until the header has passed, then 8 plus
    // the announced data length.
    std::size_t needed = kHeaderSize;
    // The header's fields, once it has passed its check.
    ReplyFields header;

    bool HeaderPassed() const {
        return state == State::kNeedData || state == State::kBadData || state == State::kFrame;
    }
    // Fewer bytes than the next check needs.
    bool Incomplete() const { return state == State::kNeedHeader || state == State::kNeedData; }
};

// Judges bytes[0..count): only the first frame counts, whatever follows it.
FrameScan ScanFrame(const std::uint8_t* bytes, std::size_t count);

// A byte stream in, frames out: bytes are appended at the back, scanned and taken off at the
// front. For readers that keep their own buffer (the simulator and its client).
class FrameAssembler {
  public:
    void Push(const std::uint8_t* data, std::size_t size);
    // Drops the bytes before the first sync byte: no frame can start in them (line noise).
    void SkipToSync();
    FrameScan Scan() const { return ScanFrame(bytes_.data(), bytes_.size()); }
    // Takes count bytes (a handled frame) off the front.
    void Drop(std::size_t count);
    void Clear() { bytes_.clear(); }

    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }

  private:
    std::vector<std::uint8_t> bytes_;
};
