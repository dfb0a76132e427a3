// Feeds arbitrary bytes, cut into arbitrary chunks, to the transaction's receive path over the
// line in memory: one of the request kinds the program makes, then the frames the sensor sends
// unasked, each waited for until the bytes run out and the line goes dead.
//
// Input: byte 0 picks the request, bytes 1-2 seed the chunk sizes, byte 3 bounds them; the
// rest is what the "sensor" sends.
#include <cstdint>
#include <string>

#include "DataFrame.h"
#include "Link.h"
#include "MemoryFeed.h"
#include "Request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint8_t pick = data[0];
    const std::uint16_t seed = static_cast<std::uint16_t>(data[1] | data[2] << 8);
    const std::size_t maxChunk = 1 + data[3] % 64 * 40;  // 1 .. 2521 bytes
    // One link for the whole run, as the program has one per sensor.
    static Link link;
    MemoryFeedStart(link, data + 4, size - 4, seed, maxChunk);

    switch (pick % 5) {
        case 0: {
            DataFrame frame{};
            ReadDataFrame(link, frame);
            break;
        }
        case 1: {
            std::uint16_t words[64] = {};
            ReadParameterPart(link, words, pick >> 3 & 1 ? 64 : 17, pick >> 4 & 3);
            break;
        }
        case 2: {
            std::string text;
            ReadFirmwareText(link, text);
            break;
        }
        case 3: {
            const std::uint16_t words[17] = {1, 2, 3};
            unsigned plausibility = 0;
            WriteParameterPart(link, words, 17, 0, plausibility);
            break;
        }
        default:
            RequestBaudrateChange(link, pick >> 3 & 7);
            break;
    }
    // Whatever follows the reply is taken as unasked frames until the line is dead and its
    // bytes are used up.
    const std::int16_t running = 1;
    for (int i = 0; i < 64; ++i) {
        if (ReceiveFrame(link, &running).status != 1 && !LinkUsable(link)) break;
    }
    return 0;
}
