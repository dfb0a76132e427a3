/*
 * Classifies record-file lines and sensor frames, then adds each classified point to a statistics
 * session. For record files, each feed or finish call lends the replay a pointer to the points
 * buffer for that call only. HandOver then moves what was gathered into the session, so the buffer
 * holds at most one piece's lines.
 */
#include "StatsRecord.h"

#include "TeachEvaluate.h"

namespace {

void HandOver(RecordStats& rs) {
    for (const ClassifiedPoint& p : rs.points)
        AddStatsFrame(rs.stats, p.coords, p.color);
    // Emptied so the next call does not add these points again.
    rs.points.clear();
}

}  // namespace

RecordStats StartRecordStats(const EvaluationTable& table, const StatsConfig& config) {
    RecordStats rs;
    rs.replay = StartRecordReplay(table);
    rs.replay.textWanted = false;
    rs.stats = StartStats(table, config);
    return rs;
}

bool FeedRecordStats(RecordStats& rs, std::string_view piece) {
    // Set per call, not at start: StartRecordStats returns rs by value, so a pointer taken there
    // would point at its local copy.
    rs.replay.points = &rs.points;
    const bool ok = FeedRecordReplay(rs.replay, piece, rs.text);
    rs.replay.points = nullptr;
    // Runs even when ok is false, so lines gathered before the failure still reach the session.
    HandOver(rs);
    return ok;
}

bool FinishRecordStats(RecordStats& rs) {
    rs.replay.points = &rs.points;
    const bool ok = FinishRecordReplay(rs.replay, rs.text);
    rs.replay.points = nullptr;
    HandOver(rs);
    return ok;
}

StatsSession StartFrameStats(const EvaluationTable& table, const StatsConfig& config) {
    StatsSession session = StartStats(table, config);
    IndexEvaluation(session.table);
    return session;
}

ClassifiedPoint ClassifyFrame(const EvaluationTable& table, const DataFrame& frame) {
    Measurement m;
    // The third coordinate is the intensity word, the same value as m.intensity.
    m.coords = {frame.words[kDwXs], frame.words[kDwYi], frame.words[kDwIntM]};
    m.intensity = frame.words[kDwIntM];
    m.rgb = {frame.words[kDwRed], frame.words[kDwGreen], frame.words[kDwBlue]};
    return {m.coords, Evaluate(table, m).color};
}

void AddStatsDataFrame(StatsSession& session, const DataFrame& frame) {
    const ClassifiedPoint p = ClassifyFrame(session.table, frame);
    AddStatsFrame(session, p.coords, p.color);
}
