// The link's transactions, written once over whichever transport is in use (LinkBackend.h):
// send a request, wait for the reply's header and data part, check them, report failures.

#include "Link.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Clock.h"
#include "FrameAssembler.h"
#include "LinkInternal.h"

LinkSettings g_linkSettings;
LinkState g_link;

namespace {

LinkReportSink g_reportSink = nullptr;
// Reports made so far; a wait compares it to tell whether a report came while it waited.
unsigned g_reportsMade = 0;
// Bytes at the front of the receive area taken by the reply or frame last handed out; what
// lies behind them arrived after it and is kept for the next unasked frame.
int g_handledBytes = 0;

LinkBusySink g_busySink = nullptr;
bool g_busyShown = false;

LinkBackend* g_backendOverride = nullptr;

LinkBackend& Backend() {
    return g_backendOverride ? *g_backendOverride : TransportOf(g_linkSettings.protocol);
}

// What a reply wait that ended without its bytes met. When the transport went away while it
// waited and that loss has been reported already (a server that closed the connection), the
// loss is the whole story: one disconnect, one message. A transport that cannot carry bytes
// (a port error, a device gone, no connection) is a port error; otherwise the wait timed out.
LinkOutcome FailedWaitOutcome(unsigned reportsBefore) {
    LinkBackend& backend = Backend();
    if (!backend.Usable()) {
        if (g_reportsMade != reportsBefore && backend.LossReported()) return LinkOutcome::kClosed;
        return LinkOutcome::kPortError;
    }
    return g_link.portErrorStatus > 0 ? LinkOutcome::kPortError : LinkOutcome::kTimeout;
}

// Waits for the receive area to hold count bytes within `wait` seconds from now; reports a
// failure (a close already reported is not reported again).
LinkOutcome AwaitReplyBytes(int count, double wait) {
    g_link.waitStart = Timer();
    const unsigned reportsBefore = g_reportsMade;
    const int waited = WaitForReceivedBytes(count, nullptr, g_link.waitStart + wait);
    if (waited == 1 && g_link.portErrorStatus <= 0) return LinkOutcome::kOk;
    const LinkOutcome outcome = FailedWaitOutcome(reportsBefore);
    if (outcome != LinkOutcome::kClosed) ReportLinkOutcome(outcome, LinkWait::kReply);
    return outcome;
}

// What the front of the receive area holds, by the frame format's length rules.
FrameScan ScanReceived() {
    return ScanFrame(g_link.frames.rxArea,
                     static_cast<std::size_t>(std::clamp<std::int32_t>(
                         g_link.receivedCount, 0, static_cast<int>(kFrameBufferSize))));
}

}  // namespace

LinkBackend& TransportOf(std::int16_t protocol) {
    return protocol == kProtocolTcp ? TcpTransport() : SerialTransport();
}

void ShowLinkBusy() {
    if (g_busyShown || !g_busySink) return;
    g_busyShown = true;
    g_busySink(true);
}

void EndLinkBusy() {
    if (!g_busyShown) return;
    g_busyShown = false;
    if (g_busySink) g_busySink(false);
}

// Both transports count the same way: the received count is the number of bytes in the area;
// what does not fit waits in the transport.
void PullReceivedBytes() {
    const int count =
        std::clamp<std::int32_t>(g_link.receivedCount, 0, static_cast<int>(kFrameBufferSize));
    const int room = static_cast<int>(kFrameBufferSize) - count;
    if (room <= 0) return;
    const int got = Backend().Read(g_link.frames.rxArea + count, room);
    if (got > 0) g_link.receivedCount = count + got;
}

void SetLinkBackend(LinkBackend* backend) {
    g_backendOverride = backend;
}

bool LinkUsable() {
    return Backend().Usable();
}

bool LinkLossReported() {
    return Backend().LossReported();
}

bool LinkGoesOnAfterBadFrame() {
    return Backend().GoesOnAfterBadFrame();
}

int WaitForReceivedBytes(int count, const std::int16_t* running, double deadline) {
    LinkBackend& backend = Backend();
    // Bytes are taken in after the program's events have run, never before the first wait: a
    // transaction always lets the window and the operator's buttons have their turn, however
    // fast its reply came.
    for (;;) {
        const double now = Timer();
        g_link.elapsed = now - g_link.waitStart;
        if (g_link.receivedCount >= count) return 1;
        if (running && *running == 0) return 0;
        // Nothing more can arrive once the transport is gone.
        if (!backend.Usable()) return -1;
        if (!(now < deadline)) return -1;
        // A bounded wait also wakes when it is time to show that the operator waits.
        double wake = deadline;
        if (std::isfinite(deadline) && !g_busyShown && g_busySink) {
            const double busyAt = g_link.waitStart + kBusyAfter;
            if (now >= busyAt)
                ShowLinkBusy();
            else
                wake = std::min(wake, busyAt);
        }
        backend.WaitForBytes(count - g_link.receivedCount, wake);
        PullReceivedBytes();
    }
}

void MarkFrameHandled(int bytes) {
    g_handledBytes = bytes;
}

void DropHandledFrame() {
    const int handled = std::clamp(g_handledBytes, 0, g_link.receivedCount);
    g_handledBytes = 0;
    if (handled == 0) return;
    const int rest = g_link.receivedCount - handled;
    std::memmove(g_link.frames.rxArea, g_link.frames.rxArea + handled, static_cast<size_t>(rest));
    std::memset(g_link.frames.rxArea + rest, 0, static_cast<size_t>(handled));
    g_link.receivedCount = rest;
    // The transport may hold more than fitted before; there is room for it now.
    PullReceivedBytes();
}

