#include "Acquisition.h"

#include <QDateTime>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>

#include "Clock.h"
#include "Link.h"
#include "TriggeredOutput.h"
#include "Wait.h"

double NextRequestDue(SchedulePolicy schedule, double interval, double due, double start) {
    if (!(interval > 0.0)) interval = 0.0;
    switch (schedule) {
        case SchedulePolicy::kAsFastAsLinkAllows:
            return start;
        case SchedulePolicy::kMinimumGap:
            return start + interval;
        case SchedulePolicy::kFixedGrid:
            return std::max(due + interval, start);
    }
    return start;
}

ReadOutcome OutcomeOfRead(FrameRead read, bool linkUsable) {
    switch (read) {
        case FrameRead::kFrame:
            return ReadOutcome::kMeasurement;
        case FrameRead::kErrorReply:
            return ReadOutcome::kErrorReply;
        case FrameRead::kFailed:
            return ReadOutcome::kDamagedReply;
        case FrameRead::kNoReply:
            break;
    }
    return linkUsable ? ReadOutcome::kNoReply : ReadOutcome::kLinkLost;
}

PassStep StepAfterOutcome(const FailurePolicy& policy, ReadOutcome outcome, FailureTally& tally) {
    if (outcome == ReadOutcome::kMeasurement) {
        tally.inARow = 0;
        return PassStep::kContinue;
    }
    const FailureAction action = policy.ActionFor(outcome);
    if (action == FailureAction::kEnd) return PassStep::kEnd;
    ++tally.lost;
    if (tally.inARow < INT_MAX) ++tally.inARow;
    if (action == FailureAction::kRetry && tally.inARow >= std::max(policy.retryAfter, 1))
        return PassStep::kBackOff;
    return PassStep::kContinue;
}

namespace {

// A frame the sensor sent by itself, in the engine's terms. A status-0 reply (stopped) is the
// caller's to handle before.
ReadOutcome OutcomeOfReceived(const LinkReply& reply, bool linkUsable) {
    if (reply.Ok())
        return reply.IsErrorReply() ? ReadOutcome::kErrorReply : ReadOutcome::kMeasurement;
    // A failed wait on a link that is still there came from a frame that started and did not
    // finish well (its data part late or damaged).
    return linkUsable ? ReadOutcome::kDamagedReply : ReadOutcome::kLinkLost;
}

class Pump {
  public:
    Pump(const AcquisitionConfig& config, const StopToken& stop, const AcquisitionSinks& sinks,
         DataFrame& frame, const AcquisitionClock& clock)
        : config_(config),
          link_(*config.link),
          stop_(stop),
          sinks_(sinks),
          frame_(frame),
          clock_(clock) {
        start_ = Now();
    }

    AcquisitionResult Run() {
        if (config_.policy.source == FrameSource::kTriggered) {
            RunTriggered();
        } else {
            RunRequested();
        }
        if (stop_.running) *stop_.running = 0;
        return result_;
    }

  private:
    double Now() const { return clock_.now ? clock_.now() : Timer(); }

    bool StopAsked() const {
        return (stop_.running && *stop_.running == 0) || (stop_.asked && stop_.asked());
    }
    bool HasDuration() const { return stop_.duration > 0.0; }
    double DurationEnd() const { return start_ + stop_.duration; }
    bool FrameLimitReached() const {
        return stop_.frameLimit != 0 && result_.frames >= stop_.frameLimit;
    }
    bool LimitReached() const {
        return FrameLimitReached() ||
               (stop_.requestLimit != 0 && result_.requests >= stop_.requestLimit);
    }

    // Sleeps until deadline with the stop token and the duration looked at after every wake.
    // false when the run ends meanwhile (its end is set). A link lost and reported while the
    // pump waits (a server that closed the connection) is the link-lost outcome at once: no
    // request goes out into a connection known to be gone, to be reported a second time.
    bool WaitUntil(double deadline) {
        const bool linkWasUp = LinkUsable(link_);
        for (;;) {
            if (StopAsked()) {
                result_.end = AcquisitionEnd::kStopped;
                return false;
            }
            if (linkWasUp && !LinkUsable(link_) && LinkLossReported(link_) &&
                config_.policy.failures.linkLost == FailureAction::kEnd) {
                result_.end = AcquisitionEnd::kLinkFailed;
                return false;
            }
            const double now = Now();
            if (HasDuration() && now >= DurationEnd()) {
                result_.end = AcquisitionEnd::kDone;
                return false;
            }
            if (!(now < deadline)) return true;
            const double wake = HasDuration() ? std::min(deadline, DurationEnd()) : deadline;
            if (clock_.waitUntil) {
                clock_.waitUntil(wake);
            } else {
                WaitForEventsUntil(wake);
            }
        }
    }

    // The frame to every sink; false when one could not take it.
    bool Deliver(double monotonic) {
        const AcquiredFrame item{frame_, result_.frames, monotonic,
                                 QDateTime::currentMSecsSinceEpoch()};
        for (const auto& sink : sinks_.frames) {
            if (sink && !sink(item)) return false;
        }
        ++result_.frames;
        return true;
    }

    void Pass(std::uint64_t pass, ReadOutcome outcome, double start) {
        if (sinks_.pass) sinks_.pass(AcquisitionPass{pass, result_.frames, outcome, start});
    }

