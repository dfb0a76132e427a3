#include "Request.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Clock.h"
#include "Link.h"

namespace {

LinkReply ReplyOf(int status) {
    LinkReply reply;
    reply.status = status;
    reply.header = g_link.frames.reply;
    reply.data = g_link.frames.rxArea + kHeaderSize;
    if (status != 1) reply.header.length = 0;
    return reply;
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
    return SendKeepingInput(static_cast<int>(kHeaderSize));
}

LinkReply ReceiveFrame(const std::int16_t* running) {
    DropHandledFrame();
    g_link.portErrorStatus = 0;
    g_link.waitStart = Timer();
    const int waited = WaitForReceivedBytes(static_cast<int>(kHeaderSize), running,
                                            std::numeric_limits<double>::infinity());
    if (waited == 0) return ReplyOf(0);
    if (waited < 0) {
        // A server-side close has been reported by the TCP callback already.
        if (!LinkLossReported()) {
            SetLinkMessage(kMsgPortError);
            ReportLinkError();
        }
        return ReplyOf(-1);
    }
    const FrameCheck check = CheckReplyHeader(g_link.frames);
    if (check != FrameCheck::kGood) {
        ReportFrameCheck(check);
        g_link.receivedCount = 0;
        std::memset(g_link.frames.rxArea, 0, sizeof g_link.frames.rxArea);
        return ReplyOf(-1);
    }
    const int status = g_link.frames.reply.length > 0 ? ReceiveReplyData() : 1;
    MarkFrameHandled(static_cast<int>(kHeaderSize) + g_link.frames.reply.length);
    return ReplyOf(status);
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

namespace {

// After a failed exchange: true when no whole reply came. Every time-out, lost connection and
// port error met while waiting is reported with one of these texts; a damaged reply with the
// bad header or bad data text.
bool NoReplyCame() {
    for (const char* text : {kMsgTimeout, kMsgServerClosed, kMsgPortError}) {
        if (std::strcmp(g_link.messageText, text) == 0) return true;
    }
    return false;
}

}  // namespace

FrameRead ReadDataFrame(DataFrame& frame) {
    const LinkReply reply = Request(kCmdDataFrame, 0);
    if (!reply.Ok()) return NoReplyCame() ? FrameRead::kNoReply : FrameRead::kFailed;
    if (reply.IsErrorReply()) return FrameRead::kErrorReply;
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
        SetLinkMessage(kMsgBadData);
        ReportLinkError();
        return -1;
    }
    for (std::size_t i = 0; i < count; ++i)
        words[i] = reply.Word(i);
    return 1;
}
