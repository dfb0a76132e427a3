#pragma once
// The acquisition engine: every stream of data frames the program takes from the sensor is one
// run of this pump, configured by a source, a schedule, a failure policy per outcome and a stop
// token, and feeding sinks (displays, record lines, the teach accumulator, the white
// measurement, the publisher). AcquisitionPolicies.h names the configurations in use.
//
// The decisions (when the next request is due, what an outcome does to the run) are pure
// functions below, apart from the blocking pump, so the pump that serves many sensors from
// events (EventAcquisition.h) takes them as they are.
//
// Single-threaded like the link: every wait of the pump runs the event loop, where the
// operator's STOP, a signal's notifier or a broker's socket get their turn.

#include <cstdint>
#include <functional>
#include <vector>

#include "DataFrame.h"
#include "Request.h"

// Where the frames come from.
enum class FrameSource {
    // One data-frame request (command 8) per frame, sent on the schedule.
    kRequested,
    // The frames the sensor sends by itself on each trigger event. The pump switches the
    // triggered output on before the first frame and off again in every case (switching on
    // failed, stopped, done, failed); frames still on their way when it is switched off are
    // delivered too while the run was stopped or done, up to the frame limit.
    kTriggered,
};

// When requested frames are asked for. The interval is the configuration's (seconds).
enum class SchedulePolicy {
    // The next request goes out as soon as the last reply is handled: the link sets the rate.
    kAsFastAsLinkAllows,
    // Each interval counts from the start of the request before it: two requests never start
    // closer together than the interval, and the period is the interval or the time a request
    // and its handling took, whichever is longer. A late request delays every one after it
    // (the rate drifts by that much).
    kMinimumGap,
    // A grid free of drift: request k is due at the first request's start plus k intervals,
    // as long as each goes out before the next grid point. A request that starts late by less
    // than an interval (a slow reply before it) keeps the grid, so the gap to the next one is
    // shorter by that lateness. A request that starts late by a whole interval or more starts
    // the grid anew from its own start: the request after it goes out as soon as its reply is
    // handled, and the grid continues from there. Missed grid points are never made up, so a
    // late request is followed by at most one more without a gap, never by a burst.
    kFixedGrid,
};

// What one data read brought. The link's finer kinds of failure map onto these in one place,
// OutcomeOfRead.
enum class ReadOutcome {
    kMeasurement,   // a frame with measurement words
    kErrorReply,    // the sensor answered with error reply 1 or 2: no measurement
    kDamagedReply,  // a reply or frame came with a bad header or data check
    kNoReply,       // no reply within the wait; the link is still open
    kLinkLost,      // the connection closed, the port failed: nothing more can arrive
};
inline constexpr int kReadOutcomes = 5;

// What a failure outcome does to the run.
enum class FailureAction {
    kEnd,    // the run ends (AcquisitionEnd::kLinkFailed)
    kSkip,   // one lost measurement, counted; the run goes on at its schedule
    kRetry,  // as kSkip, and after retryAfter such outcomes in a row each further one is
             // followed by the caller's back-off pause before the next request
};

struct FailurePolicy {
    FailureAction errorReply = FailureAction::kEnd;
    FailureAction damagedReply = FailureAction::kEnd;
    FailureAction noReply = FailureAction::kEnd;
    FailureAction linkLost = FailureAction::kEnd;
    int retryAfter = 0;  // kRetry: lost measurements in a row before the back-off starts

    constexpr FailureAction ActionFor(ReadOutcome outcome) const {
        switch (outcome) {
            case ReadOutcome::kErrorReply:
                return errorReply;
            case ReadOutcome::kDamagedReply:
                return damagedReply;
            case ReadOutcome::kNoReply:
                return noReply;
            case ReadOutcome::kLinkLost:
                return linkLost;
            case ReadOutcome::kMeasurement:
                break;
        }
        return FailureAction::kSkip;
    }
};

// A named configuration: the parts of a run that are rules of the program, not settings of
// one run (AcquisitionPolicies.h holds the table).
struct AcquisitionPolicy {
    const char* name;
    FrameSource source;
    SchedulePolicy schedule;
    FailurePolicy failures;
};

// Why a run ended.
enum class AcquisitionEnd {
    kDone,        // the request or frame limit or the duration was reached
    kStopped,     // the stop token asked for it (STOP, closing, Ctrl+C, a sink's hook)
    kLinkFailed,  // an outcome whose action is kEnd, or the triggered output could not be
                  // switched on or off (already reported by the link)
    kSinkFailed,  // a frame sink could not take a frame: the run ended at once
};

