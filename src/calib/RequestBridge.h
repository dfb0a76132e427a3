/*
 * Builds a request frame in the shared link buffers, runs one transaction and wraps the status and
 * reply header in a LinkReply, whose Word reads little-endian words from the received data. g_run
 * exposes the application's GO flag by reference.
 */
#pragma once
// Interim: the request path and the shared running flag under the names the calibration code
// is written against, built on the link's transaction. Replaced by the link's own request path.

#include <cstdint>
#include <cstring>

#include "AppState.h"
#include "DataFrame.h"
#include "Link.h"

struct LinkReply {
    int status = -1;
    ReplyFields header;
    const std::uint8_t* data = nullptr;
    bool Ok() const { return status == 1; }
    bool IsErrorReply() const { return status == 1 && header.command == 0; }
    std::uint16_t Word(std::size_t i) const {
        // Words past the reply's byte length read as 0: with length 6, Word(2) reads bytes 4 and
        // 5, and Word(3) gives 0.
        if (!data || 2 * i + 1 >= header.length) return 0;
        return static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
};

inline LinkReply Request(std::uint8_t command, std::uint16_t parameter,
                         const std::uint16_t* words = nullptr, std::size_t wordCount = 0) {
    g_link.commandInProgress = command;
    for (std::size_t i = 0; i < wordCount; ++i)
        g_link.frames.txWords[i] = static_cast<std::int16_t>(words[i]);
    const auto length = static_cast<std::uint16_t>(2 * wordCount);
    BuildFrame(g_link.frames, command, static_cast<std::uint16_t>(wordCount), parameter, length);
    LinkReply reply;
    reply.status = Transact(static_cast<int>(kHeaderSize) + length);
    reply.header = g_link.frames.reply;
    // data points into g_link.frames.rxArea rather than into a copy of it.
    reply.data = g_link.frames.rxArea + kHeaderSize;
    return reply;
}

inline int ReadDataFrame(DataFrame& frame) {
    const LinkReply reply = Request(8, 0);
    if (!reply.Ok() || reply.IsErrorReply()) return -1;
    // Data words that the reply did not carry are set to 0.
    for (std::size_t i = 0; i < kDataFrameWords; ++i)
        frame.words[i] = reply.Word(i);
    return 1;
}

struct RunStateBridge {
    std::int16_t& goRunning;
};
inline RunStateBridge g_run{g_app.goRunning};
