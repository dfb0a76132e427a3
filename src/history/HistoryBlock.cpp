/*
 * Packs a sensor's frames into blocks and turns blocks into and out of the little-endian bytes of
 * a row. The frame data holds every frame's step in ms first, then all frames' words. The summary
 * holds one fixed-size record per run of frames: first and last offset, and the minimum and
 * maximum key of each word. Takes decides when a block must end so each step fits two bytes, and
 * Push keeps offsets from decreasing.
 */
#include "HistoryBlock.h"

#include <algorithm>

namespace {

void PutU16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint16_t GetU16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t GetU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

// An empty block takes any time and a full block of 1024 takes none. Otherwise a gap over 65535 ms
// is refused, while a time before the last frame's is taken and then clamped by Push.
bool HistoryBlock::Takes(std::int64_t ms) const {
    if (frames.empty()) return true;
    if (frames.size() >= kHistoryBlockFrames) return false;
    return ms - lastMs() <= kHistoryMaxStepMs;
}

void HistoryBlock::Push(std::int64_t ms, const DataFrame& frame) {
    if (frames.empty()) {
        firstMs = ms;
        offsetMs.push_back(0);
    } else {
        const std::int64_t last = lastMs();
        // Offsets fit 32 bits when Takes is asked first: 1023 steps of at most 65535 ms reach
        // 67,042,305.
        offsetMs.push_back(static_cast<std::uint32_t>(std::max(ms, last) - firstMs));
    }
    frames.push_back(frame);
}

std::string EncodeBlockFrames(const HistoryBlock& block) {
    std::string out;
    out.reserve(block.size() * kHistoryFrameBytes);
    std::uint32_t previous = 0;
    for (std::uint32_t offset : block.offsetMs) {
        // Steps, not offsets, are stored: offsets 0, 100, 250 give steps 0, 100, 150. The 16-bit
        // cast depends on each step having passed Takes.
        PutU16(out, static_cast<std::uint16_t>(offset - previous));
        previous = offset;
    }
    for (const DataFrame& frame : block.frames) {
        for (std::uint16_t w : frame.words)
            PutU16(out, w);
    }
    return out;
}

std::string EncodeBlockSummary(const HistoryBlock& block) {
    std::string out;
    const std::size_t n = block.size();
    // One run per 64 frames, the last one shorter: 1000 frames give 16 runs, the last covering 40
    // frames.
    out.reserve((n + kHistorySummaryFrames - 1) / kHistorySummaryFrames * kHistoryRunBytes);
    for (std::size_t start = 0; start < n; start += kHistorySummaryFrames) {
        const std::size_t end = std::min(n, start + kHistorySummaryFrames);
        std::uint16_t lo[kDataFrameWords];
        std::uint16_t hi[kDataFrameWords];
        // Minimum and maximum are taken over keys, so delta C compares as a signed value.
        for (std::size_t w = 0; w < kDataFrameWords; ++w)
            lo[w] = hi[w] = WordKey(w, block.frames[start].words[w]);
        for (std::size_t i = start + 1; i < end; ++i) {
            for (std::size_t w = 0; w < kDataFrameWords; ++w) {
                const std::uint16_t k = WordKey(w, block.frames[i].words[w]);
                lo[w] = std::min(lo[w], k);
                hi[w] = std::max(hi[w], k);
            }
        }
        PutU32(out, block.offsetMs[start]);
        PutU32(out, block.offsetMs[end - 1]);
        for (std::uint16_t k : lo)
            PutU16(out, k);
        for (std::uint16_t k : hi)
            PutU16(out, k);
    }
    return out;
}

bool DecodeBlockFrames(std::string_view data, std::int64_t firstMs, std::size_t frameCount,
                       HistoryBlock& block) {
    block.firstMs = firstMs;
    block.offsetMs.clear();
    block.frames.clear();
    // The block is emptied before the checks, so a rejected row leaves it empty. Zero frames, more
    // than 1024, or a length other than 42 bytes per frame are refused.
    if (frameCount == 0 || frameCount > kHistoryBlockFrames ||
        data.size() != frameCount * kHistoryFrameBytes)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    block.offsetMs.resize(frameCount);
    block.frames.resize(frameCount);
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < frameCount; ++i) {
        offset += GetU16(p + 2 * i);
        // Offsets are rebuilt as running sums of the steps; the first is forced to 0 whatever its
        // stored step.
        block.offsetMs[i] = i == 0 ? 0 : offset;
    }
    const unsigned char* words = p + 2 * frameCount;
    for (std::size_t i = 0; i < frameCount; ++i) {
        for (std::size_t w = 0; w < kDataFrameWords; ++w)
            block.frames[i].words[w] = GetU16(words + 2 * (i * kDataFrameWords + w));
    }
    return true;
}

bool DecodeBlockSummary(std::string_view summary, std::vector<SummaryRun>& runs) {
    runs.clear();
    // An empty summary passes and yields no runs.
    if (summary.size() % kHistoryRunBytes != 0) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(summary.data());
    const std::size_t n = summary.size() / kHistoryRunBytes;
    runs.resize(n);
    for (std::size_t r = 0; r < n; ++r, p += kHistoryRunBytes) {
        SummaryRun& run = runs[r];
        run.firstOffsetMs = GetU32(p);
        run.lastOffsetMs = GetU32(p + 4);
        for (std::size_t w = 0; w < kDataFrameWords; ++w) {
            run.minKey[w] = GetU16(p + 8 + 2 * w);
            run.maxKey[w] = GetU16(p + 8 + 2 * kDataFrameWords + 2 * w);
        }
    }
    return true;
}