// What the caller holds to end a run, looked at before every request and in every wait of the
// pump (the gap before a request, a back-off, the wait for a triggered frame). A transaction
// under way is never cut short: its reply is awaited and handled first.
struct StopToken {
    // The caller's running flag: 0 asks the run to stop. STOP, closing the window and the
    // interrupt handler clear it. The wait for a triggered frame watches it as the frame
    // arrives; the pump clears it when the run ends (before the triggered output is switched
    // off), so whoever shows the run sees it end. May be null (no flag).
    std::int16_t* running = nullptr;
    // Further reasons to stop (a signal seen, a broker that refused the configuration),
    // asked before every request and after every wake of the pump's own waits. Optional.
    std::function<bool()> asked;
    // Limits; 0 means none. Requests count every data request sent, answered or not; frames
    // count measurements delivered to the sinks. The duration counts from the start of the run.
    std::uint64_t requestLimit = 0;
    std::uint64_t frameLimit = 0;
    double duration = 0.0;
};

// One measurement as the sinks receive it.
struct AcquiredFrame {
    const DataFrame& frame;
    std::uint64_t index;  // 0 for the run's first measurement
    double monotonic;     // Timer() when the request started, or the triggered frame came
    std::int64_t wallMs;  // wall clock (ms since the epoch, UTC) when the frame came
};

// One pass: a request and its outcome, or one frame (or failure) of the triggered stream.
struct AcquisitionPass {
    std::uint64_t pass;    // passes so far, this one included
    std::uint64_t frames;  // measurements so far
    ReadOutcome outcome;
    double requestStart;  // Timer() at the start of the request (or of the wait for a frame)
};

struct AcquisitionSinks {
    // Each measurement, to every sink in order. A sink returns false when it could not take the
    // frame; the run then ends with kSinkFailed and the sinks after it do not see that frame.
    std::vector<std::function<bool(const AcquiredFrame&)>> frames;
    // Before each data request (requested source only), with the number of requests sent so
    // far: the work that must come between two frames (a pending SEND). false ends the run as
    // stopped; the stop token is looked at again after it.
    std::function<bool(std::uint64_t requestsSoFar)> beforeRequest;
    // After every pass, failed ones included, once its measurement (if any) is in the sinks
    // and before the failure policy acts.
    std::function<void(const AcquisitionPass&)> pass;
    // Once the source is live: at once for requested frames, once the sensor has taken the
    // switch-on for triggered ones (a caller may raise its running flag here).
    std::function<void()> started;
};

// The time seam: the pump's clock and its wait. Defaults: Timer() and WaitForEventsUntil().
// The link's own waits for a reply always use the real clock.
struct AcquisitionClock {
    std::function<double()> now;
    // Sleeps in the event loop until at most the deadline (a now() value); may return early
    // when an event came. The pump looks at the stop token and waits again.
    std::function<void(double deadline)> waitUntil;
};

struct AcquisitionConfig {
    AcquisitionPolicy policy;
    double interval = 0.0;  // seconds between requests for kMinimumGap and kFixedGrid
    // kRetry: the pause to take (seconds), asked for each time the back-off is due. The caller
    // keeps the growing delay and resets it on a measurement. Without it there is no pause.
    std::function<double()> backOff;
    // The sensor's link the run exchanges over (required).
    Link* link = nullptr;
};

// ---- Decisions, pure -------------------------------------------------------------------------

// When the request after one is due, given when that one was due and when it started.
double NextRequestDue(SchedulePolicy schedule, double interval, double due, double start);

// The engine's outcome for what a data-frame request brought; linkUsable tells a time-out on an
// open link from a link that is gone.
ReadOutcome OutcomeOfRead(FrameRead read, bool linkUsable);

// What the run does after an outcome.
enum class PassStep {
    kContinue,  // on to the next pass at its schedule
    kBackOff,   // pause (the caller's back-off), then the next pass
    kEnd,       // the run ends: link failed
};

// Counts of one run that the failure policy keeps.
struct FailureTally {
    std::uint64_t lost = 0;  // measurements lost to skipped or retried outcomes
    int inARow = 0;          // skipped or retried outcomes since the last measurement
};

// Applies the policy to one outcome and updates the tally. A measurement ends a row of lost
// ones; a kRetry outcome is a back-off once retryAfter of them (and every further one) came in
// a row; the row is not restarted by the pause itself.
PassStep StepAfterOutcome(const FailurePolicy& policy, ReadOutcome outcome, FailureTally& tally);

// ---- The pump --------------------------------------------------------------------------------

struct AcquisitionResult {
    AcquisitionEnd end = AcquisitionEnd::kStopped;
    std::uint64_t requests = 0;  // data requests sent (requested source)
    std::uint64_t frames = 0;    // measurements delivered to the sinks
    FailureTally tally;
};

// Runs one acquisition until its stop token, a limit, a failure whose action is kEnd, or a sink
// failure ends it. Measurements are read into frame (left as it was by anything else), which
// the sinks see through AcquiredFrame. Every failure has been reported by the link before the
// pump sees it; the pump itself reports nothing.
AcquisitionResult RunAcquisition(const AcquisitionConfig& config, const StopToken& stop,
                                 const AcquisitionSinks& sinks, DataFrame& frame,
                                 const AcquisitionClock& clock = {});
