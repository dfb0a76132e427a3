/*
 * Drives one sensor's stream of requested data frames as a chain of callbacks and timer steps.
 * Open leads to Opened, which asks for the firmware text; Identified may then read the general
 * words, and Online reports the identity and makes the first Request. Each Answered either
 * schedules the next Request through At or ends in Lose, which closes the link and schedules Open
 * again. The single-shot timer and next_ hold the one pending step. running_ is checked after
 * every owner callback, so a Stop called inside an event ends the chain there.
 */
#include "EventAcquisition.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>

#include "Clock.h"
#include "Commands.h"
#include "ParameterBlock.h"

EventAcquisition::EventAcquisition(Link& link, const AcquisitionPolicy& policy, double interval,
                                   bool readGeneralWords, EventAcquisitionEvents events)
    : link_(link),
      policy_(policy),
      interval_(interval),
      readGeneralWords_(readGeneralWords),
      events_(std::move(events)),
      exchange_(link) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    // A timeout already queued when Stop ran does nothing, because running_ is checked first.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (next_ && running_) (this->*next_)();
    });
}

EventAcquisition::~EventAcquisition() {
    Stop();
}

void EventAcquisition::Start() {
    running_ = true;
    Open();
}

void EventAcquisition::Stop() {
    // A second Stop, such as the destructor's after an earlier Stop, returns here and does not
    // close the link again.
    if (!running_) return;
    running_ = false;
    timer_.stop();
    exchange_.Cancel();
    CloseLink();
}

void EventAcquisition::At(double when, void (EventAcquisition::*step)()) {
    next_ = step;
    // A due time already past is clamped to 0 ms. For example, with due 5.0 s and Timer() at 5.2
    // s, the step runs on the next event-loop turn.
    timer_.start(static_cast<int>(std::max(0.0, (when - Timer()) * 1000.0)));
}

void EventAcquisition::CloseLink() {
    DisconnectTcpServer(link_);
    CloseComPort(link_);
}

void EventAcquisition::Open() {
    exchange_.Connect([this](bool ok) { Opened(ok); });
}

void EventAcquisition::Opened(bool ok) {
    if (!ok) {
        Lose(SensorLoss::kOpenFailed);
        return;
    }
    exchange_.Start(kCmdFirmwareVersion, 0, [this](const LinkReply& reply) { Identified(reply); });
}

void EventAcquisition::Identified(const LinkReply& reply) {
    if (!reply.Ok() || reply.IsErrorReply()) {
        Lose(SensorLoss::kNoAnswer);
        return;
    }
    const char* data = reinterpret_cast<const char*>(reply.data);
    // The text ends at its first NUL or at the reply length capped to kMaxDataBytes, whichever
    // comes first.
    namedFirmware_.assign(data,
                          strnlen(data, std::min<std::size_t>(reply.header.length, kMaxDataBytes)));
    if (!readGeneralWords_) {
        Online({});
        return;
    }
    exchange_.Start(kCmdReadParameters, GeneralPartNumber(0),
                    [this](const LinkReply& r) { GeneralWordsRead(r); });
}

void EventAcquisition::GeneralWordsRead(const LinkReply& reply) {
    if (!reply.Ok() || reply.IsErrorReply()) {
        Lose(SensorLoss::kNoAnswer);
        return;
    }
    if (reply.header.length < 2 * kGeneralWords) {
        // Too short for what it must carry: a damaged reply, as the blocking read judges it.
        ReportLinkOutcome(link_, LinkOutcome::kBadData, LinkWait::kReply);
        Lose(SensorLoss::kNoAnswer);
        return;
    }
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i < kGeneralWords; ++i)
        words.push_back(reply.Word(i));
    Online(std::move(words));
}

void EventAcquisition::Online(std::vector<std::uint16_t> generalWords) {
    SensorIdentity identity;
    identity.firmware = namedFirmware_;
    // This is only true after an earlier identification by this object, so the first one always
    // reports false.
    identity.firmwareChanged = identified_ && namedFirmware_ != firmware_;
    identity.generalWords = std::move(generalWords);
    firmware_ = namedFirmware_;
    identified_ = true;
    if (events_.identified) events_.identified(identity);
    // The identified callback may have called Stop.
    if (!running_) return;
    tally_ = FailureTally{};
    // The schedule counts from this moment, so the first data request goes out at once.
    due_ = Timer();
    Request();
}

void EventAcquisition::Request() {
    const double started = Timer();
    exchange_.Start(kCmdDataFrame, 0,
                    [this, started](const LinkReply& reply) { Answered(reply, started); });
}

void EventAcquisition::Answered(const LinkReply& reply, double started) {
    // The outcome weighs the read's result together with whether the link can still be used.
    const ReadOutcome outcome = OutcomeOfRead(FrameReadOf(reply.outcome), LinkUsable(link_));
    if (outcome == ReadOutcome::kMeasurement) {
        retryDelay_.Reset();
        DataFrame frame;
        TakeDataFrame(link_, frame);
        // frames_ is never reset, so frame numbers keep rising across reopenings of the link.
        const AcquiredFrame item{frame, frames_++, started, QDateTime::currentMSecsSinceEpoch()};
        if (events_.frame && !events_.frame(item)) {
            Stop();
            return;
        }
        // The frame callback may have called Stop without returning false.
        if (!running_) return;
    } else if (outcome == ReadOutcome::kErrorReply || outcome == ReadOutcome::kDamagedReply) {
        // The lost measurement is reported before the policy decides, even when the next step ends
        // the run.
        if (events_.measurementLost) events_.measurementLost(outcome);
        if (!running_) return;
    }
    switch (StepAfterOutcome(policy_.failures, outcome, tally_)) {
        case PassStep::kEnd:
            Lose(SensorLoss::kNoAnswer);
            return;
        case PassStep::kBackOff: {
            const int delay = retryDelay_.Take();
            if (events_.pausing) events_.pausing(delay);
            if (!running_) return;
            // The back-off counts from now, and the next regular due time is then derived from
            // this one.
            due_ = Timer() + delay;
            At(due_, &EventAcquisition::Request);
            return;
        }
        case PassStep::kContinue:
            break;
    }
    due_ = NextRequestDue(policy_.schedule, interval_, due_, started);
    At(due_, &EventAcquisition::Request);
}

void EventAcquisition::Lose(SensorLoss why) {
    exchange_.Cancel();
    CloseLink();
    // The back-off and reopening share one delay that only a measurement resets, so it runs 1, 2,
    // 4, 8, 10, 10 seconds.
    const int delay = retryDelay_.Take();
    if (events_.lost) events_.lost(why, delay);
    // The lost callback may have called Stop, in which case no reopening is scheduled.
    if (!running_) return;
    At(Timer() + delay, &EventAcquisition::Open);
}
