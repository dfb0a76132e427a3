/*
 * Runs the two kinds of recording on the shared acquisition runner. Each call builds an
 * acquisition config and a stop token from the caller's stop flag and count. It turns the front
 * end's RecordingSink into acquisition sinks and maps the acquisition's end back to a
 * RecordingEnd. The lambdas hold the sink, and for the triggered kind the stop flag, by reference.
 * They are used only inside the RunAcquisition call made in the same function, while those
 * references are still valid.
 */
#include "RecorderSession.h"

#include "AcquisitionPolicies.h"
#include "RecorderMath.h"

namespace {

// kSinkFailed leaves the switch and reaches the final return, kLineFailed. The only frame sink
// installed by LineSinks is the line writer, so a sink failure is a line that could not be
// written.
RecordingEnd RecordingEndOf(AcquisitionEnd end) {
    switch (end) {
        case AcquisitionEnd::kDone:
            return RecordingEnd::kDone;
        case AcquisitionEnd::kStopped:
            return RecordingEnd::kStopped;
        case AcquisitionEnd::kLinkFailed:
            return RecordingEnd::kLinkFailed;
        case AcquisitionEnd::kSinkFailed:
            break;
    }
    return RecordingEnd::kLineFailed;
}

AcquisitionSinks LineSinks(const RecordingSink& sink) {
    AcquisitionSinks sinks;
    // A false return from sink.line is passed back unchanged as the frame sink's result.
    sinks.frames.push_back([&sink](const AcquiredFrame& item) { return sink.line(item.frame); });
    return sinks;
}

}  // namespace

RecordingEnd RunTimedRecording(Link& link, double interval, std::uint32_t count,
                               const RecordingSink& sink, std::int16_t& running) {
    // The interval is clamped before use. The count limits requests, not lines written.
    AcquisitionConfig config{kTimedRecordingAcquisition, ClampRecordInterval(interval), {}, &link};
    StopToken stop;
    stop.running = &running;
    // Every request counts, the one that failed included.
    stop.requestLimit = count;
    AcquisitionSinks sinks = LineSinks(sink);
    sinks.pass = [&sink](const AcquisitionPass& pass) {
        // The pass count is reported after every pass, whether or not it brought a measurement;
        // progress is optional.
        if (sink.progress) sink.progress(static_cast<std::uint32_t>(pass.pass));
    };
    DataFrame frame;
    return RecordingEndOf(RunAcquisition(config, stop, sinks, frame).end);
}

RecordingEnd RunTriggeredRecording(Link& link, std::uint32_t count, const RecordingSink& sink,
                                   std::int16_t& running) {
    // A triggered recording has no interval of its own (0.0). It ends by frameLimit, which counts
    // lines, or by the stop flag.
    AcquisitionConfig config{kTriggeredRecordingAcquisition, 0.0, {}, &link};
    StopToken stop;
    stop.running = &running;
    stop.frameLimit = count;
    AcquisitionSinks sinks = LineSinks(sink);
    sinks.started = [&sink, &running] {
        // The stop flag is set only at this point: it becomes 0 when stopAsked reports a stop
        // during switch-on, so the run ends at once, and 1 otherwise. Progress 0 is reported in
        // both cases.
        running = sink.stopAsked && sink.stopAsked() ? 0 : 1;
        if (sink.progress) sink.progress(0);
    };
    // A line written is a frame counted; a failed frame ends the recording without one.
    sinks.pass = [&sink](const AcquisitionPass& pass) {
        // Only passes that delivered a measurement report progress, with the running frame count.
        if (pass.outcome == ReadOutcome::kMeasurement && sink.progress)
            sink.progress(static_cast<std::uint32_t>(pass.frames));
    };
    DataFrame frame;
    return RecordingEndOf(RunAcquisition(config, stop, sinks, frame).end);
}
