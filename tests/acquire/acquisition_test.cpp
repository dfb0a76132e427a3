// The acquisition pump on the line in memory: each schedule's request times on a clock the test
// drives, every failure outcome under every failure action, the stop token at each of the
// pump's waits, and the triggered output switched off however the run ends. Reply bytes are
// built with the frame codec; expected times and counts are worked out by hand in each case.
#include <QTimer>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Acquisition.h"
#include "AcquisitionPolicies.h"
#include "MemoryBackend.h"
#include "link/link_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A reply with no data part: an acknowledgement, or error reply 1 (command 0, parameter 1).
Bytes Header(std::uint8_t command, std::uint16_t parameter) {
    const std::uint8_t none[1] = {0};
    Bytes frame(kHeaderSize);
    EncodeHeader(frame.data(), command, parameter, 0, Crc8(none, 0, 0));
    return frame;
}

// A data frame (command 8, 20 words) whose RED word is red; damaged: its data check fails.
Bytes DataFrameBytes(std::uint16_t red, bool damaged = false) {
    Bytes data(2 * kDataFrameWords, 0);
    data[0] = static_cast<std::uint8_t>(red & 0xFF);
    data[1] = static_cast<std::uint8_t>(red >> 8);
    Bytes frame(kHeaderSize);
    EncodeHeader(frame.data(), kCmdDataFrame, 0, static_cast<std::uint16_t>(data.size()),
                 Crc8(data.data(), 0, data.size()));
    if (damaged) data[5] ^= 0x01;
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

// The (command, parameter) of every request the program wrote: none of them has a data part.
std::vector<std::pair<int, int>> Requests(const Bytes& written) {
    std::vector<std::pair<int, int>> requests;
    for (std::size_t at = 0; at + kHeaderSize <= written.size(); at += kHeaderSize)
        requests.emplace_back(written[at + 1], written[at + 2] | (written[at + 3] << 8));
    return requests;
}

// A clock the test moves: waits jump to their deadline (late by wakeLate, as a real wake-up
// is), and a frame sink adds the time its request took.
struct DrivenClock {
    double now = 100.0;
    double wakeLate = 0.0;
    AcquisitionClock Clock() {
        return {[this] { return now; },
                [this](double deadline) { now = std::max(now, deadline + wakeLate); }};
    }
};

class AcquisitionTest : public LinkFixture {
  protected:
    void SetUp() override {
        LinkFixture::SetUp();
        line.Reset();
        SetLinkBackend(link, &line);
        line.Open(link.settings);
        // A silent line costs a moment, not the protocol's 3 s.
        link.settings.replyHeaderWait = 0.15;
        link.settings.replyDataWait = 0.15;
    }
    void TearDown() override {
        SetLinkBackend(link, nullptr);
        LinkFixture::TearDown();
    }

    AcquisitionConfig Requested(SchedulePolicy schedule, double interval,
                                FailurePolicy failures = {}) {
        return {{"test", FrameSource::kRequested, schedule, failures}, interval, {}, &link};
    }

    MemoryBackend line;
    DataFrame frame;
};

// ---- Schedules ---------------------------------------------------------------------------

struct ScheduleCase {
    const char* name;
    SchedulePolicy schedule;
    double interval;
    std::vector<double> took;  // how long each request and its handling took
    double wakeLate;
    std::vector<double> starts;  // expected request starts, from the run's start
    friend void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }
};

