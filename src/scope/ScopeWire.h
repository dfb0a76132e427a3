#pragma once
// The scope's exchanges with the sensor on plain records: the cycle-time measurement
// (command 105), the start of a scan with the reception of its four trace frames (command 110,
// parameter 1) and the break (command 110, parameter 0). Every link failure is reported
// through the link's one report path before these return.

#include <cstdint>
#include <vector>

#include "Commands.h"
#include "ScopeFile.h"
#include "ScopeMath.h"

class Link;

inline constexpr std::uint16_t kScopeParamBreak = 0;
inline constexpr std::uint16_t kScopeParamStart = 1;

// State of the scope kept for the whole run.
struct ScopeState {
    double cycleTime = 0.0;     // T in ms; 0.0 until measured or after a failed measurement
    std::int16_t scanning = 0;  // 1 from a started scan until BREAK (or the window closing)
    ScopeTraces traces;
    // The scan settings of the traces in the store as the scope page showed them (captions and
    // shown values, the cycle time among them) when their scan started; filled when a scan's
    // traces are plotted, empty before the first. The printed report lists these: the page may
    // show other settings by the time the traces are printed.
    std::vector<ScopeReportSetting> traceSettings;
};

extern ScopeState g_scope;

// Command 105: the cycle time T in ms, 0.0 when the exchange failed or its reply cannot give a
// finite positive time.
double MeasureCycleTime(Link& link);

// Sends the start of a scan with the five settings: 1 when the sensor acknowledged it, -1 when
// the exchange failed (reported; nothing more is sent).
int SendScanStart(Link& link, const DodidSettings& settings);

// Outcome of the wait for a scan's trace frames.
enum class ScanResult {
    kComplete,  // all four frames were awaited: plot the store
    kStopped,   // *scanning dropped to 0 before the traces came: plot nothing
    kFailed,    // reported failure (transport lost, or a bad frame over TCP): plot nothing
};

// Waits, with no time limit, for the four trace frames (red, green, blue, digital) and reorders
// each good one into traces; the digital plot arrays are rebuilt when all four were awaited.
// Serial: a bad frame is reported and its trace keeps its values; the others are still awaited.
// TCP: a bad frame is reported and ends the wait; frames reordered before it stay in the store.
ScanResult ReceiveScanTraces(Link& link, const DodidSettings& settings, ScopeTraces& traces,
                             const std::int16_t* scanning);

// Command 110 with parameter 0; its result is not examined.
void SendScanBreak(Link& link);
