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
