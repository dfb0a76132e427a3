#include "LinkExchange.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Clock.h"
#include "Commands.h"
#include "FrameCodec.h"
#include "LinkInternal.h"

LinkExchange::LinkExchange(Link& link) : link_(link) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { TimedOut(); });
}

LinkExchange::~LinkExchange() {
    Cancel();
}

void LinkExchange::Start(std::uint8_t command, std::uint16_t parameter, Done done) {
    Cancel();
    LinkState& state = link_.state;
    std::memset(state.frames.rxArea, 0, sizeof state.frames.rxArea);
    state.receivedCount = 0;
    state.portErrorStatus = 0;
    MarkFrameHandled(link_, 0);
    LinkBackend& backend = BackendOf(link_);
    backend.ClearPortError();
    state.commandInProgress = command;
    BuildFrame(state.frames, command, 0, parameter, 0);
    done_ = std::move(done);
    busy_ = true;
    headerIn_ = false;
    LinkCore& core = link_.core();
    core.bytesHook = [this] { Arrived(); };
    core.lossHook = [this] { Lost(); };
    // The wait ends on a failed line as it ends on its time: the same outcome, from the event
    // loop (the failure may be told from inside a read).
    core.failHook = [this] { timer_.start(0); };
    // Bytes left from earlier exchanges belong to no request; a transport that is gone shows
    // when the wait ends, as on the blocking path.
    backend.Flush();
    backend.Write(state.frames.outFrame, static_cast<int>(kHeaderSize));
    backend.WakeForBytes(static_cast<int>(kHeaderSize));
    state.waitStart = Timer();
    // Nothing can arrive over a transport that is gone: the wait ends at once, as a blocking
    // one does.
    timer_.start(backend.Usable() ? static_cast<int>(link_.settings.replyHeaderWait * 1000.0) : 0);
}

void LinkExchange::Connect(Connected connected) {
    Cancel();
    connected_ = std::move(connected);
    busy_ = true;
    if (link_.settings.protocol != kProtocolTcp) {
        // A serial port opens at once (a failure reported as it failed).
        OpenComPort(link_);
        ConnectEndsSoon(link_.state.openResult);
        return;
    }
    if (link_.state.tcpConnected) DisconnectTcpServer(link_);
    link_.settings.tcpPort = std::atoi(link_.settings.portText);
    LinkCore& core = link_.core();
    core.openHook = [this](int result) { ConnectEnded(result); };
    const int result = core.tcp->BeginOpen(link_.settings);
    if (result != 1) {
        ConnectEndsSoon(result);
        return;
    }
    timer_.start(static_cast<int>(link_.settings.tcpConnectWait * 1000.0));
}

// An opening that ended at once is told from the event loop all the same: a caller never hears
// of it inside its own call.
void LinkExchange::ConnectEndsSoon(int result) {
    settledResult_ = result;
    settled_ = true;
    timer_.start(0);
}

void LinkExchange::ConnectEnded(int result) {
    if (!busy_ || !connected_) return;
    Unhook();
    busy_ = false;
    settled_ = false;
    LinkCore& core = link_.core();
    LinkState& state = link_.state;
    Connected connected = std::move(connected_);
    connected_ = nullptr;
    if (link_.settings.protocol != kProtocolTcp) {
        if (connected) connected(result >= 0);
        return;
    }
    state.openResult = result;
    if (result < 0) {
        core.tcp->Close();
        state.tcpHandle = 0;
        state.tcpConnected = 0;
        SetLinkMessage(link_, TcpConnectErrorText(result));
        ReportLinkError(link_);
    } else {
        core.lastTcpHandle = core.lastTcpHandle == INT32_MAX ? 1 : core.lastTcpHandle + 1;
        state.tcpHandle = core.lastTcpHandle;
        state.tcpConnected = 1;
    }
    if (connected) connected(result >= 0);
}

void LinkExchange::Cancel() {
    if (!busy_) return;
    Unhook();
    if (connected_ && link_.settings.protocol == kProtocolTcp) link_.core().tcp->Close();
    busy_ = false;
    settled_ = false;
    done_ = nullptr;
    connected_ = nullptr;
}

