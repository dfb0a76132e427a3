// The link's transactions, written once over whichever transport is in use (LinkBackend.h):
// send a request, wait for the reply's header and data part, check them, report failures.

#include "Link.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Clock.h"
#include "FrameAssembler.h"
#include "LinkInternal.h"
#include "RunState.h"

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

void ReportTimeout() {
    SetLinkMessage(kMsgTimeout);
    ReportLinkError();
}

// A reply wait that failed. When the transport went away while it waited and that loss has been
// reported already (a server that closed the connection), the loss is the whole story: one
// disconnect, one message. Otherwise the wait timed out.
void ReportFailedWait(unsigned reportsBefore) {
    LinkBackend& backend = Backend();
    if (g_reportsMade != reportsBefore && !backend.Usable() && backend.LossReported()) return;
    ReportTimeout();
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
    SetLinkMessage(check == FrameCheck::kBadHeader ? kMsgBadHeader : kMsgBadData);
    ReportLinkError();
}

int Transact(int n) {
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
    int result = WaitReplyHeader();
    if (result == 1 && g_link.frames.reply.length > 0) result = ReceiveReplyData();
    EndLinkBusy();
    if (result == 1) MarkFrameHandled(static_cast<int>(kHeaderSize) + g_link.frames.reply.length);
    return result;
}

int SendKeepingInput(int n) {
    n = std::clamp(n, 0, static_cast<int>(kFrameBufferSize));
    if (Backend().Write(g_link.frames.outFrame, n)) return 1;
    ReportTimeout();
    return -1;
}

int WaitReplyHeader() {
    g_link.waitStart = Timer();
    const unsigned reportsBefore = g_reportsMade;
    const bool timedOut =
        WaitForReceivedBytes(static_cast<int>(kHeaderSize), nullptr,
                             g_link.waitStart + g_linkSettings.replyHeaderWait) != 1;
    if (timedOut || g_link.portErrorStatus > 0) {
        ReportFailedWait(reportsBefore);
        return -1;
    }
    const FrameScan scan = ScanReceived();
    if (!scan.HeaderPassed()) {
        // The reply fields keep the last accepted header.
        ReportFrameCheck(FrameCheck::kBadHeader);
        return -1;
    }
    g_link.frames.reply = scan.header;
    const ReplyFields& reply = g_link.frames.reply;
    if (reply.command == 0 && reply.parameter == 1) {
        SetLinkMessage(kMsgErrorReply1);
        ReportLinkError();
    } else if (reply.command == 0 && reply.parameter == 2) {
        SetLinkMessage(kMsgErrorReply2);
        ReportLinkError();
    }
    return 1;
}

int ReceiveReplyData() {
    g_link.waitStart = Timer();
    const int needed = g_link.frames.reply.length + static_cast<int>(kHeaderSize);
    const unsigned reportsBefore = g_reportsMade;
    const bool timedOut =
        WaitForReceivedBytes(needed, nullptr, g_link.waitStart + g_linkSettings.replyDataWait) != 1;
    if (timedOut || g_link.portErrorStatus > 0) {
        ReportFailedWait(reportsBefore);
        return -1;
    }
    const FrameCheck check = CheckReplyData(g_link.frames);
    ReportFrameCheck(check);
    return check == FrameCheck::kGood ? 1 : -1;
}

void SetLinkMessage(const char* text) {
    if (!text) text = "";
    const std::size_t length = strnlen(text, sizeof g_link.messageText - 1);
    std::memmove(g_link.messageText, text, length);
    g_link.messageText[length] = '\0';
}

void ReportLinkError() {
    ++g_reportsMade;
    g_run.goRunning = 0;
    g_link.linkOk = 0;
    if (g_reportSink) g_reportSink(g_link.messageText);
}

void SetLinkReportSink(LinkReportSink sink) {
    g_reportSink = sink;
}

void SetLinkBusySink(LinkBusySink sink) {
    EndLinkBusy();
    g_busySink = sink;
}
