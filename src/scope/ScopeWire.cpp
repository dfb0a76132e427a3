#include "ScopeWire.h"

#include "Link.h"
#include "Request.h"

ScopeState g_scope;

double MeasureCycleTime(Link& link) {
    const LinkReply reply = Request(link, kCmdCycleTime, 0);
    if (!reply.Ok()) return 0.0;
    return CycleTimeFromReply(reply.data, reply.header.length);
}

int SendScanStart(Link& link, const DodidSettings& settings) {
    const std::uint16_t words[5] = {settings.triggerMode, settings.preTrigger,
                                    settings.triggerLevel, settings.scanRate, settings.recSignal};
    const LinkReply reply = Request(link, kCmdScope, kScopeParamStart, words, 5);
    return reply.status == 1 ? 1 : -1;
}

ScanResult ReceiveScanTraces(Link& link, const DodidSettings& settings, ScopeTraces& traces,
                             const std::int16_t* scanning) {
    // A serial line is still usable after a failed frame unless the port reported an error or
    // went away; only then does the wait for the remaining frames end. Over TCP a failed frame
    // ends the scan.
    const bool goesOn = LinkGoesOnAfterBadFrame(link);
    std::uint16_t words[kTraceFrameWords];
    for (std::size_t i = 0; i < kTraceCount; ++i) {
        const LinkReply frame = ReceiveFrame(link, scanning);
        // A BREAK inside the wait has had its own exchange; whatever came in then is not a trace.
        if (frame.status == 0 || (scanning && *scanning == 0)) return ScanResult::kStopped;
        if (frame.status < 0) {
            if (!goesOn || !LinkUsable(link)) return ScanResult::kFailed;
            continue;  // reported; this trace keeps its values
        }
        if (frame.header.length == 0) {
            // A frame without data carries no trace: over TCP it ends the scan like a bad header.
            if (!goesOn) {
                ReportLinkOutcome(link, LinkOutcome::kBadHeader, LinkWait::kUnasked);
                return ScanResult::kFailed;
            }
            continue;
        }
        for (std::size_t w = 0; w < kTraceFrameWords; ++w)
            words[w] = frame.Word(w);
        ReorderTraceFrame(words, i, settings.triggerMode, settings.preTrigger, traces);
    }
    BuildDigitalArrays(traces);
    return ScanResult::kComplete;
}

void SendScanBreak(Link& link) {
    Request(link, kCmdScope, kScopeParamBreak);
}