void LinkExchange::Unhook() {
    timer_.stop();
    LinkCore& core = link_.core();
    core.bytesHook = nullptr;
    core.lossHook = nullptr;
    core.failHook = nullptr;
    core.openHook = nullptr;
}

void LinkExchange::Arrived() {
    if (!busy_) return;
    LinkState& state = link_.state;
    // A line that reported an error ends the wait as its time does, whatever came.
    if (state.portErrorStatus > 0) {
        timer_.start(0);
        return;
    }
    const FrameScan scan = ScanFrame(
        state.frames.rxArea, static_cast<std::size_t>(std::clamp<std::int32_t>(
                                 state.receivedCount, 0, static_cast<int>(kFrameBufferSize))));
    if (scan.state == FrameScan::State::kNeedHeader) return;
    if (scan.state == FrameScan::State::kBadHeader) {
        ReportLinkOutcome(link_, LinkOutcome::kBadHeader, LinkWait::kReply);
        Finish(LinkOutcome::kBadHeader);
        return;
    }
    if (!headerIn_) {
        headerIn_ = true;
        state.frames.reply = scan.header;
        const ReplyFields& reply = state.frames.reply;
        if (reply.command == 0 && (reply.parameter == 1 || reply.parameter == 2)) {
            ReportLinkOutcome(link_, LinkOutcome::kErrorReply, LinkWait::kReply, reply.parameter);
            if (reply.length == 0) {
                Finish(LinkOutcome::kErrorReply);
                return;
            }
        }
        if (scan.state == FrameScan::State::kNeedData) {
            // The data part has its own wait, from the accepted header on.
            state.waitStart = Timer();
            BackendOf(link_).WakeForBytes(static_cast<int>(scan.needed) - state.receivedCount);
            timer_.start(static_cast<int>(link_.settings.replyDataWait * 1000.0));
            return;
        }
    }
    if (scan.state == FrameScan::State::kNeedData) return;
    const FrameCheck check = CheckReplyData(state.frames);
    ReportFrameCheck(link_, check);
    if (check != FrameCheck::kGood) {
        Finish(LinkOutcome::kBadData);
        return;
    }
    const ReplyFields& reply = state.frames.reply;
    const bool errorReply = reply.command == 0 && (reply.parameter == 1 || reply.parameter == 2);
    Finish(errorReply ? LinkOutcome::kErrorReply : LinkOutcome::kOk);
}

void LinkExchange::TimedOut() {
    if (!busy_) return;
    if (connected_) {
        // Settled at once, or the connect did not come within its wait: the time-out's own
        // result.
        constexpr int kTcpTimeOutError = -11;
        ConnectEnded(settled_ ? settledResult_ : kTcpTimeOutError);
        return;
    }
    const LinkOutcome outcome = BackendOf(link_).Usable() && link_.state.portErrorStatus <= 0
                                    ? LinkOutcome::kTimeout
                                    : LinkOutcome::kPortError;
    ReportLinkOutcome(link_, outcome, LinkWait::kReply);
    Finish(outcome);
}

// The close has been reported as it happened: it is the whole story.
void LinkExchange::Lost() {
    if (!busy_) return;
    Finish(LinkOutcome::kClosed);
}

void LinkExchange::Finish(LinkOutcome outcome) {
    Unhook();
    busy_ = false;
    LinkState& state = link_.state;
    LinkReply reply;
    reply.outcome = outcome;
    const bool completed = outcome == LinkOutcome::kOk || outcome == LinkOutcome::kErrorReply;
    reply.status = completed ? 1 : -1;
    reply.header = state.frames.reply;
    reply.data = state.frames.rxArea + kHeaderSize;
    if (!completed) reply.header.length = 0;
    if (completed) MarkFrameHandled(link_, static_cast<int>(kHeaderSize) + reply.header.length);
    Done done = std::move(done_);
    done_ = nullptr;
    if (done) done(reply);
}

void TakeDataFrame(Link& link, DataFrame& frame) {
    CopyReplyToRxWords(link.state.frames);
    CopyDataFrame(link.state.frames, frame);
}
