#include "FrameAssembler.h"

#include <algorithm>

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
    scan.needed = kHeaderSize + scan.header.length;
    scan.state = FrameScan::State::kNeedData;
    if (count < scan.needed) return scan;
    // An empty data part carries no CRC to examine.
    const bool dataGood =
        scan.header.length == 0 || Crc8(bytes, kHeaderSize, scan.header.length) == bytes[6];
    scan.state = dataGood ? FrameScan::State::kFrame : FrameScan::State::kBadData;
    return scan;
}

void FrameAssembler::Push(const std::uint8_t* data, std::size_t size) {
    bytes_.insert(bytes_.end(), data, data + size);
}

void FrameAssembler::SkipToSync() {
    bytes_.erase(bytes_.begin(), std::find(bytes_.begin(), bytes_.end(), kFrameSync));
}

void FrameAssembler::Drop(std::size_t count) {
    bytes_.erase(bytes_.begin(),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes_.size())));
}
