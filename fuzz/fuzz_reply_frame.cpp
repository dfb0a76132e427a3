// Feeds arbitrary bytes to the reply header and data checks exactly as a transaction would:
// header first, then (when accepted) the data part with the announced length. Then the same
// bytes go through the frame assembler in chunks of 7, as the simulator reads a byte stream:
// every frame it hands out must get the same verdict from the link's checks.
#include <cstdlib>
#include <cstring>

#include "FrameAssembler.h"
#include "FrameCodec.h"

namespace {

// The link's verdict on one frame of the assembler.
void CheckAgreement(const std::uint8_t* frame, const FrameScan& scan) {
    static FrameBuffers buffers;
    std::memset(buffers.rxArea, 0, sizeof buffers.rxArea);
    std::memcpy(buffers.rxArea, frame, scan.needed);
    const bool headerGood = CheckReplyHeader(buffers) == FrameCheck::kGood;
    if (headerGood != scan.HeaderPassed()) std::abort();
    if (!headerGood) return;
    const bool dataGood = CheckReplyData(buffers) == FrameCheck::kGood;
    if (dataGood != (scan.state == FrameScan::State::kFrame)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FrameBuffers buffers;
    std::memset(buffers.rxArea, 0, sizeof buffers.rxArea);
    std::memcpy(buffers.rxArea, data, size < kFrameBufferSize ? size : kFrameBufferSize);
    if (CheckReplyHeader(buffers) == FrameCheck::kGood && buffers.reply.length > 0 &&
        CheckReplyData(buffers) == FrameCheck::kGood) {
        CopyReplyToRxWords(buffers);
        CopyReplyToTxWords(buffers);
        DataFrame frame;
        CopyDataFrame(buffers, frame);
    }

    static FrameAssembler assembler;
    assembler.Clear();
    for (std::size_t at = 0; at < size; at += 7) {
        assembler.Push(data + at, size - at < 7 ? size - at : 7);
        for (;;) {
            assembler.SkipToSync();
            const FrameScan scan = assembler.Scan();
            if (scan.Incomplete()) break;
            CheckAgreement(assembler.data(), scan);
            // A refused header: its length cannot be trusted, resume behind its sync byte.
            assembler.Drop(scan.state == FrameScan::State::kBadHeader ? 1 : scan.needed);
        }
    }
    return 0;
}
