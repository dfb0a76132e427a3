// The row layout of a block of frames: bytes written by hand from the layout.

#include <gtest/gtest.h>

#include <string>

#include "HistoryBlock.h"

namespace {

TEST(HistoryBlock, FramesAreStepsThenWordsLittleEndian) {
    HistoryBlock block;
    DataFrame a;
    DataFrame b;
    for (std::size_t w = 0; w < kDataFrameWords; ++w) {
        a.words[w] = static_cast<std::uint16_t>(w);
        b.words[w] = static_cast<std::uint16_t>(0x0100 + w);
    }
    b.words[kDwDeltaC] = 0xFFFF;  // -1
    block.Push(1700000000000, a);
    block.Push(1700000000300, b);  // 300 ms later: step 0x012C

    std::string want("\x00\x00\x2C\x01", 4);
    for (std::size_t w = 0; w < kDataFrameWords; ++w)
        want += std::string{static_cast<char>(w), '\x00'};
    for (std::size_t w = 0; w < kDataFrameWords; ++w)
        want +=
            w == kDwDeltaC ? std::string("\xFF\xFF", 2) : std::string{static_cast<char>(w), '\x01'};
    EXPECT_EQ(EncodeBlockFrames(block), want);
    EXPECT_EQ(want.size(), 2 * kHistoryFrameBytes);

    // One summary run: offsets 0 and 300, then the minimum and maximum key of every word; delta
    // C's keys are its value with the sign bit flipped: 6 -> 0x8006, -1 -> 0x7FFF.
    std::string summary("\x00\x00\x00\x00\x2C\x01\x00\x00", 8);
    for (std::size_t w = 0; w < kDataFrameWords; ++w)
        summary +=
            w == kDwDeltaC ? std::string("\xFF\x7F", 2) : std::string{static_cast<char>(w), '\x00'};
    for (std::size_t w = 0; w < kDataFrameWords; ++w)
        summary +=
            w == kDwDeltaC ? std::string("\x06\x80", 2) : std::string{static_cast<char>(w), '\x01'};
    EXPECT_EQ(EncodeBlockSummary(block), summary);

    HistoryBlock back;
    ASSERT_TRUE(DecodeBlockFrames(want, 1700000000000, 2, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back.lastMs(), 1700000000300);
    EXPECT_EQ(back.frames[1].deltaC(), -1);
    EXPECT_EQ(back.frames[1].words[19], 0x0113);
}

TEST(HistoryBlock, RowsThatDoNotHoldWhatTheySayAreRefused) {
    HistoryBlock block;
    const std::string two(2 * kHistoryFrameBytes, '\x01');
    EXPECT_FALSE(DecodeBlockFrames(two, 0, 3, block));  // fewer bytes than frames
    EXPECT_FALSE(DecodeBlockFrames(two, 0, 1, block));  // more
    EXPECT_FALSE(DecodeBlockFrames({}, 0, 0, block));   // none
    EXPECT_FALSE(DecodeBlockFrames(std::string(1025 * kHistoryFrameBytes, '\0'), 0, 1025, block));
    EXPECT_EQ(block.size(), 0u);
    std::vector<SummaryRun> runs;
    EXPECT_FALSE(DecodeBlockSummary(std::string(kHistoryRunBytes + 1, '\0'), runs));
}

TEST(HistoryBlock, APauseTooLongForAStepOrAFullBlockStartsANewBlock) {
    HistoryBlock block;
    block.Push(0, DataFrame{});
    EXPECT_TRUE(block.Takes(65535));
    EXPECT_FALSE(block.Takes(65536));
    for (std::size_t i = 1; i < kHistoryBlockFrames; ++i)
        block.Push(static_cast<std::int64_t>(i), DataFrame{});
    EXPECT_FALSE(block.Takes(static_cast<std::int64_t>(kHistoryBlockFrames)));
}

}  // namespace
