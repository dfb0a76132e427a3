#pragma once
// Sensor frame format: an 8-byte header protected by CRC-8, followed by an optional data part.
// Pure C++ (no Qt): shared by the PC program's link, the simulated sensor and the fuzzers.

#include <cstddef>
#include <cstdint>

#include "DataFrame.h"

inline constexpr std::size_t kFrameBufferSize = 2048;
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kMaxDataBytes = kFrameBufferSize - kHeaderSize;  // 2040
inline constexpr std::size_t kWordArraySize = 1024;
inline constexpr std::uint8_t kFrameSync = 0x55;
inline constexpr std::uint8_t kCrc8Init = 0xAA;
// Command whose data part is the word count argument itself (see BuildFrame).
inline constexpr std::uint8_t kCmdInlineWord = 184;

// Outcome of a reply check. The codec only judges; the link turns a failure into its operator
// text and reports it.
enum class FrameCheck { kGood = 1, kBadHeader = -1, kBadData = -2 };

// Fields unpacked from the last reply header that passed CheckReplyHeader.
struct ReplyFields {
    std::uint8_t command = 0;
    std::uint16_t parameter = 0;
    std::uint16_t length = 0;
    std::uint8_t dataCrc = 0;
};

// The link's frame buffers; one instance lives in the link state for the whole run.
struct FrameBuffers {
    std::uint8_t outFrame[kFrameBufferSize] = {};  // request: header, then data from byte 8
    std::int16_t txWords[kWordArraySize] = {};     // words to send; parameter replies land here
    std::uint8_t rxArea[kFrameBufferSize] = {};    // reply: header, then data from byte 8
    std::uint16_t rxWords[kWordArraySize] = {};    // data-frame, hardware and scope replies
    ReplyFields reply;
};

// Line rate of a baud-rate index: 0..4 = 9600, 19200, 38400, 57600, 115200; any other index
// gives 115200. The sensor and the program number the rates alike.
int BaudRateOfIndex(int index);

// CRC-8 (reflected polynomial 0x8C, start value 0xAA, no final XOR) of count bytes from start.
std::uint8_t Crc8(const std::uint8_t* bytes, std::size_t start, std::size_t count);

// Writes a header for the given fields into out[0..7]; dataCrc covers the data part.
void EncodeHeader(std::uint8_t* out, std::uint8_t command, std::uint16_t parameter,
                  std::uint16_t length, std::uint8_t dataCrc);

// True when the 8 bytes have the sync byte, a consistent CRC and a data part that fits.
bool HeaderIsValid(const std::uint8_t* header);

// Fills buffers.outFrame with a request. wordCount entries of txWords form the data part
// (for command 184 the data part is wordCount itself); length bytes of it are covered by the
// data CRC and meant to be sent. Returns the header CRC. Lengths beyond the buffer are clipped.
std::uint8_t BuildFrame(FrameBuffers& buffers, std::uint8_t command, std::uint16_t wordCount,
                        std::uint16_t parameter, std::uint16_t length);

// The bytes at the front of a received stream, judged by the length rules of the frame
// format: 8 header bytes that must pass the header check (sync byte, CRC, a data part that
// fits 2040 bytes), then exactly the announced number of data bytes, under the data CRC when
// there are any. Every reader of the protocol judges its bytes with ScanFrame.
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

// kGood and the reply fields set when rxArea[0..7] is a valid header; kBadHeader (fields kept)
// otherwise. A header announcing more than 2040 data bytes is rejected as a bad header.
FrameCheck CheckReplyHeader(FrameBuffers& buffers);

// kGood when the CRC of the reply's data part equals the header's data CRC; kBadData otherwise.
FrameCheck CheckReplyData(FrameBuffers& buffers);

// Copy length/2 little-endian words of the reply data part into txWords / rxWords.
void CopyReplyToTxWords(FrameBuffers& buffers);
void CopyReplyToRxWords(FrameBuffers& buffers);

// Copies rxWords[0..19] into the data frame, whatever the reply length was.
void CopyDataFrame(const FrameBuffers& buffers, DataFrame& frame);
