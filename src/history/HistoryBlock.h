#pragma once
// How the history keeps frames on disk: frames in blocks of up to kHistoryBlockFrames, one
// database row per block. A row holds the frames' times as the milliseconds since the frame
// before (two bytes each) and their 20 words (40 bytes each), so a frame costs 42 bytes and
// the row's own keys are shared by a thousand frames. Beside the frames each row keeps a
// summary: the first and last time and the minimum and maximum of every word over each run of
// kHistorySummaryFrames frames, so the envelope of a long range is drawn from the summaries
// without reading a single frame. No Qt, no database: plain bytes in, plain records out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DataFrame.h"

inline constexpr std::size_t kHistoryBlockFrames = 1024;
inline constexpr std::size_t kHistorySummaryFrames = 64;
// A pause longer than this between two frames (in ms) does not fit a block's two-byte step:
// the next frame starts a new block.
inline constexpr std::int64_t kHistoryMaxStepMs = 0xFFFF;
// Bytes of a frame in the frame data, and of one run in the summary.
inline constexpr std::size_t kHistoryFrameBytes = 2 + 2 * kDataFrameWords;
inline constexpr std::size_t kHistoryRunBytes = 4 + 4 + 2 * 2 * kDataFrameWords;

// Frames of one sensor in time order, as kept in one row.
struct HistoryBlock {
    std::int64_t firstMs = 0;             // time of the first frame, ms since 1970 UTC
    std::vector<std::uint32_t> offsetMs;  // per frame: ms after firstMs, not decreasing
    std::vector<DataFrame> frames;

    std::size_t size() const { return frames.size(); }
    std::int64_t lastMs() const { return offsetMs.empty() ? firstMs : firstMs + offsetMs.back(); }
    // Whether a frame at ms can follow the last one in this block.
    bool Takes(std::int64_t ms) const;
    // Appends a frame; a time before the last frame's counts as the last frame's (the wall
    // clock was set back), so times in a block never decrease.
    void Push(std::int64_t ms, const DataFrame& frame);
};

// Word values in an order that sorts like the value: delta C (word 6) is signed, so its key is
// the word with the sign bit flipped; the other words are their own key.
inline std::uint16_t WordKey(std::size_t word, std::uint16_t value) {
    return word == kDwDeltaC ? static_cast<std::uint16_t>(value ^ 0x8000u) : value;
}
// The value a key stands for, signed for delta C.
inline std::int32_t KeyValue(std::size_t word, std::uint16_t key) {
    return word == kDwDeltaC ? static_cast<std::int32_t>(static_cast<std::int16_t>(key ^ 0x8000u))
                             : static_cast<std::int32_t>(key);
}

// The frame data and the summary of a block, little-endian.
std::string EncodeBlockFrames(const HistoryBlock& block);
std::string EncodeBlockSummary(const HistoryBlock& block);
// Frames back from a row: false (block left empty) when the data is not frameCount frames.
bool DecodeBlockFrames(std::string_view data, std::int64_t firstMs, std::size_t frameCount,
                       HistoryBlock& block);

// One run of a summary: its first and last frame's offsets and the minimum and maximum key of
// every word over it.
struct SummaryRun {
    std::uint32_t firstOffsetMs = 0;
    std::uint32_t lastOffsetMs = 0;
    std::uint16_t minKey[kDataFrameWords] = {};
    std::uint16_t maxKey[kDataFrameWords] = {};
};
// The runs of a summary; false when its length is not a whole number of runs.
bool DecodeBlockSummary(std::string_view summary, std::vector<SummaryRun>& runs);
