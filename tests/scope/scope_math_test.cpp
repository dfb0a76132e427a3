// The scope's calculations: reorder, digital arrays, cycle time, decimal places, Y range and
// the cursor readout.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ScopeMath.h"

namespace {

// A ring buffer whose sample at ring index k is 1000 + k, followed by the trigger index.
std::array<std::uint16_t, kTraceFrameWords> RingFrame(std::uint16_t triggerIndex) {
    std::array<std::uint16_t, kTraceFrameWords> words{};
    for (std::size_t k = 0; k < kTraceSamples; ++k)
        words[k] = static_cast<std::uint16_t>(1000 + k);
    words[kTraceSamples] = triggerIndex;
    return words;
}

TEST(ScopeReorder, StartIndexTable) {
    const struct {
        std::uint16_t mode, preTrigger, triggerPosition, start;
    } cases[] = {
        {0, 40, 77, 0},    // SINGLE SHOT: ring order, settings ignored
        {1, 0, 5, 5},      // 133 mod 128
        {2, 10, 5, 123},   // 128 - 10 + 5
        {3, 128, 0, 0},    // the whole trace before the trigger
        {4, 64, 127, 63},  // 191 mod 128
        {1, 200, 5, 61},   // 128 - 200 + 5 = -67, as 16 bits 65469, mod 128 = 61
        {1, 65535, 0, 1},  // 128 - 65535 wraps to 129, mod 128 = 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " pre " << c.preTrigger
                                          << " trigger " << c.triggerPosition);
        EXPECT_EQ(TraceStartIndex(c.mode, c.preTrigger, c.triggerPosition), c.start);
    }
}

TEST(ScopeReorder, FrameIntoTrace) {
    ScopeTraces traces;
    // SINGLE SHOT: ring order 0..127.
    auto frame = RingFrame(77);
    ReorderTraceFrame(frame.data(), 0, kTriggerSingleShot, 40, traces);
    EXPECT_EQ(traces.trace[0][0], 1000);
    EXPECT_EQ(traces.trace[0][127], 1127);
    EXPECT_EQ(traces.triggerPosition, 77);

    // Pre-trigger 0, trigger at ring index 5: the trace starts at ring index 5 and wraps.
    frame = RingFrame(5);
    ReorderTraceFrame(frame.data(), 1, kTriggerRisingEdge, 0, traces);
    EXPECT_EQ(traces.trace[1][0], 1005);
    EXPECT_EQ(traces.trace[1][122], 1127);
    EXPECT_EQ(traces.trace[1][123], 1000);
    EXPECT_EQ(traces.trace[1][127], 1004);

    // The trigger sample lands at the pre-trigger position.
    frame = RingFrame(100);
    ReorderTraceFrame(frame.data(), 2, kTriggerIn0, 30, traces);
    EXPECT_EQ(traces.trace[2][30], 1100);
    EXPECT_EQ(traces.trace[2][0], 1070);

    // Pre-trigger larger than 128 + trigger position: (128 - 200 + 5) mod 128 = 61.
    frame = RingFrame(5);
    ReorderTraceFrame(frame.data(), 3, kTriggerFallingEdge, 200, traces);
    EXPECT_EQ(traces.trace[3][0], 1061);
    EXPECT_EQ(traces.trace[3][67], 1000);

    // An index beyond the four traces changes nothing.
    const ScopeTraces before = traces;
    ReorderTraceFrame(frame.data(), 4, kTriggerRisingEdge, 0, traces);
    EXPECT_EQ(traces.trace, before.trace);
}

TEST(ScopeDigital, ArraysFromTheStateBits) {
    ScopeTraces traces;
    const std::uint16_t states[] = {0, 1, 2, 3, 0xFFFC, 0x8001};
    const std::uint16_t upper[] = {2, 3, 2, 3, 2, 3};
    const std::uint16_t lower[] = {0, 0, 1, 1, 0, 0};
    for (std::size_t j = 0; j < std::size(states); ++j)
        traces.trace[kDigitalTrace][j] = states[j];
    BuildDigitalArrays(traces);
    for (std::size_t j = 0; j < std::size(states); ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(traces.digitalUpper[j], upper[j]);
        EXPECT_EQ(traces.digitalLower[j], lower[j]);
    }
}

std::array<std::uint8_t, 8> CycleReply(std::int32_t a, std::int32_t b) {
    std::array<std::uint8_t, 8> d{};
    for (int i = 0; i < 4; ++i) {
        d[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(static_cast<std::uint32_t>(a) >> (8 * i));
        d[static_cast<std::size_t>(4 + i)] =
            static_cast<std::uint8_t>(static_cast<std::uint32_t>(b) >> (8 * i));
    }
    return d;
}

TEST(ScopeCycleTime, FromTheReply) {
    const struct {
        std::int32_t a, b;
        double t;
    } cases[] = {
        {2500, 1000000, 0.25},  // 2500 / 10000
        {150, 100, 150.0},      // 150 / 1
        {-150, -100, 150.0},    // both signed
        {150, 0, 0.0},          // B = 0: no division
        {-150, 100, 0.0},       // negative time
        {0, 100, 0.0},          // zero time
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " / " << c.b);
        const auto reply = CycleReply(c.a, c.b);
        EXPECT_DOUBLE_EQ(CycleTimeFromReply(reply.data(), reply.size()), c.t);
    }
    // Little-endian bytes as they come: A = 0x000009C4 = 2500, B = 0x000F4240 = 1000000.
    const std::uint8_t wire[] = {0xC4, 0x09, 0x00, 0x00, 0x40, 0x42, 0x0F, 0x00, 0xEE};
    EXPECT_DOUBLE_EQ(CycleTimeFromReply(wire, sizeof wire), 0.25);
    // Fewer than 8 data bytes: nothing is read as data.
    EXPECT_EQ(CycleTimeFromReply(wire, 7), 0.0);
    EXPECT_EQ(CycleTimeFromReply(wire, 0), 0.0);
    EXPECT_EQ(CycleTimeFromReply(nullptr, 8), 0.0);
}

