// Feeds arbitrary bytes, cut into arbitrary chunks, to the scope's wait for its four trace
// frames over the line in memory, with arbitrary scan settings, and checks that the trace store
// keeps its shape: every digital plot value is one of the two levels of its lane.
//
// Input: bytes 0-9 the five settings (little-endian words), bytes 10-11 seed the chunk sizes,
// byte 12 bounds them (low 6 bits) and picks the line (top bit: a serial line, on which the
// scan goes on behind a bad frame; otherwise TCP, on which a bad frame ends it); the rest is
// what the "sensor" sends.
#include <cstdint>
#include <cstdlib>

#include "Link.h"
#include "MemoryFeed.h"
#include "ScopeMath.h"
#include "ScopeWire.h"

namespace {

std::uint16_t WordAt(const std::uint8_t* data, std::size_t i) {
    return static_cast<std::uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 13) return 0;
    DodidSettings settings;
    settings.triggerMode = WordAt(data, 0);
    settings.preTrigger = WordAt(data, 1);
    settings.triggerLevel = WordAt(data, 2);
    settings.scanRate = WordAt(data, 3);
    settings.recSignal = WordAt(data, 4);
    const std::uint16_t seed = WordAt(data, 5);
    const std::size_t maxChunk = 1 + (data[12] & 0x3F) * 20;  // 1 .. 1261 bytes
    const bool serialLine = (data[12] & 0x80) != 0;
    // One link for the whole run, as the program has one per sensor.
    static Link link;
    MemoryFeedStart(link, data + 13, size - 13, seed, maxChunk, serialLine);

    static ScopeTraces traces;
    const std::int16_t scanning = 1;
    const ScanResult result = ReceiveScanTraces(link, settings, traces, &scanning);
    if (result == ScanResult::kComplete) {
        for (std::size_t i = 0; i < kTraceSamples; ++i) {
            if (traces.digitalUpper[i] != 2 && traces.digitalUpper[i] != 3) std::abort();
            if (traces.digitalLower[i] > 1) std::abort();
        }
    }
    return 0;
}
