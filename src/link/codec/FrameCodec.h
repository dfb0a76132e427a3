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

inline constexpr const char* kMsgBadHeader = "ATTENTION! \nRECEIVED HEADER FRAME IS INCORRECT!";
inline constexpr const char* kMsgBadData = "ATTENTION! \nRECEIVED DATA FRAME IS INCORRECT!";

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

// Receives the operator text of a codec failure. The link wires it to its error report.
using FrameErrorSink = void (*)(const char* message);
void SetFrameErrorSink(FrameErrorSink sink);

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

// 1 and the reply fields set when rxArea[0..7] is a valid header; -1 (reported, fields kept)
// otherwise. A header announcing more than 2040 data bytes is rejected as a bad header.
int CheckReplyHeader(FrameBuffers& buffers);

// 1 when the CRC of the reply's data part equals the header's data CRC; -1 (reported) otherwise.
int CheckReplyData(FrameBuffers& buffers);

// Copy length/2 little-endian words of the reply data part into txWords / rxWords.
void CopyReplyToTxWords(FrameBuffers& buffers);
void CopyReplyToRxWords(FrameBuffers& buffers);

// Copies rxWords[0..19] into the data frame, whatever the reply length was.
void CopyDataFrame(const FrameBuffers& buffers, DataFrame& frame);
