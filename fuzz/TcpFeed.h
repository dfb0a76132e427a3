#pragma once
// A sensor stand-in for fuzz targets of the receive path: a TCP server on the loopback
// interface that answers the program's connection with given bytes, cut into chunks of
// arbitrary sizes written one event-loop turn apart (so the program sees them arrive piecemeal,
// as from a real network), and then closes the connection. Every wait of the program therefore
// ends at the latest when the bytes run out; no fuzz input can make it sit out a time-out.

#include <cstddef>
#include <cstdint>

// Creates the application object and the server once; points the link settings at the server
// (TCP) and silences the link's report sink. Call at the start of every input.
void TcpFeedSetUp();

// Connects the link to the server, which then sends bytes[0..size) in chunks whose sizes come
// from chunkSeed (1..maxChunk bytes each) and closes. Returns false when the connection failed.
bool TcpFeedConnect(const std::uint8_t* bytes, std::size_t size, std::uint16_t chunkSeed,
                    std::size_t maxChunk);

// Drops the program's side of the connection and lets the server forget its side.
void TcpFeedDisconnect();
