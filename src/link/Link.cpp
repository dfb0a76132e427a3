// The link's transactions, written once over whichever transport is in use (LinkBackend.h):
// send a request, wait for the reply's header and data part, check them, report failures.

#include "Link.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Clock.h"
#include "FrameCodec.h"
#include "LinkInternal.h"

Link::Link() : core_(std::make_unique<LinkCore>(*this)) {}

Link::~Link() {
    // A transport that closes as it goes tells nobody: the link that listened is going too.
    if (core_->serial) core_->serial->SetListener(nullptr);
    if (core_->tcp) core_->tcp->SetListener(nullptr);
    if (core_->override) core_->override->SetListener(nullptr);
}

namespace {

// What a transport of the link tells it (tcp: the TCP transport, whose events belong to the
// connection the link holds).
void BytesArrived(Link& link, bool tcp) {
    // Bytes of a connection the link has let go belong to nobody.
    if (tcp && link.state.tcpHandle == 0) return;
    PullReceivedBytes(link);
    if (link.core().bytesHook) link.core().bytesHook();
}

void ClosedByPeer(Link& link, bool tcp) {
    if (tcp) {
        if (link.state.tcpHandle == 0) return;
        ReportLinkOutcome(link, LinkOutcome::kClosed, LinkWait::kReply);
        link.state.tcpHandle = 0;
        link.state.tcpConnected = 0;
    } else {
        ReportLinkOutcome(link, LinkOutcome::kClosed, LinkWait::kReply);
    }
    if (link.core().lossHook) link.core().lossHook();
}

LinkBackendListener ListenerFor(Link& link, bool tcp) {
    LinkBackendListener listener;
    listener.bytesArrived = [&link, tcp] { BytesArrived(link, tcp); };
    listener.closedByPeer = [&link, tcp] { ClosedByPeer(link, tcp); };
    listener.waiting = [&link](bool waiting) {
        if (waiting)
            ShowLinkBusy(link);
        else
            EndLinkBusy(link);
    };
    listener.opened = [&link](int result) {
        if (link.core().openHook) link.core().openHook(result);
    };
    listener.failed = [&link] {
        if (link.core().failHook) link.core().failHook();
    };
    return listener;
}

}  // namespace

LinkCore::LinkCore(Link& link)
    : serial(MakeSerialBackend()),
      tcp(MakeTcpBackend()),
      serialEvents(ListenerFor(link, false)),
      tcpEvents(ListenerFor(link, true)),
      overrideEvents(ListenerFor(link, false)) {
    serial->SetListener(&serialEvents);
    tcp->SetListener(&tcpEvents);
}

namespace {

LinkOutcome FailedWaitOutcome(Link& link, unsigned reportsBefore) {
    LinkBackend& backend = BackendOf(link);
    if (!backend.Usable()) {
        if (link.core().reportsMade != reportsBefore && backend.LossReported())
            return LinkOutcome::kClosed;
        return LinkOutcome::kPortError;
    }
    return link.state.portErrorStatus > 0 ? LinkOutcome::kPortError : LinkOutcome::kTimeout;
}

// Waits for the receive area to hold count bytes within `wait` seconds from now; reports a
// failure (a close already reported is not reported again).
LinkOutcome AwaitReplyBytes(Link& link, int count, double wait) {
    link.state.waitStart = Timer();
    const unsigned reportsBefore = link.core().reportsMade;
    const int waited = WaitForReceivedBytes(link, count, nullptr, link.state.waitStart + wait);
    if (waited == 1 && link.state.portErrorStatus <= 0) return LinkOutcome::kOk;
    const LinkOutcome outcome = FailedWaitOutcome(link, reportsBefore);
    if (outcome != LinkOutcome::kClosed) ReportLinkOutcome(link, outcome, LinkWait::kReply);
    return outcome;
}

// What the front of the receive area holds, by the frame format's length rules.
FrameScan ScanReceived(const Link& link) {
    return ScanFrame(link.state.frames.rxArea,
                     static_cast<std::size_t>(std::clamp<std::int32_t>(
                         link.state.receivedCount, 0, static_cast<int>(kFrameBufferSize))));
}

}  // namespace

