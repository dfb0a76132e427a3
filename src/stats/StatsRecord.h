#pragma once
// Statistics of a record file: every data line classified against a parameter set, as a replay
// of the file does it, and handed to a statistics session. The text comes in pieces of any
// size; nothing but the session grows with the file.

#include <string>
#include <string_view>
#include <vector>

#include "DataFrame.h"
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

// Statistics of frames as the sensor sends them (GO, the history): each frame classified against
// the session's table from its own words, as the replay classifies the frame's record line, so a
// run of frames and the record file of the same frames give the same figures.
StatsSession StartFrameStats(const EvaluationTable& table, const StatsConfig& config);
void AddStatsDataFrame(StatsSession& session, const DataFrame& frame);
// The frame's coordinates and the COLOR table gives it, as AddStatsDataFrame takes them.
ClassifiedPoint ClassifyFrame(const EvaluationTable& table, const DataFrame& frame);
