#pragma once
// One frame assembler for the readers that keep their own buffer of a received stream: the
// simulated sensor's request reader and its minimal client. The judging of the bytes at its
// front (ScanFrame) belongs to the frame format and is shared with the link's receive path.
// Pure C++ (no Qt).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FrameCodec.h"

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
    bool Empty() const { return bytes_.empty(); }

  private:
    std::vector<std::uint8_t> bytes_;
};
