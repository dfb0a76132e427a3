#pragma once
// What the link's transactions keep per link; not for its users.

#include <cstdint>
#include <functional>
#include <memory>

#include "Link.h"
#include "LinkBackend.h"

struct LinkCore {
    explicit LinkCore(Link& link);

    // The serial and the TCP transport of this link, and one put in their place (tests,
    // fuzzing) with the listener that hears it.
    std::unique_ptr<LinkBackend> serial;
    std::unique_ptr<LinkBackend> tcp;
    LinkBackendListener serialEvents;
    LinkBackendListener tcpEvents;
    LinkBackend* override = nullptr;
    LinkBackendListener overrideEvents;

    LinkReportSink reportSink;
    // Reports made so far; a wait compares it to tell whether a report came while it waited.
    unsigned reportsMade = 0;
    // Bytes at the front of the receive area taken by the reply or frame last handed out; what
    // lies behind them arrived after it and is kept for the next unasked frame.
    int handledBytes = 0;

    LinkBusySink busySink;
    bool busyShown = false;

    // A request taken as its bytes arrive (LinkExchange.h) hears of them here, after they were
    // moved into the receive area, of the transport's loss after it was reported, and of a
    // failed line (unreported: the wait that meets it reports it).
    std::function<void()> bytesHook;
    std::function<void()> lossHook;
    std::function<void()> failHook;
    std::function<void(int result)> openHook;

    // Numbers the TCP connections; 0 is none.
    std::int32_t lastTcpHandle = 0;
};

// The transport the link uses now: the one put in place, or the one its protocol names.
LinkBackend& BackendOf(Link& link);

// Moves what the transport in use has received into the receive area behind the bytes already
// there, as far as the area's 2048 bytes reach.
void PullReceivedBytes(Link& link);

// The operator waits for the sensor (see SetLinkBusySink): shown once, ended once.
void ShowLinkBusy(Link& link);
void EndLinkBusy(Link& link);
