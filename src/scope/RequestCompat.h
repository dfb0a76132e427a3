/*
 * Declares the request call and the frame-receive call, and LinkReply: a status with the reply
 * header and a pointer to its data. LinkReply has helpers for success, error replies and
 * little-endian 16-bit words.
 */
#pragma once
// Stand-in for the link's request path until it lands in the link itself.

#include <cstddef>
#include <cstdint>

#include "FrameCodec.h"

struct LinkReply {
    int status = -1;
    ReplyFields header;
    const std::uint8_t* data = nullptr;
    bool Ok() const { return status == 1; }
    // A successful exchange whose reply carries command 0 is the sensor's error reply.
    bool IsErrorReply() const { return status == 1 && header.command == 0; }
    std::uint16_t Word(std::size_t i) const {
        // A word reads 0 unless both of its bytes lie within the reply length. Example: with
        // length 5, word 2 (bytes 4 and 5) reads 0.
        if (!data || 2 * i + 1 >= header.length) return 0;
        return static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
};

LinkReply Request(std::uint8_t command, std::uint16_t parameter,
                  const std::uint16_t* words = nullptr, std::size_t wordCount = 0);
LinkReply ReceiveFrame(const std::int16_t* running);