    void RunRequested() {
        if (sinks_.started) sinks_.started();
        const AcquisitionPolicy& policy = config_.policy;
        double due = Now();
        for (;;) {
            if (!WaitUntil(due)) return;
            if (sinks_.beforeRequest && !sinks_.beforeRequest(result_.requests)) {
                result_.end = AcquisitionEnd::kStopped;
                return;
            }
            if (StopAsked()) {
                result_.end = AcquisitionEnd::kStopped;
                return;
            }
            const double requestStart = Now();
            const FrameRead read = ReadDataFrame(link_, frame_);
            ++result_.requests;
            const ReadOutcome outcome = OutcomeOfRead(read, LinkUsable(link_));
            if (outcome == ReadOutcome::kMeasurement && !Deliver(requestStart)) {
                result_.end = AcquisitionEnd::kSinkFailed;
                return;
            }
            Pass(result_.requests, outcome, requestStart);
            const PassStep step = StepAfterOutcome(policy.failures, outcome, result_.tally);
            if (step == PassStep::kEnd) {
                result_.end = AcquisitionEnd::kLinkFailed;
                return;
            }
            if (LimitReached()) {
                result_.end = AcquisitionEnd::kDone;
                return;
            }
            if (step == PassStep::kBackOff && config_.backOff) {
                if (!WaitUntil(Now() + config_.backOff())) return;
            }
            due = NextRequestDue(policy.schedule, config_.interval, due, requestStart);
        }
    }

    void RunTriggered() {
        std::int16_t ownFlag = 1;
        std::int16_t* running = stop_.running ? stop_.running : &ownFlag;
        const bool switchedOn = SetTriggeredOutput(link_, true) == 1;
        result_.end = switchedOn ? AcquisitionEnd::kStopped : AcquisitionEnd::kLinkFailed;
        if (switchedOn) ReceiveUntilEnd(*running);
        // Cleared before switching off: whoever shows the run sees it end now.
        *running = 0;

        // Trigger events still on their way belong to a run the caller ended; after a failure
        // the run ended at the failure.
        std::vector<DataFrame> lateFrames;
        const bool switchedOff = SwitchTriggeredOutputOff(link_, lateFrames, switchedOn) == 1;
        const bool keepLate =
            result_.end == AcquisitionEnd::kStopped || result_.end == AcquisitionEnd::kDone;
        std::uint64_t passes = result_.frames;
        for (const DataFrame& late : keepLate ? lateFrames : std::vector<DataFrame>{}) {
            if (FrameLimitReached()) break;
            frame_ = late;
            const double now = Now();
            if (!Deliver(now)) {
                result_.end = AcquisitionEnd::kSinkFailed;
                break;
            }
            Pass(++passes, ReadOutcome::kMeasurement, now);
        }
        if (!switchedOff && result_.end != AcquisitionEnd::kSinkFailed)
            result_.end = AcquisitionEnd::kLinkFailed;
    }

    // The frames of the triggered output until the run ends; running is what the link's wait
    // watches.
    void ReceiveUntilEnd(std::int16_t& running) {
        if (sinks_.started) sinks_.started();
        // The duration ends the wait for a frame by clearing the flag the wait watches.
        QTimer durationEnd;
        bool durationOver = false;
        if (HasDuration()) {
            durationEnd.setSingleShot(true);
            durationEnd.setTimerType(Qt::PreciseTimer);
            QObject::connect(&durationEnd, &QTimer::timeout, [&] {
                durationOver = true;
                running = 0;
            });
            const double left = std::max(0.0, DurationEnd() - Now());
            durationEnd.start(static_cast<int>(std::ceil(std::min(left, 86400.0) * 1000.0)));
        }
        const AcquisitionPolicy& policy = config_.policy;
        std::uint64_t passes = 0;
        while (!StopAsked() && !FrameLimitReached()) {
            const double waitStart = Now();
            const LinkReply reply = ReceiveFrame(link_, &running);
            if (reply.status == 0) break;
            const ReadOutcome outcome = OutcomeOfReceived(reply, LinkUsable(link_));
            if (outcome == ReadOutcome::kMeasurement) {
                CopyReplyWords(reply, frame_);
                if (!Deliver(Now())) {
                    result_.end = AcquisitionEnd::kSinkFailed;
                    return;
                }
            }
            Pass(++passes, outcome, waitStart);
            PassStep step = StepAfterOutcome(policy.failures, outcome, result_.tally);
            // Frames behind a damaged one cannot be told apart on a link that does not resume
            // at the next frame.
            if (outcome == ReadOutcome::kDamagedReply && !LinkGoesOnAfterBadFrame(link_))
                step = PassStep::kEnd;
            if (step == PassStep::kEnd) {
                result_.end = AcquisitionEnd::kLinkFailed;
                return;
            }
        }
        if (FrameLimitReached() || durationOver) result_.end = AcquisitionEnd::kDone;
    }

    const AcquisitionConfig& config_;
    Link& link_;
    const StopToken& stop_;
    const AcquisitionSinks& sinks_;
    DataFrame& frame_;
    const AcquisitionClock& clock_;
    double start_ = 0.0;
    AcquisitionResult result_;
};

}  // namespace

AcquisitionResult RunAcquisition(const AcquisitionConfig& config, const StopToken& stop,
                                 const AcquisitionSinks& sinks, DataFrame& frame,
                                 const AcquisitionClock& clock) {
    return Pump(config, stop, sinks, frame, clock).Run();
}