class Schedule : public AcquisitionTest, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(Schedule, RequestsStartWhenThePolicySays) {
    const ScheduleCase& c = GetParam();
    for (std::size_t i = 0; i < c.took.size(); ++i)
        line.Queue(DataFrameBytes(static_cast<std::uint16_t>(i)));
    DrivenClock clock;
    clock.wakeLate = c.wakeLate;
    const double t0 = clock.now;
    std::vector<double> starts;
    AcquisitionSinks sinks;
    sinks.frames.push_back([&](const AcquiredFrame& item) {
        starts.push_back(item.monotonic - t0);
        clock.now += c.took[item.index];
        return true;
    });
    StopToken stop;
    stop.requestLimit = c.took.size();
    const AcquisitionResult result =
        RunAcquisition(Requested(c.schedule, c.interval), stop, sinks, frame, clock.Clock());
    EXPECT_EQ(result.end, AcquisitionEnd::kDone);
    ASSERT_EQ(starts.size(), c.starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i], c.starts[i], 1e-9) << "request " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Schedule,
    ::testing::Values(
        // Request 1 takes 0.30 s: request 2 may start 0.25 s after 0.25, but its reply came
        // at 0.55; request 3 counts from 0.55.
        ScheduleCase{"MinimumGapSlowRequestDelaysTheRest",
                     SchedulePolicy::kMinimumGap,
                     0.25,
                     {0.01, 0.30, 0.01, 0.01},
                     0.0,
                     {0.0, 0.25, 0.55, 0.80}},
        // The same requests on a grid: request 2 starts late at 0.55, request 3 keeps 0.75.
        ScheduleCase{"FixedGridKeepsItsPointsAfterASlowRequest",
                     SchedulePolicy::kFixedGrid,
                     0.25,
                     {0.01, 0.30, 0.01, 0.01},
                     0.0,
                     {0.0, 0.25, 0.55, 0.75}},
        // Request 1 takes 0.60 s: request 2 starts at 0.85, more than an interval after its
        // point 0.50. The grid starts anew at 0.85: request 3 goes at once (0.86), request 4
        // at 0.85 + 0.25; the missed points 0.75 and 1.00 are not made up.
        ScheduleCase{"FixedGridRestartsAfterARequestAWholeIntervalLate",
                     SchedulePolicy::kFixedGrid,
                     0.25,
                     {0.01, 0.60, 0.01, 0.01, 0.01},
                     0.0,
                     {0.0, 0.25, 0.85, 0.86, 1.10}},
        ScheduleCase{"AsFastAsTheLinkAllowsIgnoresTheInterval",
                     SchedulePolicy::kAsFastAsLinkAllows,
                     0.25,
                     {0.01, 0.02, 0.03},
                     0.0,
                     {0.0, 0.01, 0.03}},
        // Every wake-up 1 ms late: the minimum gap adds it to each period ...
        ScheduleCase{"MinimumGapLateWakeUpsAddUp",
                     SchedulePolicy::kMinimumGap,
                     0.25,
                     {0.01, 0.01, 0.01, 0.01},
                     0.001,
                     {0.0, 0.251, 0.502, 0.753}},
        // ... the grid does not.
        ScheduleCase{"FixedGridLateWakeUpsDoNotAddUp",
                     SchedulePolicy::kFixedGrid,
                     0.25,
                     {0.01, 0.01, 0.01, 0.01},
                     0.001,
                     {0.0, 0.251, 0.501, 0.751}}),
    [](const auto& info) { return std::string(info.param.name); });

// Over many periods with every wake-up late: the grid stays within one wake-up of its points,
// the minimum gap never starts two requests closer than the interval.
TEST_F(AcquisitionTest, GridIsFreeOfDriftAndMinimumGapNeverUnderTheInterval) {
    constexpr int kPeriods = 400;
    constexpr double kInterval = 0.25;
    constexpr double kLate = 0.002;
    for (SchedulePolicy schedule : {SchedulePolicy::kFixedGrid, SchedulePolicy::kMinimumGap}) {
        line.Reset();
        line.Open(link.settings);
        for (int i = 0; i < kPeriods; ++i)
            line.Queue(DataFrameBytes(1));
        DrivenClock clock;
        clock.wakeLate = kLate;
        const double t0 = clock.now;
        std::vector<double> starts;
        AcquisitionSinks sinks;
        sinks.frames.push_back([&](const AcquiredFrame& item) {
            starts.push_back(item.monotonic - t0);
            // Requests of 10 .. 100 ms, in a pattern.
            clock.now += 0.01 * static_cast<double>(1 + item.index % 10);
            return true;
        });
        StopToken stop;
        stop.requestLimit = kPeriods;
        RunAcquisition(Requested(schedule, kInterval), stop, sinks, frame, clock.Clock());
        ASSERT_EQ(starts.size(), static_cast<std::size_t>(kPeriods));
        if (schedule == SchedulePolicy::kFixedGrid) {
            for (int k = 1; k < kPeriods; ++k)
                EXPECT_NEAR(starts[k], k * kInterval + kLate, 1e-6) << "request " << k;
        } else {
            for (int k = 1; k < kPeriods; ++k)
                EXPECT_GE(starts[k] - starts[k - 1], kInterval) << "request " << k;
            // Each period is 2 ms long: 399 of them.
            EXPECT_NEAR(starts.back(), (kPeriods - 1) * (kInterval + kLate), 1e-6);
        }
    }
}

// ---- Outcomes x failure actions --------------------------------------------------------

