#pragma once
// The calibration exchanges with the sensor, on plain records: factors and offsets (send and
// read), self calibration, offset detection, the hardware information and the run of data
// frames a white calibration measures. Every function returns 1 on success or -1 when the
// exchange failed; each failure has been reported through the link's report path already.

#include <array>
#include <cstdint>

#include "CalibFile.h"
#include "CalibMath.h"
#include "Commands.h"
#include "DataFrame.h"

class Link;

// The hardware information is only given out against this key.
inline constexpr std::uint16_t kHardwareInfoKey = 11181;

// The parameter of a send or of the offset detection: which three words are meant.
enum CalibTarget : std::uint16_t { kCalibFactors = 0, kCalibOffsets = 1 };

inline constexpr const char* kMsgPlausibilityHead = "INFO!\n";
inline constexpr const char* kMsgPlausibilityTail =
    " PARAMETER IN RAM DID NOT PASS PLAUSIBILITY CHECK AND WERE SET TO DEFAULT VALUE!";

// The factors and offsets as the sensor holds them.
struct CalibValues {
    std::array<std::uint16_t, 3> factors{};  // RED, GREEN, BLUE
    std::array<std::uint16_t, 3> offsets{};
    bool operator==(const CalibValues&) const = default;
};

// What the sensor's own calibration proposes; nothing of it is stored in the sensor.
struct SelfCalibration {
    std::array<std::uint16_t, 3> factors{};
    std::uint16_t setValue = 0;
    std::uint16_t maxDelta = 0;
};

// Command 101: sends three words as factors or offsets. When the sensor reports n > 0 of them
// implausible (reset to defaults), that count is reported through the link's report path and
// the result is still 1: the exchange itself completed.
int SendCalibrationWords(Link& link, CalibTarget target, const std::array<std::uint16_t, 3>& words);

// Command 102: the three factors and three offsets. An error reply or a reply shorter than
// six words leaves values as they were and gives -1 (a short reply is reported as a bad data
// frame).
int ReadCalibration(Link& link, CalibValues& values);

// Command 103: factors, set value and maximum delta as the sensor calculated them (five
// words; shorter replies as above).
int RequestSelfCalibration(Link& link, SelfCalibration& result);

// Command 100 with parameter 1: the sensor measures its offsets (receiver covered).
int DetectOffsets(Link& link);

// Command 194 with the key: the 256 words of hardware information.
int ReadHardwareInfo(Link& link, std::array<std::uint16_t, kHardwareInfoWords>& words);

// What ReadHardwareFileRecord got before it stopped; each later read needs the ones before.
struct HardwareRead {
    bool parameters = false;   // record.parameters holds the set from RAM
    bool calibration = false;  // record.factors and record.offsets hold the sensor's values
    bool info = false;         // record.hardwareInfo holds the 256 words
};

// Reads what the hardware initial file needs from an identified sensor, in the order the file
// has always been made: parameter set `set` from RAM, the calibration values, the hardware
// information; the firmware text is the one the identification read. Stops at the first failed
// read (reported). The parameters are as the sensor sent them: the file holds them as the
// window's controls show them, that is with the values the mode rules force.
HardwareRead ReadHardwareFileRecord(Link& link, HardwareFileRecord& record, int set);

// What the page does around each request of the measurement (all optional).
struct MeasureHooks {
    // Called before request index (0..count-1); returning false ends the measurement there.
    bool (*beforeRequest)(int index, void* context) = nullptr;
    void (*frameArrived)(const DataFrame& frame, void* context) = nullptr;
    void* context = nullptr;
};

struct WhiteMeasurement {
    CalibSums sums;  // raw RED, GREEN, BLUE and spread of the frames that arrived
    // False when the run ended before its last request: the hook ended it, or the sensor
    // stopped answering.
    bool complete = true;
};

// Requests count data frames one after the other and sums the raw RED, GREEN, BLUE and
// spread of those that arrived; frame holds the last one that arrived. A frame that comes
// damaged, or an error reply, is one lost measurement and the run goes on. A request that
// gets no reply (a time-out or a lost connection) ends the run at once: the sensor has
// stopped answering, and every further request would only wait out its time-outs and report
// them again.
WhiteMeasurement MeasureWhite(Link& link, int count, DataFrame& frame,
                              const MeasureHooks& hooks = {});
