// Measurement over the wire: data frames from a controlled scene, triggered output on IN0
// pulses and scope scans in every trigger mode.

#include <chrono>

#include "DataFrame.h"
#include "SensorParams.h"
#include "SimTestSupport.h"

namespace {

class SimMeasureTest : public SimTcpTest {
  protected:
    void SetUp() override { Start(); }
    void Control(const QString& line) { ASSERT_TRUE(sim.control(line)) << line.toStdString(); }
    bool Quiet(int ms) {
        std::vector<std::uint8_t> bytes;
        return !client.ReadExact(1, bytes, ms);
    }
    std::vector<std::uint16_t> General() { return Words(Ok(2, 0)); }
    void SetGeneral(std::size_t word, std::uint16_t value) {
        auto general = General();
        general[word] = value;
        ASSERT_EQ(Ok(1, 0, general).parameter, 0);
    }
};

TEST_F(SimMeasureTest, DataFrameAppliesOffsetsThenFactorsAndClassifies) {
    Control("scene exact 1100,2100,1100 noise=0");
    Ok(101, 1, {100, 100, 100});
    Ok(101, 0, {2048, 1024, 512});
    // Raw after offsets 1000, 2000, 1000; calibrated 2000, 2000, 500;
    // X = 4096*2000/4500 = 1820, Y = 1820, INT = 1500.
    // Row 0 at (1800, 1800), CTO 50 (distance 28), INT 1500 +- 10, group 3.
    std::vector<std::uint16_t> rows(256, 1);
    const std::uint16_t row0[8] = {1800, 1800, 50, 1500, 10, 3, 10, 0};
    std::copy(row0, row0 + 8, rows.begin());
    Ok(1, 2, rows);
    const DataFrame frame = [&] {
        DataFrame f;
        const auto words = Words(Ok(8, 0));
        std::copy(words.begin(), words.begin() + 20, f.words);
        return f;
    }();
    EXPECT_EQ(frame.words[kDwRed], 2000);
    EXPECT_EQ(frame.words[kDwGreen], 2000);
    EXPECT_EQ(frame.words[kDwBlue], 500);
    EXPECT_EQ(frame.words[kDwXs], 1820);
    EXPECT_EQ(frame.words[kDwYi], 1820);
    EXPECT_EQ(frame.words[kDwIntM], 1500);
    EXPECT_EQ(frame.deltaC(), 28);  // sqrt(20^2 + 20^2)
    EXPECT_EQ(frame.words[kDwColor], 0);
    EXPECT_EQ(frame.words[kDwGroup], 3);
    EXPECT_EQ(frame.words[kDwRawRed], 1000);
    EXPECT_EQ(frame.words[kDwRawGreen], 2000);
    EXPECT_EQ(frame.words[kDwRawBlue], 1000);
    // Without noise the minimum and maximum of each channel equal its value; the minima of
    // RED, GREEN, BLUE come first, then the maxima (the order of the live page's displays).
    const std::uint16_t minMax[6] = {2000, 2000, 500, 2000, 2000, 500};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(frame.words[14 + i], minMax[i]) << "word " << 14 + i;

    // s/i/M mode: s = 5000*4095/4095, i = 2500*(8190+4000-1000)/8190, M = 1200*4500/12285.
    SetGeneral(kPwCalcMode, 1);
    const auto sim = Words(Ok(8, 0));
    EXPECT_EQ(sim[kDwXs], 5000);
    EXPECT_EQ(sim[kDwYi], 3415);
    EXPECT_EQ(sim[kDwIntM], 439);

    // Below INTLIM nothing is detected.
    SetGeneral(kPwCalcMode, 0);
    SetGeneral(kPwIntlim, 1501);
    const auto below = Words(Ok(8, 0));
    EXPECT_EQ(below[kDwColor], 255);
    EXPECT_EQ(below[kDwGroup], 255);
    EXPECT_EQ(below[kDwDeltaC], 0xFFFF);
}

TEST_F(SimMeasureTest, OffsetDetectionAndSelfCalibration) {
    Control("scene exact 1000,2000,4000 noise=0");
    Ok(100, 1);
    const auto cal = Words(Ok(102, 0));
    ASSERT_EQ(cal.size(), 6u);
    EXPECT_GT(cal[3], 0);  // the receiver's dark level
    // Self calibration: factor = 2000*1024/raw for each channel, capped at 4096.
    Ok(101, 1, {0, 0, 0});
    EXPECT_EQ(Words(Ok(103, 0)), (std::vector<std::uint16_t>{2048, 1024, 512, 2000, 400}));
    EXPECT_EQ(Words(Ok(102, 0))[0], 1024);  // not stored until SEND CF
}

TEST_F(SimMeasureTest, CycleTimeRepliesTwoSignedWords) {
    const SimReply reply = Ok(105, 0);
    ASSERT_EQ(reply.length, 8);
    const auto le32 = [&](std::size_t at) {
        return static_cast<std::int32_t>(reply.data[at] | (reply.data[at + 1] << 8) |
                                         (reply.data[at + 2] << 16) |
                                         (std::uint32_t(reply.data[at + 3]) << 24));
    };
    const double t = le32(0) / (le32(4) * 0.01);
    EXPECT_GT(t, 0.0);
    EXPECT_LT(t, 1000.0);
}

TEST_F(SimMeasureTest, TriggeredOutputSendsOneFramePerIn0PulseUntilStopped) {
    Control("in0-period 40");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Ok(30, 1).length, 0);
    for (int i = 0; i < 8; ++i) {
        const auto frame = client.ReadFrame(3000);
        ASSERT_TRUE(frame.has_value()) << "frame " << i;
        EXPECT_EQ(frame->length, 40);
        EXPECT_TRUE(frame->dataCrcOk);
        EXPECT_EQ(frame->word(kDwTrigger), 1);  // taken while IN0 is high
    }
    // Eight rising edges 40 ms apart cannot come sooner than seven periods.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(7 * 40));
    ASSERT_TRUE(client.SendRequest(30, 0));
    // Frames already on their way may precede the reply; after it nothing more comes.
    for (int i = 0; i < 5; ++i) {
        const auto reply = client.ReadFrame(3000);
        ASSERT_TRUE(reply.has_value());
        if (reply->command == 30) break;
    }
    EXPECT_TRUE(Quiet(200));
}

