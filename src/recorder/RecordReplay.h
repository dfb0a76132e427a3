#pragma once
// What-if replay of a record file: every data line classified again against a parameter set,
// from the line's own coordinates (and RED, GREEN, BLUE for the threshold modes), and the file
// written out again byte for byte with only COLOR, GROUP and delta C replaced. Lines that are
// not data lines (the header, empty lines) go out as they came; a line that looks like neither
// is counted as malformed and goes out unchanged too. No Qt: the text comes in pieces of any
// size, so a file of any length streams through a small buffer.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "TeachClassify.h"

// A file is a record file when its column titles line comes before any other kind of line,
// within this many lines (the header has at most five).
inline constexpr int kRecordHeaderLinesMax = 8;
// Line numbers of malformed lines kept for the report; the rest are only counted.
inline constexpr std::size_t kMalformedLinesKept = 100;

struct ReplayTally {
    std::uint64_t lines = 0;    // data lines replayed
    std::uint64_t changed = 0;  // of them, lines whose COLOR, GROUP or delta C changed
    // Data lines per COLOR value as recorded and as replayed (index: the value; a vector
    // ends after the largest value seen, or earlier).
    std::vector<std::uint64_t> before;
    std::vector<std::uint64_t> after;
    std::uint64_t malformed = 0;
    std::vector<std::uint64_t> malformedLines;  // 1-based, the first kMalformedLinesKept
};

enum class ReplayState {
    kHeader,         // before the column titles: lines are held until the file is known
    kData,           // after them
    kNotRecordFile,  // refused: nothing of the text was or will be given out
};

struct RecordReplay {
    EvaluationTable table;
    ReplayTally tally;
    ReplayState state = ReplayState::kHeader;
    std::uint64_t lineNumber = 0;  // lines seen so far
    std::string pending;           // the unfinished last line of the pieces so far
    std::string heldHeader;        // header lines held until the titles line comes
    // When set, every replayed data line is appended here with the COLOR the replay gave it.
    std::vector<ClassifiedPoint>* points = nullptr;
    // False: only the counts and the points are wanted; nothing is appended to the output.
    bool textWanted = true;
};

// A replay against table, with empty counts.
RecordReplay StartRecordReplay(const EvaluationTable& table);

// Takes the next piece of the file and appends to out what goes out for its complete lines.
// False once the text is known not to be a record file.
bool FeedRecordReplay(RecordReplay& replay, std::string_view piece, std::string& out);

// Ends the text: a last line without a line end goes out as it came. False when the text is
// not a record file (also when it ends before the column titles).
bool FinishRecordReplay(RecordReplay& replay, std::string& out);

// One row of the report: a COLOR value with its lines as recorded and as replayed.
struct ReplayRowCount {
    std::uint16_t color = 0;
    std::uint64_t before = 0;
    std::uint64_t after = 0;
};
// The COLOR values that have lines before or after, ascending.
std::vector<ReplayRowCount> ReplayRowCounts(const ReplayTally& tally);

// "N lines, M changed".
std::string ReplaySummaryText(const ReplayTally& tally);