TEST(ScopeCycleTime, DecimalPlacesAndFrequency) {
    const struct {
        double t;
        int cycleDecimals;
        double frequency;
        int frequencyDecimals;
    } cases[] = {
        {0.0, 2, 0.0, 0},     {0.5, 2, 2000.0, 0},
        {1.0, 2, 1000.0, 0},  {1.5, 1, 1000.0 / 1.5, 3},
        {1000.0, 1, 1.0, 3},  {1000.5, 0, 1000.0 / 1000.5, 3},
        {10000.0, 0, 0.1, 3}, {10000.5, 0, 1000.0 / 10000.5, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(CycleTimeDecimals(c.t), c.cycleDecimals);
        EXPECT_DOUBLE_EQ(ScanFrequency(c.t), c.frequency);
        EXPECT_EQ(ScanFrequencyDecimals(c.t), c.frequencyDecimals);
    }
}

// SINGLE SHOT: 128 samples x rate x T, half of it again, and 5 s for the frames' way.
TEST(ScopeTimeLimit, ByTheScanSettings) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::uint16_t mode, rate;
        double cycleMs, limitSec;
    } cases[] = {
        {0, 1, 0.25, 5.048},          // 0.032 s recording, 0.048 with its half
        {0, 2, 0.25, 5.096},          // 0.064 s
        {0, 0, 0.25, 5.048},          // rate 0 is taken as 1
        {0, 1000, 1.0, 197.0},        // 128 s, 192 s
        {0, 65535, 64.0, 805299.08},  // 536862.72 s, 805294.08 s
        {0, 1, 0.0, 24.2},            // T unknown: 100 ms, 12.8 s, 19.2 s
        {0, 1, -3.0, 24.2},           // so is a negative one
        {0, 1, nan, 24.2},            // and one that is no number
        {1, 1, 0.25, 0.0},            // rising edge: no limit
        {2, 1000, 1.0, 0.0},          // falling edge
        {3, 1, 0.0, 0.0},             // colour 0
        {4, 1, 0.25, 0.0},            // IN0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << c.mode << " rate " << c.rate << " T " << c.cycleMs);
        DodidSettings settings;
        settings.triggerMode = c.mode;
        settings.scanRate = c.rate;
        settings.preTrigger = 64;
        EXPECT_NEAR(ScanTimeLimit(settings, c.cycleMs), c.limitSec, 1e-6);
    }
}

TEST(ScopeAxes, YMaximumByRecordedSignalAndCalculationMode) {
    const struct {
        std::uint16_t recSignal;
        int calcMode;
        double yMax;
    } cases[] = {
        {0, 0, 4100},  {0, 1, 4100}, {0, 3, 4100},  {1, 0, 4100},
        {1, 1, 10000}, {1, 2, 4100}, {1, 3, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.recSignal << " " << c.calcMode);
        EXPECT_EQ(ScopeYMaximum(c.recSignal, c.calcMode), c.yMax);
    }
}

TEST(ScopeCursors, Readout) {
    const struct {
        ScopeCursors cursors;
        double t;
        std::uint16_t scanRate;
        double deltaX;
        int decimals;
        int deltaY;
    } cases[] = {
        {{10.0, 300.0, 3.0, 100.0}, 2.0, 5, 70.0, 3, 200},  // 7 samples * 2 ms * 5
        {{3.0, 100.9, 10.0, 300.2}, 2.0, 5, 70.0, 3, 200},  // order does not matter
        {{42.0, 512.0, 42.0, 512.0}, 2.0, 5, 0.0, 6, 0},    // the same sample
        {{10.0, 0.0, 3.0, 0.0}, 0.0, 5, 0.0, 6, 0},         // no cycle time measured
        {{10.9, 1.9, 3.2, -1.9}, 1.0, 1, 7.0, 3, 2},        // 7.7 -> 7; trunc(1.9) - trunc(-1.9)
        {{0.5, 0.0, 0.0, 0.0}, 2.0, 5, 0.0, 6, 0},          // less than one sample
        {{1.0, 0.0, 0.0, 0.0}, 0.25, 4, 1.0, 6, 0},         // exactly 1 ms: 6 places
        {{128.0, 0.0, 0.0, 0.0}, 2.0, 5, 1280.0, 0, 0},     // above 1000 ms: none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cursors.x1 << " " << c.cursors.x2);
        const CursorReadout r = ComputeCursorReadout(c.cursors, c.t, c.scanRate);
        EXPECT_DOUBLE_EQ(r.deltaX, c.deltaX);
        EXPECT_EQ(r.deltaXDecimals, c.decimals);
        EXPECT_EQ(r.deltaY, c.deltaY);
    }
    // Cursors far outside the graph do not overflow.
    const ScopeCursors far{1e300, std::numeric_limits<double>::infinity(), -1e300, 0.0};
    const CursorReadout r = ComputeCursorReadout(far, 1.0, 1);
    EXPECT_TRUE(std::isfinite(r.deltaX));
    EXPECT_GE(r.deltaY, 0);
}

TEST(ScopeCursors, DeltaXDecimalPlaces) {
    const std::pair<double, int> cases[] = {
        {0.0, 6}, {1.0, 6}, {1.0001, 3}, {1000.0, 3}, {1000.001, 0}};
    for (const auto& [dx, decimals] : cases)
        EXPECT_EQ(DeltaXDecimals(dx), decimals) << dx;
}

}  // namespace