// Scope scans: the four trace frames and the trigger index, per trigger mode.
class SimScopeTest : public SimMeasureTest {
  protected:
    struct Trace {
        std::array<std::array<std::uint16_t, 128>, 4> lines{};  // reordered as the PC does
        std::uint16_t triggerIndex = 0;
    };
    Trace Scan(std::vector<std::uint16_t> settings) {
        Trace trace;
        const SimReply start = Ok(110, 1, settings);
        EXPECT_EQ(start.length, 0);
        for (int i = 0; i < 4; ++i) {
            const auto frame = client.ReadFrame(10000);
            EXPECT_TRUE(frame.has_value()) << "trace frame " << i;
            if (!frame) return trace;
            EXPECT_EQ(frame->length, 258);
            EXPECT_EQ(frame->header.size() + frame->data.size(), 266u);
            EXPECT_TRUE(frame->dataCrcOk);
            trace.triggerIndex = frame->word(128);
            const unsigned startIndex =
                settings[0] == 0 ? 0 : (128u - settings[1] + trace.triggerIndex) & 0xFFFF;
            for (unsigned j = 0; j < 128; ++j)
                trace.lines[i][j] = frame->word((startIndex + j) % 128);
        }
        return trace;
    }
};

TEST_F(SimScopeTest, SingleShotStartsAtOnceInRingOrder) {
    const Trace t = Scan({0, 10, 0, 1, 0});
    EXPECT_EQ(t.triggerIndex, 0);
}

TEST_F(SimScopeTest, EdgeTriggersPlaceTheCrossingAtThePreTriggerCount) {
    // Red and blue patches take turns: the blue line jumps between ~400 and ~2400.
    Control("scene ff2020:30,2020ff:30 gap=0 noise=2");
    for (std::uint16_t mode : {1, 2}) {
        const Trace t = Scan({mode, 20, 1400, 4, 0});
        const auto& blue = t.lines[2];
        if (mode == 1) {
            EXPECT_LE(blue[19], 1400);
            EXPECT_GT(blue[20], 1400);
        } else {
            EXPECT_GE(blue[19], 1400);
            EXPECT_LT(blue[20], 1400);
        }
    }
}

TEST_F(SimScopeTest, ColourZeroTriggerFiresOnADetection) {
    Control("scene ff2020:30,2020ff:30 gap=0 noise=2");
    // Row 0 near X/Y = 0 with a wide radius and intensity band: only the blue patch is inside.
    std::vector<std::uint16_t> rows(256, 1);
    const std::uint16_t row0[8] = {0, 0, 2000, 0, 10000, 0, 10, 0};
    std::copy(row0, row0 + 8, rows.begin());
    Ok(1, 2, rows);
    const Trace t = Scan({3, 30, 0, 4, 0});
    EXPECT_EQ(t.lines[3][30] & 2, 2);  // colour detected at the trigger sample
    EXPECT_GT(t.lines[2][30], 1400);   // on the blue patch
}

TEST_F(SimScopeTest, In0TriggerFiresOnTheRisingEdge) {
    Control("in0-period 20");
    const Trace t = Scan({4, 64, 0, 2, 1});
    EXPECT_EQ(t.lines[3][63] & 1, 0);
    EXPECT_EQ(t.lines[3][64] & 1, 1);
}

TEST_F(SimScopeTest, BreakEndsAWaitingScan) {
    Control("in0-period 0");  // IN0 never rises: the scan waits for good
    EXPECT_EQ(Ok(110, 1, {4, 0, 0, 1, 0}).command, 110);
    EXPECT_EQ(Ok(110, 0).command, 110);
    EXPECT_TRUE(Quiet(300));
}

}  // namespace
