// Feeds arbitrary bytes to the reply header and data checks exactly as a transaction would:
// header first, then (when accepted) the data part with the announced length.
#include <cstring>

#include "FrameCodec.h"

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
    return 0;
}
