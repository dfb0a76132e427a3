/*
 * Sends one framed request, or waits for a frame the device sends by itself, over the global link.
 * The result is a LinkReply whose data points into the link's receive area. Request and
 * ReceiveFrame share g_consumed: each records how many bytes at the front belong to its frame.
 * Over TCP, the next ReceiveFrame moves any bytes beyond that to the front, so frames that arrived
 * together are handed out one per call. A reply's data stays valid only until the next call reuses
 * the receive area.
 */
#include "RequestCompat.h"

#include <cstring>
#include <limits>

#include "Clock.h"
#include "Link.h"

namespace {

int g_consumed = 0;  // TCP: bytes at the front of the receive area that belong to the last frame

LinkReply Reply(int status) {
    LinkReply r;
    r.status = status;
    r.header = g_link.frames.reply;
    r.data = g_link.frames.rxArea + kHeaderSize;
    return r;
}

}  // namespace

LinkReply Request(std::uint8_t command, std::uint16_t parameter, const std::uint16_t* words,
                  std::size_t wordCount) {
    // Words are copied into the transmit area before the frame is built. Each word counts as two
    // data bytes in the length passed to BuildFrame and Transact.
    for (std::size_t i = 0; i < wordCount; ++i)
        g_link.frames.txWords[i] = static_cast<std::int16_t>(words[i]);
    g_link.commandInProgress = command;
    BuildFrame(g_link.frames, command, static_cast<std::uint16_t>(wordCount), parameter,
               static_cast<std::uint16_t>(2 * wordCount));
    const int result = Transact(static_cast<int>(kHeaderSize + 2 * wordCount));
    // After a failed exchange only the header is counted as consumed. Example: a successful reply
    // with length 8 sets g_consumed to kHeaderSize + 8.
    g_consumed = static_cast<int>(kHeaderSize) + (result == 1 ? g_link.frames.reply.length : 0);
    return Reply(result);
}

LinkReply ReceiveFrame(const std::int16_t* running) {
    const bool tcp = g_linkSettings.protocol == kProtocolTcp;
    const double never = std::numeric_limits<double>::infinity();
    if (tcp) {
        // Example: with 30 bytes received and 20 consumed, the last 10 bytes move to offset 0 and
        // receivedCount becomes 10. The wait below then counts them toward the header.
        const int keep = g_link.receivedCount - g_consumed;
        if (keep > 0)
            std::memmove(g_link.frames.rxArea, g_link.frames.rxArea + g_consumed,
                         static_cast<std::size_t>(keep));
        g_link.receivedCount = keep > 0 ? keep : 0;
        g_consumed = 0;
    } else {
        // On a serial link there is no buffer compaction; only the port error status is reset
        // before the wait.
        g_link.portErrorStatus = 0;
    }
    g_link.waitStart = Timer();
    // The wait has no time limit; it ends on enough bytes for a header, on running dropping to 0,
    // or on a failure.
    const int got = WaitForReceivedBytes(static_cast<int>(kHeaderSize), running, never);
    // The stop flag is checked again after bytes came in, so a frame that arrives together with a
    // stop is not returned.
    if (got == 0 || (running && *running == 0)) return Reply(0);
    if (got < 0) {
        SetLinkMessage(
            "TIMEOUT! \nCOMMUNICATION ERROR! \nCHECK POWER SUPPLY AND COM SETTINGS. \nTRY TO "
            "CONNECT AGAIN!");
        ReportLinkError();
        return Reply(-1);
    }
    if (!tcp) ReadComBytes(0, static_cast<int>(kHeaderSize));
    if (CheckReplyHeader(g_link.frames) != 1) {
        // After a bad header every received byte counts as consumed, so the next TCP call starts
        // from an empty area.
        g_consumed = g_link.receivedCount;
        return Reply(-1);
    }
    int result = 1;
    if (g_link.frames.reply.length > 0) result = ReceiveReplyData();
    // The reply's full length counts as consumed even when reading its data failed.
    g_consumed = static_cast<int>(kHeaderSize) + g_link.frames.reply.length;
    return Reply(result);
}
