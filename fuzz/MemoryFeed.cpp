/*
 * Resets the link and one shared in-memory line, queues the bytes in seeded pseudo-random chunks,
 * hangs the line up after the last chunk and opens it with the link's settings.
 */
#include "MemoryFeed.h"

#include "Link.h"
#include "MemoryBackend.h"

namespace {

void IgnoreReport(const char*) {}

}  // namespace

void MemoryFeedStart(Link& link, const std::uint8_t* bytes, std::size_t size,
                     std::uint16_t chunkSeed, std::size_t maxChunk, bool goesOnAfterBadFrame) {
    static MemoryBackend line;
    SetLinkReportSink(link, &IgnoreReport);
    SetLinkBackend(link, &line);
    link.state = LinkState{};
    line.Reset();
    line.SetEndsStreamOnBadFrame(!goesOnAfterBadFrame);
    // A small linear congruential sequence: the same input always gives the same chunks.
    std::uint32_t state = chunkSeed;
    for (std::size_t offset = 0; offset < size;) {
        state = state * 1103515245u + 12345u;
        // Chunk sizes run 1..maxChunk, e.g. 1..40 for maxChunk 40; a maxChunk of 0 is taken as 1,
        // so every chunk is then one byte.
        std::size_t n = 1 + (state >> 16) % (maxChunk == 0 ? 1 : maxChunk);
        if (n > size - offset) n = size - offset;
        line.Queue(bytes + offset, n);
        offset += n;
    }
    line.HangUp();
    line.Open(link.settings);
}