enum class Bad { kErrorReply, kDamaged, kNoReply, kLinkLost };

struct OutcomeCase {
    const char* name;
    Bad bad;
    FailureAction action;
    ReadOutcome seen;  // the outcome of the first pass
    AcquisitionEnd end;
    std::uint64_t requests, frames, lost;
    int backOffs;
    friend void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }
};

class Outcome : public AcquisitionTest, public ::testing::WithParamInterface<OutcomeCase> {};

// A bad first request, then a good frame (none on a lost link); two requests at most.
TEST_P(Outcome, FailureActionDecidesTheRun) {
    const OutcomeCase& c = GetParam();
    switch (c.bad) {
        case Bad::kErrorReply:
            line.Queue(Header(0, 1));
            line.Queue(DataFrameBytes(7));
            break;
        case Bad::kDamaged:
            line.Queue(DataFrameBytes(6, true));
            line.Queue(DataFrameBytes(7));
            break;
        case Bad::kNoReply:
            // Due after the first request's 0.15 s wait, inside the second one's.
            line.Queue(DataFrameBytes(7), 0.25);
            break;
        case Bad::kLinkLost:
            line.HangUp();
            break;
    }
    FailurePolicy failures{c.action, c.action, c.action, c.action, 1};
    AcquisitionConfig config = Requested(SchedulePolicy::kAsFastAsLinkAllows, 0.0, failures);
    int backOffs = 0;
    config.backOff = [&] {
        ++backOffs;
        return 0.0;
    };
    std::vector<ReadOutcome> outcomes;
    std::vector<std::uint16_t> reds;
    AcquisitionSinks sinks;
    sinks.frames.push_back([&](const AcquiredFrame& item) {
        reds.push_back(item.frame.words[kDwRed]);
        return true;
    });
    sinks.pass = [&](const AcquisitionPass& pass) { outcomes.push_back(pass.outcome); };
    std::int16_t running = 1;
    StopToken stop;
    stop.running = &running;
    stop.requestLimit = 2;
    const AcquisitionResult result = RunAcquisition(config, stop, sinks, frame);

    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(result.requests, c.requests);
    EXPECT_EQ(result.frames, c.frames);
    EXPECT_EQ(result.tally.lost, c.lost);
    EXPECT_EQ(backOffs, c.backOffs);
    ASSERT_FALSE(outcomes.empty());
    EXPECT_EQ(outcomes.front(), c.seen);
    EXPECT_EQ(outcomes.size(), c.requests);  // every pass is told, failed ones included
    // Only the good frame reached the sinks: nothing of the bad reply.
    EXPECT_EQ(reds, c.frames == 1 ? std::vector<std::uint16_t>{7} : std::vector<std::uint16_t>{});
    EXPECT_EQ(running, 0);  // cleared when the run ended
}

constexpr auto kEnd = FailureAction::kEnd;
constexpr auto kSkip = FailureAction::kSkip;
constexpr auto kRetry = FailureAction::kRetry;

