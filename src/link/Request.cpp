/*
 * Builds request frames in the link's shared frame buffers, sends them through Transact or
 * SendKeepingInput, and turns each outcome into a LinkReply whose data points into the link's
 * receive area. Request is the common path the command helpers below go through. ReceiveFrame
 * sends nothing and takes the next frame already on its way. Because every reply's data and header
 * come from the link's state, a reply is only meaningful until the next exchange on that link.
 */
#include "Request.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Clock.h"
#include "Link.h"
#include "LinkInternal.h"

namespace {

// A reply that completed (kOk, kErrorReply) has status 1; a failure -1.
LinkReply ReplyOf(const Link& link, LinkOutcome outcome) {
    LinkReply reply;
    reply.outcome = outcome;
    // Failures keep their outcome but get length 0, so Word returns 0 and no caller reads a stale
    // data part.
    reply.status = outcome == LinkOutcome::kOk || outcome == LinkOutcome::kErrorReply ? 1 : -1;
    reply.header = link.state.frames.reply;
    reply.data = link.state.frames.rxArea + kHeaderSize;
    if (reply.status != 1) reply.header.length = 0;
    return reply;
}

// Reports status 0 with outcome kOk and no data, as when the running flag stopped the wait before
// a header arrived.
LinkReply StoppedBeforeAFrame(const Link& link) {
    LinkReply reply = ReplyOf(link, LinkOutcome::kOk);
    reply.status = 0;
    reply.header.length = 0;
    return reply;
}

// Same test as LinkReply::IsErrorReply but without the status check, because it runs before any
// LinkReply exists.
bool IsErrorReplyHeader(const ReplyFields& header) {
    return header.command == 0 && (header.parameter == 1 || header.parameter == 2);
}

}  // namespace

std::uint16_t LinkReply::Word(std::size_t i) const {
    // Word i needs both bytes 2i and 2i+1 inside the data part: with length 5, Word(2) needs byte
    // 5, so it returns 0.
    if (!data || 2 * i + 1 >= header.length) return 0;
    return static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
}

LinkReply Request(Link& link, std::uint8_t command, std::uint16_t parameter,
                  const std::uint16_t* words, std::size_t wordCount) {
    // Words beyond the transmit area's capacity are dropped; 3 words give length 6 and a
    // transaction of kHeaderSize + 6 bytes.
    wordCount = std::min(wordCount, kMaxDataBytes / 2);
    for (std::size_t i = 0; i < wordCount; ++i)
        link.state.frames.txWords[i] = static_cast<std::int16_t>(words[i]);
    const auto length = static_cast<std::uint16_t>(2 * wordCount);
    link.state.commandInProgress = command;
    BuildFrame(link.state.frames, command, static_cast<std::uint16_t>(wordCount), parameter,
               length);
    return ReplyOf(link, Transact(link, static_cast<int>(kHeaderSize) + length));
}

int SendRequest(Link& link, std::uint8_t command, std::uint16_t parameter) {
    link.state.commandInProgress = command;
    BuildFrame(link.state.frames, command, 0, parameter, 0);
    // Only the send is checked here; the reply is collected later through ReceiveFrame.
    return SendKeepingInput(link, static_cast<int>(kHeaderSize)) == LinkOutcome::kOk ? 1 : -1;
}