void ReportFrameCheck(FrameCheck check) {
    if (check == FrameCheck::kGood) return;
    ReportLinkOutcome(
        check == FrameCheck::kBadHeader ? LinkOutcome::kBadHeader : LinkOutcome::kBadData,
        LinkWait::kReply);
}

const char* LinkOutcomeText(LinkOutcome outcome, LinkWait wait, std::uint16_t errorCode) {
    switch (outcome) {
        case LinkOutcome::kOk:
            return nullptr;
        case LinkOutcome::kTimeout:
            return kMsgTimeout;
        case LinkOutcome::kClosed:
            return kMsgServerClosed;
        case LinkOutcome::kBadHeader:
            return kMsgBadHeader;
        case LinkOutcome::kBadData:
            return kMsgBadData;
        case LinkOutcome::kErrorReply:
            return errorCode == 1 ? kMsgErrorReply1 : errorCode == 2 ? kMsgErrorReply2 : nullptr;
        case LinkOutcome::kPortError:
            return wait == LinkWait::kReply ? kMsgTimeout : kMsgPortError;
    }
    return nullptr;
}

void ReportLinkOutcome(LinkOutcome outcome, LinkWait wait, std::uint16_t errorCode) {
    const char* text = LinkOutcomeText(outcome, wait, errorCode);
    if (!text) return;
    SetLinkMessage(text);
    ReportLinkError();
}

LinkOutcome Transact(int n) {
    std::memset(g_link.frames.rxArea, 0, sizeof g_link.frames.rxArea);
    g_link.receivedCount = 0;
    g_handledBytes = 0;
    g_link.portErrorStatus = 0;
    n = std::clamp(n, 0, static_cast<int>(kFrameBufferSize));
    LinkBackend& backend = Backend();
    // Bytes left from earlier exchanges belong to no transaction. Write results are not
    // examined: a transport that is gone shows in the wait.
    backend.Flush();
    backend.Write(g_link.frames.outFrame, n);
    LinkOutcome outcome = WaitReplyHeader();
    const bool completed = outcome == LinkOutcome::kOk || outcome == LinkOutcome::kErrorReply;
    if (completed && g_link.frames.reply.length > 0) {
        const LinkOutcome data = ReceiveReplyData();
        if (data != LinkOutcome::kOk) outcome = data;
    }
    EndLinkBusy();
    if (outcome == LinkOutcome::kOk || outcome == LinkOutcome::kErrorReply)
        MarkFrameHandled(static_cast<int>(kHeaderSize) + g_link.frames.reply.length);
    return outcome;
}

LinkOutcome SendKeepingInput(int n) {
    n = std::clamp(n, 0, static_cast<int>(kFrameBufferSize));
    if (Backend().Write(g_link.frames.outFrame, n)) return LinkOutcome::kOk;
    ReportLinkOutcome(LinkOutcome::kPortError, LinkWait::kReply);
    return LinkOutcome::kPortError;
}

LinkOutcome WaitReplyHeader() {
    const LinkOutcome waited =
        AwaitReplyBytes(static_cast<int>(kHeaderSize), g_linkSettings.replyHeaderWait);
    if (waited != LinkOutcome::kOk) return waited;
    const FrameScan scan = ScanReceived();
    if (!scan.HeaderPassed()) {
        // The reply fields keep the last accepted header.
        ReportLinkOutcome(LinkOutcome::kBadHeader, LinkWait::kReply);
        return LinkOutcome::kBadHeader;
    }
    g_link.frames.reply = scan.header;
    const ReplyFields& reply = g_link.frames.reply;
    // Error replies 1 and 2 complete the exchange (they carry no data); a reply with command 0
    // and any other parameter is a plain reply.
    if (reply.command == 0 && (reply.parameter == 1 || reply.parameter == 2)) {
        ReportLinkOutcome(LinkOutcome::kErrorReply, LinkWait::kReply, reply.parameter);
        return LinkOutcome::kErrorReply;
    }
    return LinkOutcome::kOk;
}

LinkOutcome ReceiveReplyData() {
    const int needed = g_link.frames.reply.length + static_cast<int>(kHeaderSize);
    const LinkOutcome waited = AwaitReplyBytes(needed, g_linkSettings.replyDataWait);
    if (waited != LinkOutcome::kOk) return waited;
    const FrameCheck check = CheckReplyData(g_link.frames);
    ReportFrameCheck(check);
    return check == FrameCheck::kGood ? LinkOutcome::kOk : LinkOutcome::kBadData;
}

void SetLinkMessage(const char* text) {
    if (!text) text = "";
    const std::size_t length = strnlen(text, sizeof g_link.messageText - 1);
    std::memmove(g_link.messageText, text, length);
    g_link.messageText[length] = '\0';
}

void ReportLinkError() {
    ++g_reportsMade;
    g_link.linkOk = 0;
    if (g_reportSink) g_reportSink(g_link.messageText);
}

unsigned LinkReportsMade() {
    return g_reportsMade;
}

void SetLinkReportSink(LinkReportSink sink) {
    g_reportSink = sink;
}

void SetLinkBusySink(LinkBusySink sink) {
    EndLinkBusy();
    g_busySink = sink;
}
