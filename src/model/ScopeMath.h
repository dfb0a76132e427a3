#pragma once
// The scope's calculations on plain records: the reordering of the sensor's ring buffers into
// traces, the digital plot arrays, the cycle time and scan frequency with their decimal
// places, the Y range of the analog graph and the cursor readout. No widgets, no link.

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kTraceSamples = 128;
// A trace frame carries the ring buffer and, after it, the ring index of the trigger.
inline constexpr std::size_t kTraceFrameWords = kTraceSamples + 1;
inline constexpr std::size_t kTraceCount = 4;  // red, green, blue line, digital states
inline constexpr std::size_t kDigitalTrace = 3;

enum ScopeTriggerMode : std::uint16_t {
    kTriggerSingleShot = 0,
    kTriggerRisingEdge = 1,
    kTriggerFallingEdge = 2,
    kTriggerColour0 = 3,
    kTriggerIn0 = 4,
};

// The five settings of a scan, in the order they go on the wire.
struct DodidSettings {
    std::uint16_t triggerMode = kTriggerSingleShot;
    std::uint16_t preTrigger = 0;  // samples before the trigger, meant to be 0..128
    std::uint16_t triggerLevel = 0;
    std::uint16_t scanRate = 1;   // the sensor records one value every scanRate scans
    std::uint16_t recSignal = 0;  // 0 RED/GREEN/BLUE, 1 the coordinates of the calculation mode
};

// The trace store: four traces in display order, the trigger position of the last frame
// reordered into it, and the two digital plot arrays built from trace 3. Lives for the run.
struct ScopeTraces {
    std::array<std::array<std::uint16_t, kTraceSamples>, kTraceCount> trace{};
    std::uint16_t triggerPosition = 0;
    std::array<std::uint16_t, kTraceSamples> digitalUpper{};  // bit 0 of each state + 2: 2 or 3
    std::array<std::uint16_t, kTraceSamples> digitalLower{};  // bit 1 of each state: 0 or 1
};

// Ring index of the first sample of a trace: 0 for SINGLE SHOT, otherwise
// (128 - preTrigger + triggerPosition) in 16-bit arithmetic, modulo 128. The trigger sample so
// lands at position preTrigger.
std::uint16_t TraceStartIndex(std::uint16_t triggerMode, std::uint16_t preTrigger,
                              std::uint16_t triggerPosition);

// Reorders one trace frame (129 words: the ring, then the trigger's ring index) into trace
// `index` (0..3) of the store and keeps its trigger position. Other indexes change nothing.
void ReorderTraceFrame(const std::uint16_t* frameWords, std::size_t index,
                       std::uint16_t triggerMode, std::uint16_t preTrigger, ScopeTraces& traces);

// Rebuilds the two digital plot arrays from trace 3.
void BuildDigitalArrays(ScopeTraces& traces);

// Cycle time in ms from the data of a command-105 reply: A / (B * 0.01) with A and B the
// signed 32-bit little-endian values in bytes 0..3 and 4..7. 0.0 when fewer than 8 bytes
// came, when B is 0, or when the result is not a finite positive number.
double CycleTimeFromReply(const std::uint8_t* data, std::size_t length);
// Decimal places of the cycle-time display: 2 up to 1 ms, 1 up to 1000 ms, 0 above.
int CycleTimeDecimals(double cycleMs);
// Scan frequency in Hz: 1000 / T for T > 0, else 0.
double ScanFrequency(double cycleMs);
// Decimal places of the frequency display, by T: 0 up to 1 ms, 3 up to 10000 ms, 6 above.
int ScanFrequencyDecimals(double cycleMs);

// How long a scan may wait for its four trace frames before they count as lost, in seconds;
// 0 means no limit. SINGLE SHOT records at once, so its traces are due after the 128 samples
// (one every scanRate cycles of cycleMs; a scan rate of 0 counts as 1, as the sensor takes
// it): the limit is that recording time and half of it again, plus kScanMarginSec for the
// frames' way to the PC (1072 bytes take 1.1 s at 9600 baud) and a late reply. A cycle time
// not known (0 or less) counts as kScanAssumedCycleMs, a generous guess. The trigger modes
// wait for an event of the process, which no setting bounds: no limit.
inline constexpr double kScanMarginSec = 5.0;
inline constexpr double kScanAssumedCycleMs = 100.0;
double ScanTimeLimit(const DodidSettings& settings, double cycleMs);

// Top of the analog graph's Y axis: 10000 for the s/i/M coordinates (recorded signal 1 with
// calculation mode 1 or 3), 4100 otherwise.
double ScopeYMaximum(std::uint16_t recSignal, int calculationMode);

// Positions of the two cursors of the analog graph, in sample positions and digits.
struct ScopeCursors {
    double x1 = 0, y1 = 0;
    double x2 = 0, y2 = 0;
};

struct CursorReadout {
    double deltaX = 0;  // ms
    int deltaXDecimals = 6;
    int deltaY = 0;  // digits
};

// delta X = |trunc(x1 - x2)| * T * scanRate in ms; delta Y = |trunc(y1) - trunc(y2)|.
CursorReadout ComputeCursorReadout(const ScopeCursors& cursors, double cycleMs,
                                   std::uint16_t scanRate);
// Decimal places of the delta-X display: 6 up to 1 ms, 3 up to 1000 ms, 0 above.
int DeltaXDecimals(double deltaXMs);