LinkReply ReceiveFrame(Link& link, const std::int16_t* running) {
    // The previous frame is dropped, the port error cleared and the wait's start time reset before
    // waiting for a new header.
    DropHandledFrame(link);
    link.state.portErrorStatus = 0;
    BackendOf(link).ClearPortError();
    link.state.waitStart = Timer();
    // The deadline is infinite, so only *running reaching 0 or a transport failure ends the wait
    // early.
    const int waited = WaitForReceivedBytes(link, static_cast<int>(kHeaderSize), running,
                                            std::numeric_limits<double>::infinity());
    if (waited == 0) return StoppedBeforeAFrame(link);
    if (waited < 0) {
        // A server-side close has been reported by the TCP callback already.
        if (LinkLossReported(link)) return ReplyOf(link, LinkOutcome::kClosed);
        ReportLinkOutcome(link, LinkOutcome::kPortError, LinkWait::kUnasked);
        return ReplyOf(link, LinkOutcome::kPortError);
    }
    const FrameCheck check = CheckReplyHeader(link.state.frames);
    if (check != FrameCheck::kGood) {
        ReportFrameCheck(link, check);
        // A bad header cannot be re-synchronised, so the buffered bytes are discarded and the
        // receive area is zeroed.
        link.state.receivedCount = 0;
        std::memset(link.state.frames.rxArea, 0, sizeof link.state.frames.rxArea);
        return ReplyOf(link, LinkOutcome::kBadHeader);
    }
    LinkOutcome outcome =
        link.state.frames.reply.length > 0 ? ReceiveReplyData(link) : LinkOutcome::kOk;
    // An error reply is only recognised after its data part, if any, has passed the checks.
    if (outcome == LinkOutcome::kOk && IsErrorReplyHeader(link.state.frames.reply))
        outcome = LinkOutcome::kErrorReply;
    // Marks exactly this frame's bytes as handled, so the next call's DropHandledFrame removes
    // this frame and leaves any frame that followed it.
    MarkFrameHandled(link, static_cast<int>(kHeaderSize) + link.state.frames.reply.length);
    return ReplyOf(link, outcome);
}

int ReadFirmwareText(Link& link, std::string& text) {
    const LinkReply reply = Request(link, kCmdFirmwareVersion, 0);
    if (!reply.Ok()) return -1;
    // The receive area is cleared before every request, so the text ends at the first zero; a
    // reply filling the whole area ends at the area's end.
    const char* data = reinterpret_cast<const char*>(reply.data);
    text.assign(data, strnlen(data, kMaxDataBytes));
    return 1;
}

int RequestBaudrateChange(Link& link, int index) {
    const LinkReply reply = Request(link, kCmdChangeBaudrate, static_cast<std::uint16_t>(index));
    // An error reply counts as a refusal, so the sensor keeps its current rate.
    return reply.Ok() && !reply.IsErrorReply() ? 1 : -1;
}

FrameRead FrameReadOf(LinkOutcome outcome) {
    switch (outcome) {
        case LinkOutcome::kOk:
            return FrameRead::kFrame;
        case LinkOutcome::kErrorReply:
            return FrameRead::kErrorReply;
        case LinkOutcome::kBadHeader:
        case LinkOutcome::kBadData:
            return FrameRead::kFailed;
        case LinkOutcome::kTimeout:
        case LinkOutcome::kClosed:
        case LinkOutcome::kPortError:
            return FrameRead::kNoReply;
    }
    // Reached only for values outside the listed enumerators.
    return FrameRead::kNoReply;
}

FrameRead ReadDataFrame(Link& link, DataFrame& frame, LinkOutcome* outcome) {
    const LinkReply reply = Request(link, kCmdDataFrame, 0);
    if (outcome) *outcome = reply.outcome;
    const FrameRead read = FrameReadOf(reply.outcome);
    if (read != FrameRead::kFrame) return read;
    // The reply bytes are copied into rxWords before CopyDataFrame reads them.
    CopyReplyToRxWords(link.state.frames);
    CopyDataFrame(link.state.frames, frame);
    return FrameRead::kFrame;
}

int WriteParameterPart(Link& link, const std::uint16_t* words, std::size_t count,
                       std::uint16_t part, unsigned& plausibility) {
    // Cleared first, so every failure or error reply leaves plausibility at 0.
    plausibility = 0;
    const LinkReply reply = Request(link, kCmdWriteParameters, part, words, count);
    if (!reply.Ok()) return -1;
    // An error reply carries its error code in the parameter field, not a count.
    if (!reply.IsErrorReply()) plausibility = reply.header.parameter;
    return 1;
}

int ReadParameterPart(Link& link, std::uint16_t* words, std::size_t count, std::uint16_t part) {
    const LinkReply reply = Request(link, kCmdReadParameters, part);
    if (!reply.Ok() || reply.IsErrorReply()) return -1;
    // For example, count 10 needs at least 20 data bytes; an 18-byte reply is reported and nothing
    // is written to words.
    if (reply.header.length < 2 * count) {
        ReportLinkOutcome(link, LinkOutcome::kBadData, LinkWait::kReply);
        return -1;
    }
    for (std::size_t i = 0; i < count; ++i)
        words[i] = reply.Word(i);
    return 1;
}