INSTANTIATE_TEST_SUITE_P(
    Cases, Outcome,
    ::testing::Values(OutcomeCase{"ErrorReplyEnds", Bad::kErrorReply, kEnd,
                                  ReadOutcome::kErrorReply, AcquisitionEnd::kLinkFailed, 1, 0, 0,
                                  0},
                      OutcomeCase{"ErrorReplySkipped", Bad::kErrorReply, kSkip,
                                  ReadOutcome::kErrorReply, AcquisitionEnd::kDone, 2, 1, 1, 0},
                      OutcomeCase{"ErrorReplyRetried", Bad::kErrorReply, kRetry,
                                  ReadOutcome::kErrorReply, AcquisitionEnd::kDone, 2, 1, 1, 1},
                      OutcomeCase{"DamagedEnds", Bad::kDamaged, kEnd, ReadOutcome::kDamagedReply,
                                  AcquisitionEnd::kLinkFailed, 1, 0, 0, 0},
                      OutcomeCase{"DamagedSkipped", Bad::kDamaged, kSkip,
                                  ReadOutcome::kDamagedReply, AcquisitionEnd::kDone, 2, 1, 1, 0},
                      OutcomeCase{"DamagedRetried", Bad::kDamaged, kRetry,
                                  ReadOutcome::kDamagedReply, AcquisitionEnd::kDone, 2, 1, 1, 1},
                      OutcomeCase{"NoReplyEnds", Bad::kNoReply, kEnd, ReadOutcome::kNoReply,
                                  AcquisitionEnd::kLinkFailed, 1, 0, 0, 0},
                      OutcomeCase{"NoReplySkipped", Bad::kNoReply, kSkip, ReadOutcome::kNoReply,
                                  AcquisitionEnd::kDone, 2, 1, 1, 0},
                      OutcomeCase{"NoReplyRetried", Bad::kNoReply, kRetry, ReadOutcome::kNoReply,
                                  AcquisitionEnd::kDone, 2, 1, 1, 1},
                      OutcomeCase{"LinkLostEnds", Bad::kLinkLost, kEnd, ReadOutcome::kLinkLost,
                                  AcquisitionEnd::kLinkFailed, 1, 0, 0, 0},
                      // Nothing comes over a lost link: both requests are lost. The back-off
                      // follows the first; after the second the request limit ends the run first.
                      OutcomeCase{"LinkLostSkipped", Bad::kLinkLost, kSkip, ReadOutcome::kLinkLost,
                                  AcquisitionEnd::kDone, 2, 0, 2, 0},
                      OutcomeCase{"LinkLostRetried", Bad::kLinkLost, kRetry, ReadOutcome::kLinkLost,
                                  AcquisitionEnd::kDone, 2, 0, 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The back-off comes after retryAfter lost measurements in a row and after every further one;
// a measurement ends the row.
TEST(AcquisitionSteps, RetryBacksOffFromTheNthLostInARow) {
    const FailurePolicy policy{kRetry, kRetry, kEnd, kEnd, 3};
    FailureTally tally;
    const ReadOutcome e = ReadOutcome::kErrorReply;
    const ReadOutcome m = ReadOutcome::kMeasurement;
    const std::vector<std::pair<ReadOutcome, PassStep>> steps = {
        {e, PassStep::kContinue},
        {e, PassStep::kContinue},
        {e, PassStep::kBackOff},
        {e, PassStep::kBackOff},
        {m, PassStep::kContinue},
        {e, PassStep::kContinue},
        {ReadOutcome::kNoReply, PassStep::kEnd}};
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(StepAfterOutcome(policy, steps[i].first, tally), steps[i].second) << i;
    EXPECT_EQ(tally.lost, 5u);
}

// ---- Stop token ---------------------------------------------------------------------------

enum class StopAt { kBeforeTheFirstRequest, kInTheHookBeforeARequest, kInTheGap, kInABackOff };
enum class Stopper { kRunningFlag, kAskedPredicate };

struct StopCase {
    const char* name;
    StopAt at;
    Stopper by;
    std::uint64_t requests;  // sent before the run stopped
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class Stop : public AcquisitionTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(Stop, EndsTheRunAtThatWait) {
    const StopCase& c = GetParam();
    for (int i = 0; i < 3; ++i)
        line.Queue(c.at == StopAt::kInABackOff ? Header(0, 1) : DataFrameBytes(1));
    std::int16_t running = 1;
    bool asked = false;
    const auto askStop = [&] {
        if (c.by == Stopper::kRunningFlag) running = 0;
        if (c.by == Stopper::kAskedPredicate) asked = true;
    };
    StopToken stop;
    stop.running = &running;
    stop.asked = [&] { return asked; };
    stop.requestLimit = 3;
    if (c.at == StopAt::kBeforeTheFirstRequest) askStop();

    AcquisitionConfig config =
        Requested(SchedulePolicy::kMinimumGap, 5.0, {kRetry, kRetry, kEnd, kEnd, 1});
    config.backOff = [] { return 5.0; };
    AcquisitionSinks sinks;
    sinks.beforeRequest = [&](std::uint64_t sent) {
        return !(c.at == StopAt::kInTheHookBeforeARequest && sent == 1);
    };
    // The pump's waits: the operator's STOP comes while one of them sleeps. Time stands still,
    // so a wait that did not look at the token again would never end.
    DrivenClock clock;
    int waits = 0;
    AcquisitionClock driven = clock.Clock();
    driven.waitUntil = [&](double deadline) {
        ++waits;
        if (c.at == StopAt::kInTheGap || c.at == StopAt::kInABackOff) {
            askStop();
        } else {
            clock.now = std::max(clock.now, deadline);
        }
    };
    const AcquisitionResult result = RunAcquisition(config, stop, sinks, frame, driven);

    EXPECT_EQ(result.end, AcquisitionEnd::kStopped);
    EXPECT_EQ(result.requests, c.requests);
    EXPECT_EQ(Requests(line.written()).size(), c.requests);
    // The gap after the first request is slept through unless the stop came before it.
    EXPECT_EQ(waits, c.at == StopAt::kBeforeTheFirstRequest ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Stop,
    ::testing::Values(StopCase{"FlagBeforeTheFirstRequest", StopAt::kBeforeTheFirstRequest,
                               Stopper::kRunningFlag, 0},
                      StopCase{"AskedBeforeTheFirstRequest", StopAt::kBeforeTheFirstRequest,
                               Stopper::kAskedPredicate, 0},
                      StopCase{"HookBeforeTheSecondRequest", StopAt::kInTheHookBeforeARequest,
                               Stopper::kRunningFlag, 1},
                      StopCase{"FlagInTheGap", StopAt::kInTheGap, Stopper::kRunningFlag, 1},
                      StopCase{"AskedInTheGap", StopAt::kInTheGap, Stopper::kAskedPredicate, 1},
                      StopCase{"FlagInABackOff", StopAt::kInABackOff, Stopper::kRunningFlag, 1},
                      StopCase{"AskedInABackOff", StopAt::kInABackOff, Stopper::kAskedPredicate,
                               1}),
    [](const auto& info) { return std::string(info.param.name); });

// A duration ends the run in the wait where it runs out: requests at 0, 0.25, 0.50 and 0.75 s
// of a 0.9 s run, and the wait for 1.00 ends at 0.9 s with the run done.
TEST_F(AcquisitionTest, DurationEndsTheRunInTheWaitWhereItRunsOut) {
    for (int i = 0; i < 6; ++i)
        line.Queue(DataFrameBytes(1));
    DrivenClock clock;
    const double t0 = clock.now;
    double lastWake = 0.0;
    AcquisitionClock driven = clock.Clock();
    driven.waitUntil = [&](double deadline) {
        lastWake = deadline - t0;
        clock.now = std::max(clock.now, deadline);
    };
    AcquisitionSinks sinks;
    sinks.frames.push_back([&](const AcquiredFrame&) {
        clock.now += 0.01;
        return true;
    });
    StopToken stop;
    stop.duration = 0.9;
    const AcquisitionResult result =
        RunAcquisition(Requested(SchedulePolicy::kMinimumGap, 0.25), stop, sinks, frame, driven);
    EXPECT_EQ(result.end, AcquisitionEnd::kDone);
    EXPECT_EQ(result.requests, 4u);
    EXPECT_NEAR(lastWake, 0.9, 1e-9);
}

// A sink that cannot take a frame ends the run at once: the sinks after it do not see the
// frame, and the pass is not told.
TEST_F(AcquisitionTest, SinkThatFailsEndsTheRunAtOnce) {
    line.Queue(DataFrameBytes(1));
    line.Queue(DataFrameBytes(2));
    int later = 0;
    int passes = 0;
    AcquisitionSinks sinks;
    sinks.frames.push_back([](const AcquiredFrame&) { return false; });
    sinks.frames.push_back([&](const AcquiredFrame&) { return ++later, true; });
    sinks.pass = [&](const AcquisitionPass&) { ++passes; };
    const AcquisitionResult result = RunAcquisition(
        Requested(SchedulePolicy::kAsFastAsLinkAllows, 0.0), StopToken{}, sinks, frame);
    EXPECT_EQ(result.end, AcquisitionEnd::kSinkFailed);
    EXPECT_EQ(result.requests, 1u);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(passes, 0);
}

// ---- Triggered output ---------------------------------------------------------------------

enum class TriggeredEnd {
    kSwitchOnRefused,
    kFrameLimit,
    kStoppedAfterAFrame,  // a frame still on its way is delivered too
    kStoppedWhileWaiting,
    kDamagedFrameEndsTheStream,
    kErrorReplyInTheStream,
    kSinkFails,
    kLinkLostWhileWaiting,
};

struct TriggeredCase {
    const char* name;
    TriggeredEnd how;
    AcquisitionEnd end;
    std::vector<std::uint16_t> reds;  // the frames the sinks took, in order
    friend void PrintTo(const TriggeredCase& c, std::ostream* os) { *os << c.name; }
};

class Triggered : public AcquisitionTest, public ::testing::WithParamInterface<TriggeredCase> {};

TEST_P(Triggered, OutputIsSwitchedOffWhateverEndedTheRun) {
    const TriggeredCase& c = GetParam();
    const Bytes on = Header(kCmdTriggeredOutput, 1);
    const Bytes off = Header(kCmdTriggeredOutput, 0);
    std::uint64_t frameLimit = 0;
    switch (c.how) {
        case TriggeredEnd::kSwitchOnRefused:
            line.Queue(Header(0, 1));
            line.Queue(off);
            break;
        case TriggeredEnd::kFrameLimit:
            frameLimit = 1;
            line.Queue(on);
            line.Queue(DataFrameBytes(11));
            line.Queue(off);
            break;
        case TriggeredEnd::kStoppedAfterAFrame:
            line.Queue(on);
            line.Queue(DataFrameBytes(11));
            line.Queue(DataFrameBytes(12));  // sent before the sensor took the switch-off
            line.Queue(off);
            break;
        case TriggeredEnd::kStoppedWhileWaiting:
            line.Queue(on);
            line.Queue(off, 0.1);  // long after the stop
            break;
        case TriggeredEnd::kDamagedFrameEndsTheStream:
            line.SetEndsStreamOnBadFrame(true);
            line.Queue(on);
            line.Queue(DataFrameBytes(11));
            line.Queue(DataFrameBytes(12, true));
            line.Queue(off);
            break;
        case TriggeredEnd::kErrorReplyInTheStream:
            line.Queue(on);
            line.Queue(Header(0, 2));
            line.Queue(off);
            break;
        case TriggeredEnd::kSinkFails:
            line.Queue(on);
            line.Queue(DataFrameBytes(11));
            line.Queue(off);
            break;
        case TriggeredEnd::kLinkLostWhileWaiting:
            line.Queue(on);
            line.HangUp();
            break;
    }
    std::int16_t running = 0;  // raised once the sensor took the switch-on
    StopToken stop;
    stop.running = &running;
    stop.frameLimit = frameLimit;
    std::vector<std::uint16_t> reds;
    AcquisitionSinks sinks;
    sinks.started = [&] {
        running = 1;
        if (c.how == TriggeredEnd::kStoppedWhileWaiting)
            QTimer::singleShot(0, [&running] { running = 0; });
    };
    sinks.frames.push_back([&](const AcquiredFrame& item) {
        reds.push_back(item.frame.words[kDwRed]);
        if (c.how == TriggeredEnd::kStoppedAfterAFrame) running = 0;
        return c.how != TriggeredEnd::kSinkFails;
    });
    const AcquisitionConfig config{kTriggeredRecordingAcquisition, 0.0, {}, &link};
    const AcquisitionResult result = RunAcquisition(config, stop, sinks, frame);

    EXPECT_EQ(result.end, c.end);
    const std::vector<std::pair<int, int>> sent = Requests(line.written());
    const std::vector<std::pair<int, int>> expected = {{kCmdTriggeredOutput, 1},
                                                       {kCmdTriggeredOutput, 0}};
    EXPECT_EQ(sent, expected);
    if (c.how == TriggeredEnd::kSinkFails) {
        EXPECT_EQ(reds, std::vector<std::uint16_t>{11});  // taken, then refused
    } else {
        EXPECT_EQ(reds, c.reds);
    }
    EXPECT_EQ(running, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Triggered,
    ::testing::Values(
        TriggeredCase{
            "SwitchOnRefused", TriggeredEnd::kSwitchOnRefused, AcquisitionEnd::kLinkFailed, {}},
        TriggeredCase{"FrameLimit", TriggeredEnd::kFrameLimit, AcquisitionEnd::kDone, {11}},
        TriggeredCase{"StoppedAfterAFrame",
                      TriggeredEnd::kStoppedAfterAFrame,
                      AcquisitionEnd::kStopped,
                      {11, 12}},
        TriggeredCase{"StoppedWhileWaiting",
                      TriggeredEnd::kStoppedWhileWaiting,
                      AcquisitionEnd::kStopped,
                      {}},
        TriggeredCase{"DamagedFrameEndsTheStream",
                      TriggeredEnd::kDamagedFrameEndsTheStream,
                      AcquisitionEnd::kLinkFailed,
                      {11}},
        TriggeredCase{"ErrorReplyInTheStream",
                      TriggeredEnd::kErrorReplyInTheStream,
                      AcquisitionEnd::kLinkFailed,
                      {}},
        TriggeredCase{"SinkFails", TriggeredEnd::kSinkFails, AcquisitionEnd::kSinkFailed, {}},
        TriggeredCase{"LinkLostWhileWaiting",
                      TriggeredEnd::kLinkLostWhileWaiting,
                      AcquisitionEnd::kLinkFailed,
                      {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
