#pragma once
// A sensor stand-in for fuzz targets of the receive path: the link runs over the line in memory,
// which delivers the given bytes cut into chunks of arbitrary sizes, one chunk per wait of the
// link (so the program sees them arrive piecemeal, as from a real line), and then goes dead.
// Every wait therefore ends at the latest when the bytes run out: no input can make the program
// sit out a time-out, and no socket, process or event loop is involved.

#include <cstddef>
#include <cstdint>

class Link;

// Installs the line under link and silences the link's report sink; then opens the line
// with bytes[0..size) queued in chunks whose sizes come from chunkSeed (1..maxChunk bytes each),
// to go dead after the last. goesOnAfterBadFrame: the line behaves like a serial line (a reader
// resumes behind a bad frame) rather than like a TCP connection.
void MemoryFeedStart(Link& link, const std::uint8_t* bytes, std::size_t size,
                     std::uint16_t chunkSeed, std::size_t maxChunk,
                     bool goesOnAfterBadFrame = false);
