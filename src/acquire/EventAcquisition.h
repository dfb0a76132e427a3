#pragma once
// One sensor's stream of requested data frames, driven by events instead of waits: every
// exchange returns at once (LinkExchange) and a timer brings the next step, so one event loop
// serves many sensors and a silent or lost one costs the others nothing. The decisions are the
// blocking pump's (NextRequestDue, OutcomeOfRead, StepAfterOutcome) with the configuration's
// schedule and failure policy.
//
// The sensor's turns: the link is opened, the sensor names itself (firmware text) and, when
// asked, gives the general words of parameter set 0; then data frames flow at the schedule
// until an outcome whose action is kEnd. A lost sensor's link is closed and opened again after
// the back-off (1 s doubling to 10 s, back to 1 s with the next measurement), for as long as
// the stream runs. It says nothing itself: the link reports its failures, the owner chooses
// its own words for the events below.

#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Acquisition.h"
#include "AcquisitionPolicies.h"
#include "LinkExchange.h"

// What the sensor told when it answered on a link opened anew.
struct SensorIdentity {
    std::string firmware;
    // Named before (on an earlier opening) with another firmware text.
    bool firmwareChanged = false;
    // Parameter set 0's general words, when they were asked for; empty otherwise.
    std::vector<std::uint16_t> generalWords;
};

// Why the sensor is lost.
enum class SensorLoss {
    kOpenFailed,  // the link could not be opened (reported: the link's open failure)
    kNoAnswer,    // no usable reply to the identification, or the run ended on its outcome
};

struct EventAcquisitionEvents {
    // The sensor named itself; data frames are asked for from now on.
    std::function<void(const SensorIdentity&)> identified;
    // Each measurement. false stops the stream (the owner cannot take more frames).
    std::function<bool(const AcquiredFrame&)> frame;
    // The sensor answered a data request with an error reply or a damaged one: one measurement
    // is lost, the link stays.
    std::function<void(ReadOutcome outcome)> measurementLost;
    // Too many measurements lost in a row: the next request waits out the back-off, the link
    // kept.
    std::function<void(int delaySeconds)> pausing;
    // The sensor is lost: its link is closed and opened again in delaySeconds.
    std::function<void(SensorLoss why, int delaySeconds)> lost;
};

class EventAcquisition {
  public:
    // A configuration of the requested source (kWatcherAcquisition); interval as the blocking
    // pump takes it. readGeneralWords: each identification also reads set 0's general words.
    EventAcquisition(Link& link, const AcquisitionPolicy& policy, double interval,
                     bool readGeneralWords, EventAcquisitionEvents events);
    ~EventAcquisition();
    EventAcquisition(const EventAcquisition&) = delete;
    EventAcquisition& operator=(const EventAcquisition&) = delete;

    // Opens the link and goes on by itself from the event loop.
    void Start();
    // Ends the stream: the exchange under way is abandoned, the link closed, no event follows.
    // May be called from inside an event.
    void Stop();
    bool Running() const { return running_; }

  private:
    void Open();
    void Opened(bool ok);
    void Identified(const LinkReply& reply);
    void GeneralWordsRead(const LinkReply& reply);
    // The sensor named itself (and gave its words, when asked): the event, then data frames.
    void Online(std::vector<std::uint16_t> generalWords);
    void Request();
    void Answered(const LinkReply& reply, double started);
    void Lose(SensorLoss why);
    void CloseLink();
    void At(double when, void (EventAcquisition::*step)());

    Link& link_;
    AcquisitionPolicy policy_;
    double interval_;
    bool readGeneralWords_;
    EventAcquisitionEvents events_;
    LinkExchange exchange_;
    QTimer timer_;
    void (EventAcquisition::*next_)() = nullptr;
    bool running_ = false;
    RetryDelay retryDelay_;
    FailureTally tally_;
    double due_ = 0.0;
    std::uint64_t frames_ = 0;
    std::string firmware_;       // as the last identification gave it
    std::string namedFirmware_;  // the identification under way
    bool identified_ = false;
};
