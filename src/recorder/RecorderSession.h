#pragma once
// One recording, for every front end: which requests go out and when, which replies are
// measurements, and when the recording ends. The front end only writes the lines, shows the
// progress and owns the stop flag.

#include <cstdint>
#include <functional>

#include "DataFrame.h"

class Link;

// Why a recording ended.
enum class RecordingEnd {
    kDone,        // the number of frames asked for is in
    kStopped,     // the stop flag was cleared (STOP, the mode ring, Ctrl+C, closing)
    kLinkFailed,  // an exchange failed or the sensor sent an error reply (already reported)
    kLineFailed,  // a line could not be written: the recording ended at once
};

struct RecordingSink {
    // A measurement came in: write its line. false when it could not be written.
    std::function<bool(const DataFrame& frame)> line;
    // After every request of a timed recording (also one that brought no measurement) and
    // after every line of a triggered one: how many there have been so far. A triggered
    // recording also tells 0 once the sensor has taken the switch-on.
    std::function<void(std::uint32_t passes)> progress;
    // Whether a stop was asked for while the triggered output was being switched on (the flag
    // is only raised once the sensor has taken the switch-on). Optional.
    std::function<bool()> stopAsked;
};

// One data frame per interval, each interval counted from the start of the request before
// it, so two requests are never closer together than the interval (raised to the minimum
// when below it). A request that took the whole interval, or a process that stood still, is
// followed by the next request at once and the count goes on from that one. count requests
// (0: until stopped); an error reply or a failed exchange writes no line and ends the
// recording, as does a failure reported while it waits for the next request (a server that
// closed the connection). Runs while running is 1; clears it on return.
RecordingEnd RunTimedRecording(Link& link, double interval, std::uint32_t count,
                               const RecordingSink& sink, std::int16_t& running);

// Switches the sensor's triggered output on and writes a line for every frame it then sends,
// until count lines (0: until stopped), the stop flag, or a failure. The output is switched off
// in every case, switching on failed included; frames that were still on their way when the
// recording was stopped or complete are written too, up to the count. Sets running to 1 once
// the sensor has taken the switch-on (unless sink.stopAsked says otherwise), runs while it
// stays 1, and clears it before switching off.
RecordingEnd RunTriggeredRecording(Link& link, std::uint32_t count, const RecordingSink& sink,
                                   std::int16_t& running);
