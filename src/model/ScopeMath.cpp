/*
 * Turns raw sensor data into what the scope page shows. Trace frames are rotated so the trigger
 * sample lands at the pre-trigger position, and trace 3's two-bit states are split into two plot
 * lanes. A command-105 reply gives the cycle time, from which the frequency, the scan time limit
 * and the cursor delta X follow. BuildDigitalArrays reads the store, so it belongs after trace 3
 * has been reordered into it.
 */
#include "ScopeMath.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Assembles the bytes in little-endian order whatever the host's order. The memcpy then takes the
// unsigned bit pattern as the signed value, so bytes FF FF FF FF read as -1.
std::int32_t Le32(const std::uint8_t* p) {
    const std::uint32_t u =
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    std::int32_t v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// A double truncated towards zero, held inside the int range (a cursor dragged far outside
// the graph must not overflow the conversion).
long long TruncClamped(double v) {
    // NaN and infinity give 0, because converting them to an integer is undefined.
    if (!std::isfinite(v)) return 0;
    // 1e15 is far inside long long, so the difference of two clamped values cannot overflow
    // either.
    constexpr double kLimit = 1e15;
    if (v > kLimit) v = kLimit;
    if (v < -kLimit) v = -kLimit;
    return static_cast<long long>(std::trunc(v));
}

}  // namespace

std::uint16_t TraceStartIndex(std::uint16_t triggerMode, std::uint16_t preTrigger,
                              std::uint16_t triggerPosition) {
    if (triggerMode == kTriggerSingleShot) return 0;
    // Example: preTrigger 10 and triggerPosition 5 give 123, so ring slot 5 (the trigger) ends up
    // at output position 10. A wrap past 65536 keeps the residue, because 65536 is a multiple of
    // 128.
    const auto index = static_cast<std::uint16_t>(kTraceSamples - preTrigger + triggerPosition);
    return static_cast<std::uint16_t>(index % kTraceSamples);
}

void ReorderTraceFrame(const std::uint16_t* frameWords, std::size_t index,
                       std::uint16_t triggerMode, std::uint16_t preTrigger, ScopeTraces& traces) {
    if (!frameWords || index >= kTraceCount) return;
    traces.triggerPosition = frameWords[kTraceSamples];
    std::uint16_t ring = TraceStartIndex(triggerMode, preTrigger, traces.triggerPosition);
    for (std::size_t j = 0; j < kTraceSamples; ++j) {
        // Reading wraps: a start of 123 reads slots 123..127, then 0..122.
        traces.trace[index][j] = frameWords[ring % kTraceSamples];
        ring = static_cast<std::uint16_t>(ring + 1);
    }
}

void BuildDigitalArrays(ScopeTraces& traces) {
    const auto& states = traces.trace[kDigitalTrace];
    for (std::size_t j = 0; j < kTraceSamples; ++j) {
        // The offset of 2 puts the upper lane (2..3) above the lower lane (0..1), so both plot on
        // one axis.
        traces.digitalUpper[j] = static_cast<std::uint16_t>((states[j] & 1u) + 2u);
        traces.digitalLower[j] = static_cast<std::uint16_t>((states[j] >> 1) & 1u);
    }
}

double CycleTimeFromReply(const std::uint8_t* data, std::size_t length) {
    if (!data || length < 8) return 0.0;
    const std::int32_t a = Le32(data);
    const std::int32_t b = Le32(data + 4);
    if (b == 0) return 0.0;
    // B * 0.01 is taken in double, so no product overflows. Example: A 500 and B 1000 give 500 /
    // 10 = 50 ms. A negative quotient is refused below.
    const double t = a / (b * 0.01);
    return std::isfinite(t) && t > 0.0 ? t : 0.0;
}

int CycleTimeDecimals(double cycleMs) {
    if (cycleMs <= 1.0) return 2;
    if (cycleMs <= 1000.0) return 1;
    return 0;
}

double ScanFrequency(double cycleMs) {
    return cycleMs > 0.0 ? 1000.0 / cycleMs : 0.0;
}

int ScanFrequencyDecimals(double cycleMs) {
    if (cycleMs <= 1.0) return 0;
    if (cycleMs <= 10000.0) return 3;
    return 6;
}

double ScanTimeLimit(const DodidSettings& settings, double cycleMs) {
    if (settings.triggerMode != kTriggerSingleShot) return 0.0;
    // Example: scan rate 2 and cycle 10 ms give 128 * 2 * 10 / 1000 = 2.56 s, then 2.56 * 1.5 + 5
    // = 8.84 s. An unknown cycle with rate 1 gives 12.8 * 1.5 + 5 = 24.2 s.
    const double cycle = std::isfinite(cycleMs) && cycleMs > 0.0 ? cycleMs : kScanAssumedCycleMs;
    const double rate = settings.scanRate > 0 ? settings.scanRate : 1.0;
    const double recordingSec = static_cast<double>(kTraceSamples) * rate * cycle / 1000.0;
    return recordingSec * 1.5 + kScanMarginSec;
}

double ScopeYMaximum(std::uint16_t recSignal, int calculationMode) {
    return recSignal == 1 && (calculationMode == 1 || calculationMode == 3) ? 10000.0 : 4100.0;
}

CursorReadout ComputeCursorReadout(const ScopeCursors& cursors, double cycleMs,
                                   std::uint16_t scanRate) {
    CursorReadout readout;
    // X truncates the difference, while Y truncates each value first. With x1 10.7 and x2 3.2, 7.5
    // gives 7 samples; at 2 ms and scan rate 3 that is 42 ms. With y1 10.7 and y2 3.2, the result
    // is 10 - 3 = 7.
    const long long samples = TruncClamped(cursors.x1 - cursors.x2);
    readout.deltaX = static_cast<double>(samples < 0 ? -samples : samples) * cycleMs * scanRate;
    readout.deltaXDecimals = DeltaXDecimals(readout.deltaX);
    const long long dy = TruncClamped(cursors.y1) - TruncClamped(cursors.y2);
    const long long absDy = dy < 0 ? -dy : dy;
    readout.deltaY = static_cast<int>(
        absDy > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : absDy);
    return readout;
}

int DeltaXDecimals(double deltaXMs) {
    if (deltaXMs <= 1.0) return 6;
    if (deltaXMs <= 1000.0) return 3;
    return 0;
}
