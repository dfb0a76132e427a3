#pragma once
// Statistics of a record file: every data line classified against a parameter set, as a replay
// of the file does it, and handed to a statistics session. The text comes in pieces of any
// size; nothing but the session grows with the file.

#include <string>
#include <string_view>
#include <vector>

#include "RecordReplay.h"
#include "StatsMath.h"

struct RecordStats {
    RecordReplay replay;
    StatsSession stats;
    std::vector<ClassifiedPoint> points;  // the lines of the piece being fed
    std::string text;                     // stays empty: the replay gives no text here
};

RecordStats StartRecordStats(const EvaluationTable& table, const StatsConfig& config);

// Takes the next piece of the file; false once the text is known not to be a record file.
bool FeedRecordStats(RecordStats& stats, std::string_view piece);

// Ends the text; false when it is not a record file (also when it ends before the titles).
bool FinishRecordStats(RecordStats& stats);