LinkBackend& BackendOf(Link& link) {
    LinkCore& core = link.core();
    if (core.override) return *core.override;
    return link.settings.protocol == kProtocolTcp ? *core.tcp : *core.serial;
}

void ShowLinkBusy(Link& link) {
    LinkCore& core = link.core();
    if (core.busyShown || !core.busySink) return;
    core.busyShown = true;
    core.busySink(true);
}

void EndLinkBusy(Link& link) {
    LinkCore& core = link.core();
    if (!core.busyShown) return;
    core.busyShown = false;
    if (core.busySink) core.busySink(false);
}

// Both transports count the same way: the received count is the number of bytes in the area;
// what does not fit waits in the transport.
void PullReceivedBytes(Link& link) {
    LinkState& state = link.state;
    const int count =
        std::clamp<std::int32_t>(state.receivedCount, 0, static_cast<int>(kFrameBufferSize));
    const int room = static_cast<int>(kFrameBufferSize) - count;
    if (room <= 0) return;
    LinkBackend& backend = BackendOf(link);
    const int got = backend.Read(state.frames.rxArea + count, room);
    if (got > 0) state.receivedCount = count + got;
    state.portErrorStatus = backend.PortError();
}

void SetLinkBackend(Link& link, LinkBackend* backend) {
    LinkCore& core = link.core();
    if (core.override) core.override->SetListener(nullptr);
    core.override = backend;
    if (backend) backend->SetListener(&core.overrideEvents);
}

bool LinkUsable(Link& link) {
    return BackendOf(link).Usable();
}

bool LinkLossReported(Link& link) {
    return BackendOf(link).LossReported();
}

bool LinkGoesOnAfterBadFrame(Link& link) {
    return BackendOf(link).GoesOnAfterBadFrame();
}

int WaitForReceivedBytes(Link& link, int count, const std::int16_t* running, double deadline) {
    LinkBackend& backend = BackendOf(link);
    LinkState& state = link.state;
    LinkCore& core = link.core();
    // Bytes are taken in after the program's events have run, never before the first wait: a
    // transaction always lets the window and the operator's buttons have their turn, however
    // fast its reply came.
    for (;;) {
        const double now = Timer();
        state.elapsed = now - state.waitStart;
        if (state.receivedCount >= count) return 1;
        if (running && *running == 0) return 0;
        // Nothing more can arrive once the transport is gone.
        if (!backend.Usable()) return -1;
        if (!(now < deadline)) return -1;
        // A bounded wait also wakes when it is time to show that the operator waits.
        double wake = deadline;
        if (std::isfinite(deadline) && !core.busyShown && core.busySink) {
            const double busyAt = state.waitStart + kBusyAfter;
            if (now >= busyAt)
                ShowLinkBusy(link);
            else
                wake = std::min(wake, busyAt);
        }
        backend.WaitForBytes(count - state.receivedCount, wake);
        PullReceivedBytes(link);
    }
}

void MarkFrameHandled(Link& link, int bytes) {
    link.core().handledBytes = bytes;
}

void DropHandledFrame(Link& link) {
    LinkState& state = link.state;
    const int handled = std::clamp(link.core().handledBytes, 0, state.receivedCount);
    link.core().handledBytes = 0;
    if (handled == 0) return;
    const int rest = state.receivedCount - handled;
    std::memmove(state.frames.rxArea, state.frames.rxArea + handled, static_cast<size_t>(rest));
    std::memset(state.frames.rxArea + rest, 0, static_cast<size_t>(handled));
    state.receivedCount = rest;
    // The transport may hold more than fitted before; there is room for it now.
    PullReceivedBytes(link);
}

