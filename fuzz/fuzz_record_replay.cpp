// Feeds arbitrary bytes as a record file to the replay, whole and in pieces of a size the input
// picks, and checks its contract: both give the same answer and the same text; a refused file
// gives out nothing; an accepted one goes out line for line, byte for byte when no line
// changed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "RecordReplay.h"

namespace {

EvaluationTable Table(std::uint8_t modes) {
    ParameterBlock block = DefaultParameterBlock();
    block.general[kPwEvalMode] = static_cast<std::uint16_t>(modes % 7);
    block.general[kPwCalcMode] = static_cast<std::uint16_t>((modes / 7) % 4);
    block.general[kPwMaxVecNo] = 64;
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        for (std::size_t w = 0; w < 5; ++w)
            block.row(r, w) = static_cast<std::uint16_t>(37 * r + 300 * w + 40);
    }
    return PrepareEvaluation(block);
}

bool Run(std::string_view text, std::size_t piece, const EvaluationTable& table, std::string& out,
         ReplayTally& tally) {
    RecordReplay replay = StartRecordReplay(table);
    bool ok = true;
    for (std::size_t i = 0; i < text.size() && ok; i += piece)
        ok = FeedRecordReplay(replay, text.substr(i, piece), out);
    if (ok) ok = FinishRecordReplay(replay, out);
    tally = replay.tally;
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const EvaluationTable table = Table(data[0]);
    const std::size_t piece = data[1] % 64 + 1;
    const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::string whole, pieces;
    ReplayTally a, b;
    const bool ok = Run(text, text.size() + 1, table, whole, a);
    if (Run(text, piece, table, pieces, b) != ok || whole != pieces) std::abort();
    if (!ok) {
        if (!whole.empty()) std::abort();
        return 0;
    }
    if (a.lines != b.lines || a.changed != b.changed || a.changed > a.lines) std::abort();
    // Line for line.
    std::size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    std::size_t outLines = 0;
    for (char c : whole)
        outLines += c == '\n';
    if (lines != outLines) std::abort();
    if (a.changed == 0 && whole != text) std::abort();
    return 0;
}
