#include "Request.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Clock.h"
#include "Link.h"

namespace {

// A reply that completed (kOk, kErrorReply) has status 1; a failure -1.
LinkReply ReplyOf(LinkOutcome outcome) {
    LinkReply reply;
    reply.outcome = outcome;
    reply.status = outcome == LinkOutcome::kOk || outcome == LinkOutcome::kErrorReply ? 1 : -1;
    reply.header = g_link.frames.reply;
    reply.data = g_link.frames.rxArea + kHeaderSize;
    if (reply.status != 1) reply.header.length = 0;
    return reply;
}

LinkReply StoppedBeforeAFrame() {
    LinkReply reply = ReplyOf(LinkOutcome::kOk);
    reply.status = 0;
    reply.header.length = 0;
    return reply;
}

bool IsErrorReplyHeader(const ReplyFields& header) {
    return header.command == 0 && (header.parameter == 1 || header.parameter == 2);
}

}  // namespace

std::uint16_t LinkReply::Word(std::size_t i) const {
    if (!data || 2 * i + 1 >= header.length) return 0;
    return static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
}

LinkReply Request(std::uint8_t command, std::uint16_t parameter, const std::uint16_t* words,
                  std::size_t wordCount) {
    wordCount = std::min(wordCount, kMaxDataBytes / 2);
    for (std::size_t i = 0; i < wordCount; ++i)
        g_link.frames.txWords[i] = static_cast<std::int16_t>(words[i]);
    const auto length = static_cast<std::uint16_t>(2 * wordCount);
    g_link.commandInProgress = command;
    BuildFrame(g_link.frames, command, static_cast<std::uint16_t>(wordCount), parameter, length);
    return ReplyOf(Transact(static_cast<int>(kHeaderSize) + length));
}

int SendRequest(std::uint8_t command, std::uint16_t parameter) {
    g_link.commandInProgress = command;
    BuildFrame(g_link.frames, command, 0, parameter, 0);
    return SendKeepingInput(static_cast<int>(kHeaderSize)) == LinkOutcome::kOk ? 1 : -1;
}

LinkReply ReceiveFrame(const std::int16_t* running) {
    DropHandledFrame();
    g_link.portErrorStatus = 0;
    g_link.waitStart = Timer();
    const int waited = WaitForReceivedBytes(static_cast<int>(kHeaderSize), running,
                                            std::numeric_limits<double>::infinity());
    if (waited == 0) return StoppedBeforeAFrame();
    if (waited < 0) {
        // A server-side close has been reported by the TCP callback already.
        if (LinkLossReported()) return ReplyOf(LinkOutcome::kClosed);
        ReportLinkOutcome(LinkOutcome::kPortError, LinkWait::kUnasked);
        return ReplyOf(LinkOutcome::kPortError);
    }
    const FrameCheck check = CheckReplyHeader(g_link.frames);
    if (check != FrameCheck::kGood) {
        ReportFrameCheck(check);
        g_link.receivedCount = 0;
        std::memset(g_link.frames.rxArea, 0, sizeof g_link.frames.rxArea);
        return ReplyOf(LinkOutcome::kBadHeader);
    }
    LinkOutcome outcome = g_link.frames.reply.length > 0 ? ReceiveReplyData() : LinkOutcome::kOk;
    if (outcome == LinkOutcome::kOk && IsErrorReplyHeader(g_link.frames.reply))
        outcome = LinkOutcome::kErrorReply;
    MarkFrameHandled(static_cast<int>(kHeaderSize) + g_link.frames.reply.length);
    return ReplyOf(outcome);
}

int ReadFirmwareText(std::string& text) {
    const LinkReply reply = Request(kCmdFirmwareVersion, 0);
    if (!reply.Ok()) return -1;
    // The receive area is cleared before every request, so the text ends at the first zero; a
    // reply filling the whole area ends at the area's end.
    const char* data = reinterpret_cast<const char*>(reply.data);
    text.assign(data, strnlen(data, kMaxDataBytes));
    return 1;
}

int RequestBaudrateChange(int index) {
    const LinkReply reply = Request(kCmdChangeBaudrate, static_cast<std::uint16_t>(index));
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
    return FrameRead::kNoReply;
}

FrameRead ReadDataFrame(DataFrame& frame, LinkOutcome* outcome) {
    const LinkReply reply = Request(kCmdDataFrame, 0);
    if (outcome) *outcome = reply.outcome;
    const FrameRead read = FrameReadOf(reply.outcome);
    if (read != FrameRead::kFrame) return read;
    CopyReplyToRxWords(g_link.frames);
    CopyDataFrame(g_link.frames, frame);
    return FrameRead::kFrame;
}

int WriteParameterPart(const std::uint16_t* words, std::size_t count, std::uint16_t part,
                       unsigned& plausibility) {
    plausibility = 0;
    const LinkReply reply = Request(kCmdWriteParameters, part, words, count);
    if (!reply.Ok()) return -1;
    // An error reply carries its error code in the parameter field, not a count.
    if (!reply.IsErrorReply()) plausibility = reply.header.parameter;
    return 1;
}

int ReadParameterPart(std::uint16_t* words, std::size_t count, std::uint16_t part) {
    const LinkReply reply = Request(kCmdReadParameters, part);
    if (!reply.Ok() || reply.IsErrorReply()) return -1;
    if (reply.header.length < 2 * count) {
        ReportLinkOutcome(LinkOutcome::kBadData, LinkWait::kReply);
        return -1;
    }
    for (std::size_t i = 0; i < count; ++i)
        words[i] = reply.Word(i);
    return 1;
}