void ReportFrameCheck(Link& link, FrameCheck check) {
    if (check == FrameCheck::kGood) return;
    ReportLinkOutcome(
        link, check == FrameCheck::kBadHeader ? LinkOutcome::kBadHeader : LinkOutcome::kBadData,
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

void ReportLinkOutcome(Link& link, LinkOutcome outcome, LinkWait wait, std::uint16_t errorCode) {
    const char* text = LinkOutcomeText(outcome, wait, errorCode);
    if (!text) return;
    SetLinkMessage(link, text);
    ReportLinkError(link);
}

LinkOutcome Transact(Link& link, int n) {
    std::memset(link.state.frames.rxArea, 0, sizeof link.state.frames.rxArea);
    link.state.receivedCount = 0;
    link.core().handledBytes = 0;
    link.state.portErrorStatus = 0;
    BackendOf(link).ClearPortError();
    n = std::clamp(n, 0, static_cast<int>(kFrameBufferSize));
    LinkBackend& backend = BackendOf(link);
    // Bytes left from earlier exchanges belong to no transaction. Write results are not
    // examined: a transport that is gone shows in the wait.
    backend.Flush();
    backend.Write(link.state.frames.outFrame, n);
    LinkOutcome outcome = WaitReplyHeader(link);
    const bool completed = outcome == LinkOutcome::kOk || outcome == LinkOutcome::kErrorReply;
    if (completed && link.state.frames.reply.length > 0) {
        const LinkOutcome data = ReceiveReplyData(link);
        if (data != LinkOutcome::kOk) outcome = data;
    }
    EndLinkBusy(link);
    if (outcome == LinkOutcome::kOk || outcome == LinkOutcome::kErrorReply)
        MarkFrameHandled(link, static_cast<int>(kHeaderSize) + link.state.frames.reply.length);
    return outcome;
}

LinkOutcome SendKeepingInput(Link& link, int n) {
    n = std::clamp(n, 0, static_cast<int>(kFrameBufferSize));
    if (BackendOf(link).Write(link.state.frames.outFrame, n)) return LinkOutcome::kOk;
    ReportLinkOutcome(link, LinkOutcome::kPortError, LinkWait::kReply);
    return LinkOutcome::kPortError;
}

LinkOutcome WaitReplyHeader(Link& link) {
    const LinkOutcome waited =
        AwaitReplyBytes(link, static_cast<int>(kHeaderSize), link.settings.replyHeaderWait);
    if (waited != LinkOutcome::kOk) return waited;
    const FrameScan scan = ScanReceived(link);
    if (!scan.HeaderPassed()) {
        // The reply fields keep the last accepted header.
        ReportLinkOutcome(link, LinkOutcome::kBadHeader, LinkWait::kReply);
        return LinkOutcome::kBadHeader;
    }
    link.state.frames.reply = scan.header;
    const ReplyFields& reply = link.state.frames.reply;
    // Error replies 1 and 2 complete the exchange (they carry no data); a reply with command 0
    // and any other parameter is a plain reply.
    if (reply.command == 0 && (reply.parameter == 1 || reply.parameter == 2)) {
        ReportLinkOutcome(link, LinkOutcome::kErrorReply, LinkWait::kReply, reply.parameter);
        return LinkOutcome::kErrorReply;
    }
    return LinkOutcome::kOk;
}

LinkOutcome ReceiveReplyData(Link& link) {
    const int needed = link.state.frames.reply.length + static_cast<int>(kHeaderSize);
    const LinkOutcome waited = AwaitReplyBytes(link, needed, link.settings.replyDataWait);
    if (waited != LinkOutcome::kOk) return waited;
    const FrameCheck check = CheckReplyData(link.state.frames);
    ReportFrameCheck(link, check);
    return check == FrameCheck::kGood ? LinkOutcome::kOk : LinkOutcome::kBadData;
}

void SetLinkMessage(Link& link, const char* text) {
    if (!text) text = "";
    const std::size_t length = strnlen(text, sizeof link.state.messageText - 1);
    std::memmove(link.state.messageText, text, length);
    link.state.messageText[length] = '\0';
}

void ReportLinkError(Link& link) {
    ++link.core().reportsMade;
    link.state.linkOk = 0;
    if (link.core().reportSink) link.core().reportSink(link.state.messageText);
}

unsigned LinkReportsMade(const Link& link) {
    return link.core().reportsMade;
}

void SetLinkReportSink(Link& link, LinkReportSink sink) {
    link.core().reportSink = std::move(sink);
}

void SetLinkBusySink(Link& link, LinkBusySink sink) {
    EndLinkBusy(link);
    link.core().busySink = std::move(sink);
}

// Opening and closing the transports: the operator's texts for their failures are chosen here,
// from the results the transports return.

const char* SerialOpenErrorText(int code) {
    switch (code) {
        case -1:
            return "Unknown system error";
        case -2:
            return "Invalid port number";
        case -3:
            return "Port is not open";
        case -4:
            return "Unknown I/0 error";
        case -6:
            return "No serial port found";
        case -7:
            return "Cannot open port";
        case -14:
            return "Invalid Baudrate";
        case -99:
            return "Timeout";
        default:
            return "RS-232 error!";
    }
}

const char* TcpConnectErrorText(int code) {
    static constexpr const char* kTexts[] = {"UnableToRegisterService",
                                             "UnableToEstablishConnection",
                                             "ExistingServer",
                                             "FailedToConnect",
                                             "ServerNotRegistered",
                                             "TooManyConversations",
                                             "ReadFailed",
                                             "WriteFailed",
                                             "InvalidParameter",
                                             "OutOfMemory",
                                             "TimeOutError",
                                             "NoConnectionEstablished",
                                             "GeneralIOErr",
                                             "ConnectionClosed",
                                             "UnableToLoadWinsockDLL",
                                             "IncorrectWinsockDLLVersion",
                                             "NetworkSubsystemNotReady",
                                             "ConnectionsStillOpen",
                                             "DisconnectPending",
                                             "InfoNotAvailable"};
    if (code <= -1 && code >= -20) return kTexts[-code - 1];
    return "Connection to server failed";
}

void OpenComPort(Link& link) {
    const int result = link.core().serial->Open(link.settings);
    link.state.openResult = result;
    if (result < 0) {
        SetLinkMessage(link, SerialOpenErrorText(result));
        ReportLinkError(link);
    }
}

void CloseComPort(Link& link) {
    link.core().serial->Close();
}

bool ComPortIsOpen(const Link& link) {
    return link.core().serial->IsOpen();
}

void ConnectTcpServer(Link& link) {
    if (link.state.tcpConnected) DisconnectTcpServer(link);
    link.settings.tcpPort = std::atoi(link.settings.portText);
    LinkCore& core = link.core();
    const int result = core.tcp->Open(link.settings);
    link.state.openResult = result;
    if (result < 0) {
        link.state.tcpHandle = 0;
        SetLinkMessage(link, TcpConnectErrorText(result));
        ReportLinkError(link);
        link.state.tcpConnected = 0;
        return;
    }
    core.lastTcpHandle = core.lastTcpHandle == INT32_MAX ? 1 : core.lastTcpHandle + 1;
    link.state.tcpHandle = core.lastTcpHandle;
    link.state.tcpConnected = 1;
}

void DisconnectTcpServer(Link& link) {
    // Forget the handle first: the socket's own disconnect notice is not a server close.
    link.state.tcpHandle = 0;
    link.state.tcpConnected = 0;
    link.core().tcp->Close();
}

QAbstractSocket::SocketError LastTcpConnectError(const Link& link) {
    return static_cast<QAbstractSocket::SocketError>(link.core().tcp->LastOpenDetail());
}
