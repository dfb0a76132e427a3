/*
 * Encodes requests into, and checks replies out of, the shared FrameBuffers, using a table-driven
 * CRC-8 and little-endian 16-bit fields. BuildFrame fills the data part from txWords, then
 * EncodeHeader seals the header with a CRC over its first seven bytes. On receipt,
 * CheckReplyHeader scans rxArea's header and stores its fields in reply, which CheckReplyData and
 * the copy functions then rely on, so the header check must come first.
 */
#include "FrameCodec.h"

#include <array>
#include <cstring>

namespace {

// Each entry shifts its index right eight times, XORing the polynomial whenever a 1 bit falls out,
// so Crc8 needs one lookup per byte.
constexpr std::array<std::uint8_t, 256> MakeCrcTable() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned value = i;
        for (int step = 0; step < 8; ++step) {
            const bool out = value & 1u;
            value >>= 1;
            if (out) value ^= 0x8Cu;
        }
        table[i] = static_cast<std::uint8_t>(value);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kCrcTable = MakeCrcTable();
// Pins a few entries so a change to the generator fails to compile.
static_assert(kCrcTable[1] == 0x5E && kCrcTable[2] == 0xBC && kCrcTable[3] == 0xE2 &&
              kCrcTable[255] == 0x35);

// Low byte first: bytes 0x34, 0x12 give 0x1234.
std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void PutLe16(std::uint8_t* p, std::uint16_t value) {
    p[0] = static_cast<std::uint8_t>(value & 0xFF);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

template <typename Word>
void CopyReplyWords(const FrameBuffers& buffers, Word* target) {
    // Clamped to 2040 bytes, so at most 1020 words land in the 1024-word arrays; an odd length
    // drops its last byte, e.g. length 5 copies two words.
    const std::size_t length =
        buffers.reply.length <= kMaxDataBytes ? buffers.reply.length : kMaxDataBytes;
    const std::uint8_t* data = buffers.rxArea + kHeaderSize;
    for (std::size_t i = 0; i < length / 2; ++i)
        target[i] = static_cast<Word>(Le16(data + 2 * i));
}

}  // namespace

int BaudRateOfIndex(int index) {
    static constexpr int kRates[] = {9600, 19200, 38400, 57600, 115200};
    return index >= 0 && index <= 4 ? kRates[index] : 115200;
}

std::uint8_t Crc8(const std::uint8_t* bytes, std::size_t start, std::size_t count) {
    std::uint8_t reg = kCrc8Init;
    for (std::size_t i = 0; i < count; ++i)
        reg = kCrcTable[reg ^ bytes[start + i]];
    return reg;
}

void EncodeHeader(std::uint8_t* out, std::uint8_t command, std::uint16_t parameter,
                  std::uint16_t length, std::uint8_t dataCrc) {
    out[0] = kFrameSync;
    out[1] = command;
    PutLe16(out + 2, parameter);
    PutLe16(out + 4, length);
    out[6] = dataCrc;
    out[7] = Crc8(out, 0, 7);
}

// Running the CRC over all eight bytes, stored CRC included, ends at zero exactly when byte 7
// equals the CRC of bytes 0..6, as EncodeHeader writes it.
bool HeaderIsValid(const std::uint8_t* header) {
    return header[0] == kFrameSync && Crc8(header, 0, kHeaderSize) == 0 &&
           Le16(header + 4) <= kMaxDataBytes;
}

std::uint8_t BuildFrame(FrameBuffers& buffers, std::uint8_t command, std::uint16_t wordCount,
                        std::uint16_t parameter, std::uint16_t length) {
    if (length > kMaxDataBytes) length = kMaxDataBytes;
    std::uint8_t* data = buffers.outFrame + kHeaderSize;
    std::uint8_t dataCrc = kCrc8Init;
    if (length > 0) {
        // For command 184 the data part is wordCount itself, little-endian; txWords is not read.
        if (command == kCmdInlineWord) {
            PutLe16(data, wordCount);
        } else {
            // Capped at 1020 words so writing stays inside the data part; length, not wordCount,
            // decides how many bytes the CRC covers.
            const std::size_t words =
                wordCount <= kMaxDataBytes / 2 ? wordCount : kMaxDataBytes / 2;
            for (std::size_t i = 0; i < words; ++i)
                PutLe16(data + 2 * i, static_cast<std::uint16_t>(buffers.txWords[i]));
        }
        dataCrc = Crc8(data, 0, length);
    }
    EncodeHeader(buffers.outFrame, command, parameter, length, dataCrc);
    return buffers.outFrame[7];
}

FrameScan ScanFrame(const std::uint8_t* bytes, std::size_t count) {
    FrameScan scan;
    if (count < kHeaderSize) return scan;
    if (!HeaderIsValid(bytes)) {
        scan.state = FrameScan::State::kBadHeader;
        return scan;
    }
    scan.header.command = bytes[1];
    scan.header.parameter = static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8));
    scan.header.length = static_cast<std::uint16_t>(bytes[4] | (bytes[5] << 8));
    scan.header.dataCrc = bytes[6];
    // A header announcing 40 data bytes needs a 48-byte frame; any bytes after it are ignored.
    scan.needed = kHeaderSize + scan.header.length;
    scan.state = FrameScan::State::kNeedData;
    if (count < scan.needed) return scan;
    // An empty data part carries no CRC to examine.
    const bool dataGood =
        scan.header.length == 0 || Crc8(bytes, kHeaderSize, scan.header.length) == bytes[6];
    scan.state = dataGood ? FrameScan::State::kFrame : FrameScan::State::kBadData;
    return scan;
}

FrameCheck CheckReplyHeader(FrameBuffers& buffers) {
    // Only eight bytes are passed, so the scan ends at kNeedData at best and judges the header
    // alone.
    const FrameScan scan = ScanFrame(buffers.rxArea, kHeaderSize);
    if (!scan.HeaderPassed()) return FrameCheck::kBadHeader;
    buffers.reply = scan.header;
    return FrameCheck::kGood;
}

FrameCheck CheckReplyData(FrameBuffers& buffers) {
    const std::size_t length = buffers.reply.length;
    if (length == 0) return FrameCheck::kGood;  // an empty data part carries no CRC to examine
    // The bound keeps the CRC read within rxArea.
    if (length > kMaxDataBytes ||
        Crc8(buffers.rxArea, kHeaderSize, length) != buffers.reply.dataCrc)
        return FrameCheck::kBadData;
    return FrameCheck::kGood;
}

void CopyReplyToTxWords(FrameBuffers& buffers) {
    CopyReplyWords(buffers, buffers.txWords);
}

void CopyReplyToRxWords(FrameBuffers& buffers) {
    CopyReplyWords(buffers, buffers.rxWords);
}

void CopyDataFrame(const FrameBuffers& buffers, DataFrame& frame) {
    std::memcpy(frame.words, buffers.rxWords, sizeof frame.words);
}
