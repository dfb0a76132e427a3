#include "RecorderSession.h"

#include <vector>

#include "Clock.h"
#include "Link.h"
#include "RecorderMath.h"
#include "RecorderWire.h"
#include "Request.h"
#include "Wait.h"

namespace {

void Progress(const RecordingSink& sink, std::uint32_t passes) {
    if (sink.progress) sink.progress(passes);
}

}  // namespace

RecordingEnd RunTimedRecording(double interval, std::uint32_t count, const RecordingSink& sink,
                               std::int16_t& running) {
    interval = ClampRecordInterval(interval);
    RecordingEnd end = RecordingEnd::kStopped;
    std::uint32_t passes = 0;
    DataFrame frame;
    while (running == 1) {
        const double requestStart = Timer();
        const FrameRead read = ReadDataFrame(frame);
        if (read == FrameRead::kFrame && !sink.line(frame)) {
            end = RecordingEnd::kLineFailed;
            break;
        }
        Progress(sink, ++passes);
        if (read != FrameRead::kFrame) {
            end = RecordingEnd::kLinkFailed;
            break;
        }
        if (count != 0 && passes >= count) {
            end = RecordingEnd::kDone;
            break;
        }
        // A failure reported while the recording waits for its next request (a server that
        // closed the connection) ends it there.
        const double due = requestStart + interval;
        const unsigned reportsBefore = LinkReportsMade();
        while (running == 1 && Timer() < due && LinkReportsMade() == reportsBefore)
            WaitForEventsUntil(due);
        if (LinkReportsMade() != reportsBefore) {
            end = RecordingEnd::kLinkFailed;
            break;
        }
    }
    running = 0;
    return end;
}

RecordingEnd RunTriggeredRecording(std::uint32_t count, const RecordingSink& sink,
                                   std::int16_t& running) {
    const bool switchedOn = SetTriggeredOutput(true) == 1;
    RecordingEnd end = switchedOn ? RecordingEnd::kStopped : RecordingEnd::kLinkFailed;
    std::uint32_t lines = 0;
    const auto complete = [&] { return count != 0 && lines >= count; };
    if (switchedOn) {
        running = sink.stopAsked && sink.stopAsked() ? 0 : 1;
        Progress(sink, 0);
    }
    DataFrame frame;
    while (switchedOn && running == 1 && !complete()) {
        const int received = ReceiveTriggeredFrame(frame, &running);
        if (received == 0) break;
        if (received < 0) {
            end = RecordingEnd::kLinkFailed;
            break;
        }
        if (!sink.line(frame)) {
            end = RecordingEnd::kLineFailed;
            break;
        }
        Progress(sink, ++lines);
    }
    if (complete()) end = RecordingEnd::kDone;
    running = 0;

    // Trigger events still on their way belong to a recording the operator ended; after a
    // failure the recording ended at the failure.
    std::vector<DataFrame> lateFrames;
    const bool switchedOff = SwitchTriggeredOutputOff(lateFrames, switchedOn) == 1;
    const bool keepLate = end == RecordingEnd::kStopped || end == RecordingEnd::kDone;
    for (const DataFrame& late : keepLate ? lateFrames : std::vector<DataFrame>{}) {
        if (complete()) break;
        if (!sink.line(late)) {
            end = RecordingEnd::kLineFailed;
            break;
        }
        Progress(sink, ++lines);
    }
    if (!switchedOff && end != RecordingEnd::kLineFailed) end = RecordingEnd::kLinkFailed;
    return end;
}
